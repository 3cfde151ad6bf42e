#pragma once

#include <array>
#include <cstdint>

namespace tessel {

inline constexpr int BLOCK_SIZE = 8;  // a block, and a character, is 8x8 pixels
inline constexpr int BLOCK_PIXELS = BLOCK_SIZE * BLOCK_SIZE;

// An 8x8 block of palette indices, [row][column], row 0 at the top.
using IndexBlock = std::array<std::array<std::int32_t, BLOCK_SIZE>, BLOCK_SIZE>;

// An 8x8 block of RGB pixels, [row][column][channel].
using RgbBlock = std::array<std::array<std::array<float, 3>, BLOCK_SIZE>, BLOCK_SIZE>;
using RgbBlock8 = std::array<std::array<std::array<std::uint8_t, 3>, BLOCK_SIZE>, BLOCK_SIZE>;

// A character: eight bytes, one per pixel row, top row first (HI or MC bit layout).
using Pattern = std::array<std::uint8_t, BLOCK_SIZE>;

}  // namespace tessel
