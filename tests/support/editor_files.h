// SPDX-License-Identifier: MIT
#pragma once

// Reading the editors' project files back as their editors do, for the tests: a CharPad
// project (.ctm, versions 5, 7 and 8, tiles of any size or none) byte for byte, and a Petmate
// workspace through a JSON library; each rendered to the picture its editor shows. Written
// from the files' layouts, independently of the engine's writers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/blocks.h"
#include "tessel/image.h"
#include "tessel/palette.h"

namespace tessel::test {

// Every field of a CharPad project. Version 5 has no $D024 (read as 0) and no screen-mode
// byte (its multicolour flag gives 0 or 1).
struct CtmFile {
    int version = 0;
    int screen_mode = 0;  // 0 hires text, 1 multicolour text, 2 ECM
    int colouring = 0;    // 0 global, 1 per tile, 2 per character
    bool tiles_on = false;
    std::array<int, 4> backgrounds{};  // $D021-$D024
    int character_colour = 0;
    std::vector<int> extra_colours;  // version 8's two bitmap colours
    std::vector<Pattern> images;
    std::vector<int> materials;          // per image
    std::vector<int> character_colours;  // per image (0 where the layout stores none)
    int tile_width = 1;
    int tile_height = 1;
    std::vector<int> tile_codes;  // every tile's cells row by row, tile after tile
    std::vector<int> tile_colours;
    std::vector<int> tile_tags;
    std::vector<std::string> tile_names;
    int map_width = 0;
    int map_height = 0;
    std::vector<int> map;

    int tile_count() const;
};

// Consumes every byte of the layout its version names. Throws std::runtime_error naming the
// offset for a missing byte, a byte left over, a block marker out of place, a count, code,
// colour or flag out of range.
CtmFile read_ctm(std::span<const std::uint8_t> bytes);
CtmFile read_ctm(const std::filesystem::path& path);

// How CharPad might take ECM's selector from a map code: from the code's top two bits with
// image = the whole code, or the same with image = the low six bits.
enum class EcmReading { WholeCode, LowBits };

// The picture the project shows: every map cell's characters (a tile's cells in place) in
// their colours as the VIC-II draws them in the project's mode.
RgbImage render_ctm(const CtmFile& file, const Palette& palette = DEFAULT_PALETTE,
                    EcmReading reading = EcmReading::WholeCode);

// A Petmate workspace: its screens and the fonts they name.
struct PetmateFile {
    struct Screen {
        std::string name;
        int width = 0;
        int height = 0;
        int background = 0;
        int border = 0;
        std::string charset;
        std::vector<int> codes;
        std::vector<int> colours;
    };
    struct Font {
        std::string name;
        std::vector<int> bits;
        std::vector<int> char_order;
    };
    int version = 0;
    std::vector<int> screen_order;
    std::vector<Screen> screens;
    std::vector<std::pair<std::string, Font>> fonts;  // by key, in file order

    const Font& font(const std::string& key) const;
};

// Parses the JSON and checks every field's type and range; throws std::runtime_error.
PetmateFile read_petmate(const std::filesystem::path& path);

// The hires screen as Petmate shows it: each cell's character of the screen's font in the
// cell's colour on the background.
RgbImage render_petmate(const PetmateFile& file, int screen,
                        const Palette& palette = DEFAULT_PALETTE);

}  // namespace tessel::test
