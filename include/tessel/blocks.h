// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>

#include "tessel/c64.h"

namespace tessel {

using c64::BLOCK_PIXELS;
using c64::BLOCK_SIZE;

// An 8x8 block of palette indices, [row][column], row 0 at the top.
using IndexBlock = std::array<std::array<std::int32_t, BLOCK_SIZE>, BLOCK_SIZE>;

// An 8x8 block of RGB pixels, [row][column][channel].
using RgbBlock = std::array<std::array<std::array<float, 3>, BLOCK_SIZE>, BLOCK_SIZE>;
using RgbBlock8 = std::array<std::array<std::array<std::uint8_t, 3>, BLOCK_SIZE>, BLOCK_SIZE>;

// A character: eight bytes, one per pixel row, top row first (HI or MC bit layout).
using Pattern = std::array<std::uint8_t, BLOCK_SIZE>;

// The colours of one block. Which fields are meaningful depends on the mode:
//   HI:  bg (the global background), fg (the block's foreground)
//   ECM: bg (the chosen background), fg, bg_sel (0..3, its position in ecm_bgs)
//   MC:  bg, mc0, mc1 (the shared colours), d800 (the block's colour-RAM colour 0..7, or 0
//        when its encoded pixels do not use it)
struct ColourInfo {
    int bg = 0;
    int fg = 0;
    int mc0 = 0;
    int mc1 = 0;
    int d800 = 0;
    int bg_sel = 0;

    friend bool operator==(const ColourInfo&, const ColourInfo&) = default;
};

// Every value a pattern row byte can take.
inline constexpr int ROW_VALUES = 256;

// The eight pattern bytes as one 64-bit key (row 0 in the lowest byte).
constexpr std::uint64_t pattern_key(const Pattern& pattern) {
    std::uint64_t key = 0;
    for (int r = BLOCK_SIZE - 1; r >= 0; --r)
        key = key << 8 | pattern[r];
    return key;
}

}  // namespace tessel
