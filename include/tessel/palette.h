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
    // Every palette index in ascending order.
    static constexpr std::array<int, c64::COLOURS> INDICES = [] {
        std::array<int, c64::COLOURS> all{};
        for (int i = 0; i < c64::COLOURS; ++i)
            all[i] = i;
        return all;
    }();

    // Whole numbers held as float: every colour distance in the engine is float32.
    static constexpr std::array<std::array<float, 3>, c64::COLOURS> RGB{{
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
    static constexpr std::array<std::array<std::uint8_t, 3>, c64::COLOURS> RGB8 = [] {
        std::array<std::array<std::uint8_t, 3>, c64::COLOURS> rgb{};
        for (int k = 0; k < c64::COLOURS; ++k)
            for (int ch = 0; ch < 3; ++ch)
                rgb[k][ch] = static_cast<std::uint8_t>(RGB[k][ch]);
        return rgb;
    }();

    static constexpr std::array<std::string_view, c64::COLOURS> NAMES{
        "black", "white",       "red",        "cyan",       "purple",    "green",
        "blue",  "yellow",      "orange",     "brown",      "light red", "dark gray",
        "gray",  "light green", "light blue", "light gray",
    };

  private:
    // "#RRGGBB" and a terminating zero per colour, written from RGB8.
    static constexpr std::array<std::array<char, 8>, c64::COLOURS> HEX_TEXT = [] {
        constexpr std::string_view DIGITS = "0123456789ABCDEF";
        std::array<std::array<char, 8>, c64::COLOURS> text{};
        for (int k = 0; k < c64::COLOURS; ++k) {
            text[k][0] = '#';
            for (int ch = 0; ch < 3; ++ch) {
                text[k][1 + 2 * ch] = DIGITS[RGB8[k][ch] >> 4];
                text[k][2 + 2 * ch] = DIGITS[RGB8[k][ch] & 0xF];
            }
        }
        return text;
    }();

  public:
    // The same as "#RRGGBB" (upper-case hex digits), for the window's colour names.
    static constexpr std::array<std::string_view, c64::COLOURS> HEX = [] {
        std::array<std::string_view, c64::COLOURS> hex{};
        for (int k = 0; k < c64::COLOURS; ++k)
            hex[k] = std::string_view(HEX_TEXT[k].data(), HEX_TEXT[k].size() - 1);
        return hex;
    }();

    // "{index:>2}: {name}", e.g. " 5: green", "10: light red".
    static const std::array<std::string, c64::COLOURS> COMBO;

    // The colours an MC block may take from colour RAM, tried in this order.
    static constexpr std::array<int, c64::COLOUR_RAM_COLOURS> D800_INDICES = [] {
        std::array<int, c64::COLOUR_RAM_COLOURS> first{};
        for (int i = 0; i < c64::COLOUR_RAM_COLOURS; ++i)
            first[i] = i;
        return first;
    }();

    static bool is_index(int value) { return value >= 0 && value < c64::COLOURS; }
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
