// SPDX-License-Identifier: MIT
#pragma once

// A CharPad project (.ctm), the file of the character editor most C64 games and demos are
// drawn in, as a value, and its bytes in the layouts CharPad reads: version 5 (CharPad 2.0
// and every later one), 7 (2.7) and 8 (CharPad Pro 3.10 and later, and the Oscar64
// compiler). What a conversion puts into a project is editor_exports.h's business; this is
// only what a project holds and how each version lays it out.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/c64.h"
#include "tessel/settings.h"

namespace tessel {

enum class CtmVersion { V5 = 5, V7 = 7, V8 = 8 };

// The layout `-f ctm` writes: version 5, which every CharPad reads, unless the mode is ECM,
// which version 5 cannot say.
constexpr CtmVersion classic_ctm_version(ScreenMode mode) {
    return mode == ScreenMode::ECM ? CtmVersion::V7 : CtmVersion::V5;
}

// A tile is a rectangle of 1..MAX_SIDE x 1..MAX_SIDE character cells.
struct CharPadTileSet {
    static constexpr int MAX_SIDE = 8;

    int width = 1;
    int height = 1;
    // Every tile's character codes, its cells row by row, tile after tile.
    std::vector<int> codes;
    // One colour per tile (colour RAM values 0-15) when the tiles are coloured per tile;
    // nothing otherwise.
    std::optional<std::vector<int>> colours;

    int cells() const { return width * height; }
    int count() const { return cells() > 0 ? static_cast<int>(codes.size()) / cells() : 0; }
};

// What a project holds. CharPad colours a cell globally (character_colour), per character or
// per tile, never per cell; which one follows from which colours are given.
struct CharPadProject {
    ScreenMode mode = ScreenMode::HI;
    // $D021-$D024: HI {bg, 0, 0, 0}, MC {bg, mc0, mc1, 0}, ECM its four backgrounds.
    std::array<int, c64::ECM_BACKGROUNDS> backgrounds{};
    // The colour every cell takes with global colouring (neither colours below given).
    int character_colour = 0;
    // The character images, in code order; more than 256 are allowed (16-bit codes).
    std::vector<Pattern> images;
    // One colour per image when the characters are coloured each in its own; nothing
    // otherwise. A colour is a colour RAM value: in MC 8-15 marks a multicolour character.
    std::optional<std::vector<int>> character_colours;
    std::optional<CharPadTileSet> tiles;
    // The map, row by row: tile codes with a tile set, character codes without.
    int map_width = 0;
    int map_height = 0;
    std::vector<int> map;
};

// The project's bytes in that version's layout. Throws ConversionError for a project the
// layout cannot hold: ECM in version 5, both per-character and per-tile colours, sizes,
// codes or colours out of range, or lists whose lengths disagree.
std::vector<std::uint8_t> ctm_bytes(const CharPadProject& project, CtmVersion version);

}  // namespace tessel
