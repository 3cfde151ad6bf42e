#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessel/blocks.h"

namespace tessel {

// The sixteen fixed C64 colours. Every colour setting, quantised pixel and D800 entry is a
// palette index 0..15.
class Palette {
  public:
    static constexpr int SIZE = 16;

    // Whole numbers held as float: every colour distance in the engine is float32.
    static constexpr std::array<std::array<float, 3>, SIZE> RGB{{
        {0, 0, 0},
        {255, 255, 255},
        {104, 55, 43},
        {112, 164, 178},
        {111, 61, 134},
        {88, 141, 67},
        {53, 40, 121},
        {184, 199, 111},
        {111, 79, 37},
        {67, 57, 0},
        {154, 103, 89},
        {68, 68, 68},
        {108, 108, 108},
        {154, 210, 132},
        {108, 94, 181},
        {149, 149, 149},
    }};

    static constexpr std::array<std::string_view, SIZE> NAMES{
        "black", "white",       "red",        "cyan",       "purple",    "green",
        "blue",  "yellow",      "orange",     "brown",      "light red", "dark gray",
        "gray",  "light green", "light blue", "light gray",
    };

    static constexpr std::array<std::string_view, SIZE> HEX{
        "#000000", "#FFFFFF", "#68372B", "#70A4B2", "#6F3D86", "#588D43", "#352879", "#B8C76F",
        "#6F4F25", "#433900", "#9A6759", "#444444", "#6C6C6C", "#9AD284", "#6C5EB5", "#959595",
    };

    // "{index:>2}: {name}", e.g. " 5: green", "10: light red".
    static const std::array<std::string, SIZE> COMBO;

    // The colours an MC block may take from colour RAM, tried in this order.
    static constexpr std::array<int, 8> D800_INDICES{0, 1, 2, 3, 4, 5, 6, 7};

    static bool is_index(int value) { return value >= 0 && value < SIZE; }

    static RgbBlock8 block_to_rgb(const IndexBlock& block);

    // The allowed index nearest to rgb (squared distance, float32); the first listed wins a
    // tie. An empty list means all sixteen colours in index order.
    static int nearest(const std::array<float, 3>& rgb, std::span<const int> allowed = {});
};

}  // namespace tessel
