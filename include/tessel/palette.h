#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessel/blocks.h"
#include "tessel/c64.h"

namespace tessel {

// The sixteen fixed C64 colours. Every colour setting, quantised pixel and D800 entry is a
// palette index 0..15.
class Palette {
  public:
    static constexpr int SIZE = c64::COLOURS;

    // Every palette index in ascending order.
    static constexpr std::array<int, SIZE> INDICES = [] {
        std::array<int, SIZE> all{};
        for (int i = 0; i < SIZE; ++i)
            all[i] = i;
        return all;
    }();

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

    // The same as 8-bit values, for drawing.
    static constexpr std::array<std::array<std::uint8_t, 3>, SIZE> RGB8 = [] {
        std::array<std::array<std::uint8_t, 3>, SIZE> rgb{};
        for (int k = 0; k < SIZE; ++k)
            for (int ch = 0; ch < 3; ++ch)
                rgb[k][ch] = static_cast<std::uint8_t>(RGB[k][ch]);
        return rgb;
    }();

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
    static constexpr std::array<int, c64::COLOUR_RAM_COLOURS> D800_INDICES = [] {
        std::array<int, c64::COLOUR_RAM_COLOURS> first{};
        for (int i = 0; i < c64::COLOUR_RAM_COLOURS; ++i)
            first[i] = i;
        return first;
    }();

    static bool is_index(int value) { return value >= 0 && value < SIZE; }
    // Throws ConversionError "{what} must be a colour index 0-15 — got {value}." unless the
    // value is a palette index.
    static void check_index(std::string_view what, int value);

    static RgbBlock8 block_to_rgb(const IndexBlock& block);

    // The allowed index nearest to rgb (squared distance, float32); the first listed wins a
    // tie. An empty list means all sixteen colours in index order.
    static int nearest(const std::array<float, 3>& rgb, std::span<const int> allowed = {});
    // nearest() of all sixteen colours for every pixel of 8-bit RGB data (three bytes per
    // pixel): the same colours and ties, much faster.
    static void nearest_of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out);
};

}  // namespace tessel
