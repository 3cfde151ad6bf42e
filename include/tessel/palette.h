// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tessel/blocks.h"
#include "tessel/c64.h"

namespace tessel {

// One colour as 8-bit red, green and blue.
using Rgb8 = std::array<std::uint8_t, 3>;

// The sixteen C64 colours as one screen shows them. Every colour setting, quantised pixel
// and D800 entry is a palette index 0..15, and keeps its C64 name whatever the palette; a
// palette says what each index looks like. A palette is a value: a conversion carries its
// own, and every colour distance and every picture of the conversion uses it.
//
// The colours are whole numbers 0..255, so every squared distance between them and a
// picture's pixels is a whole number, exact in float32.
class Palette {
  public:
    using Colours = std::array<Rgb8, c64::COLOURS>;

    // Every palette index in ascending order.
    static constexpr std::array<int, c64::COLOURS> INDICES = [] {
        std::array<int, c64::COLOURS> all{};
        for (int i = 0; i < c64::COLOURS; ++i)
            all[i] = i;
        return all;
    }();

    static constexpr std::array<std::string_view, c64::COLOURS> NAMES{
        "black", "white",       "red",        "cyan",       "purple",    "green",
        "blue",  "yellow",      "orange",     "brown",      "light red", "dark gray",
        "gray",  "light green", "light blue", "light gray",
    };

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

    // The default palette, the first of NAMED_PALETTES.
    Palette();
    // The colours under a name: a named palette's, or a palette file's name. file: the
    // absolute path of the file the colours were read from, empty for a named palette.
    Palette(const Colours& colours, std::string name, std::filesystem::path file = {});

    const std::string& name() const { return _name; }
    // Where a palette file's colours came from, so that they can be named again anywhere (a
    // file may be called like a named palette); empty when the palette is known by name.
    const std::filesystem::path& file() const { return _file; }
    const Colours& colours() const { return _colours; }
    const Rgb8& rgb8(int index) const { return _colours[index]; }
    // The same colour as float32, as the engine's colour distances take it.
    const std::array<float, 3>& rgb(int index) const { return _rgb[index]; }
    // "#RRGGBB", upper-case hexadecimal.
    std::string hex(int index) const;
    // The default palette's colours, whatever the name.
    bool is_default() const;

    // The same name, colours and file.
    friend bool operator==(const Palette&, const Palette&) = default;

    RgbBlock8 block_to_rgb(const IndexBlock& block) const;

    // The allowed index nearest to rgb (squared distance, float32); the first listed wins a
    // tie. An empty list means all sixteen colours in index order.
    int nearest(const std::array<float, 3>& rgb, std::span<const int> allowed = {}) const;

  private:
    Colours _colours;
    std::array<std::array<float, 3>, c64::COLOURS> _rgb;
    std::string _name;
    std::filesystem::path _file;
};

// A palette known by name: its command-line word and where its colours come from.
struct NamedPalette {
    std::string_view name;
    std::string_view source;
    Palette::Colours colours;
};

// The palettes known by name, the default first, in the order in which choices and messages
// list them.
inline constexpr std::array<NamedPalette, 6> NAMED_PALETTES{{
    {"pepto",
     "VICE pepto-pal.vpl",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x68, 0x37, 0x2B},
       {0x70, 0xA4, 0xB2},
       {0x6F, 0x3D, 0x86},
       {0x58, 0x8D, 0x43},
       {0x35, 0x28, 0x79},
       {0xB8, 0xC7, 0x6F},
       {0x6F, 0x4F, 0x25},
       {0x43, 0x39, 0x00},
       {0x9A, 0x67, 0x59},
       {0x44, 0x44, 0x44},
       {0x6C, 0x6C, 0x6C},
       {0x9A, 0xD2, 0x84},
       {0x6C, 0x5E, 0xB5},
       {0x95, 0x95, 0x95}}}},
    {"pepto-ntsc",
     "VICE pepto-ntsc.vpl",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x67, 0x37, 0x2B},
       {0x70, 0xA3, 0xB1},
       {0x6F, 0x3D, 0x86},
       {0x58, 0x8C, 0x42},
       {0x34, 0x28, 0x79},
       {0xB7, 0xC6, 0x6E},
       {0x6F, 0x4E, 0x25},
       {0x42, 0x38, 0x00},
       {0x99, 0x66, 0x59},
       {0x43, 0x43, 0x43},
       {0x6B, 0x6B, 0x6B},
       {0x9A, 0xD1, 0x83},
       {0x6B, 0x5E, 0xB5},
       {0x95, 0x95, 0x95}}}},
    {"colodore",
     "the colodore.com defaults",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x81, 0x33, 0x38},
       {0x75, 0xCE, 0xC8},
       {0x8E, 0x3C, 0x97},
       {0x56, 0xAC, 0x4D},
       {0x2E, 0x2C, 0x9B},
       {0xED, 0xF1, 0x71},
       {0x8E, 0x50, 0x29},
       {0x55, 0x38, 0x00},
       {0xC4, 0x6C, 0x71},
       {0x4A, 0x4A, 0x4A},
       {0x7B, 0x7B, 0x7B},
       {0xA9, 0xFF, 0x9F},
       {0x70, 0x6D, 0xEB},
       {0xB2, 0xB2, 0xB2}}}},
    {"vice-colodore",
     "VICE colodore.vpl",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x96, 0x28, 0x2E},
       {0x5B, 0xD6, 0xCE},
       {0x9F, 0x2D, 0xAD},
       {0x41, 0xB9, 0x36},
       {0x27, 0x24, 0xC4},
       {0xEF, 0xF3, 0x47},
       {0x9F, 0x48, 0x15},
       {0x5E, 0x35, 0x00},
       {0xDA, 0x5F, 0x66},
       {0x47, 0x47, 0x47},
       {0x78, 0x78, 0x78},
       {0x91, 0xFF, 0x84},
       {0x68, 0x64, 0xFF},
       {0xAE, 0xAE, 0xAE}}}},
    {"deekay",
     "VICE deekay.vpl",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x88, 0x20, 0x00},
       {0x68, 0xD0, 0xA8},
       {0xA8, 0x38, 0xA0},
       {0x50, 0xB8, 0x18},
       {0x18, 0x10, 0x90},
       {0xF0, 0xE8, 0x58},
       {0xA0, 0x48, 0x00},
       {0x47, 0x2B, 0x1B},
       {0xC8, 0x78, 0x70},
       {0x48, 0x48, 0x48},
       {0x80, 0x80, 0x80},
       {0x98, 0xFF, 0x98},
       {0x50, 0x90, 0xD0},
       {0xB8, 0xB8, 0xB8}}}},
    {"ptoing",
     "VICE ptoing.vpl",
     {{{0x00, 0x00, 0x00},
       {0xFF, 0xFF, 0xFF},
       {0x8C, 0x3E, 0x34},
       {0x7A, 0xBF, 0xC7},
       {0x8D, 0x47, 0xB3},
       {0x68, 0xA9, 0x41},
       {0x3E, 0x31, 0xA2},
       {0xD0, 0xDC, 0x71},
       {0x90, 0x5F, 0x25},
       {0x57, 0x42, 0x00},
       {0xBB, 0x77, 0x6D},
       {0x54, 0x54, 0x54},
       {0x80, 0x80, 0x80},
       {0xAC, 0xEA, 0x88},
       {0x7C, 0x70, 0xDA},
       {0xAB, 0xAB, 0xAB}}}},
}};

// The palette of a name in NAMED_PALETTES, in any letter case; nothing for any other text.
std::optional<Palette> named_palette(std::string_view name);

}  // namespace tessel
