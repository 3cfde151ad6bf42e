// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/image.h"

namespace tessel {

// Where a character was made: the picture (counted from 0, in the conversion's order) and
// the block of it whose pattern it took.
struct CharacterOrigin {
    int picture = 0;
    int block = 0;
    friend bool operator==(const CharacterOrigin&, const CharacterOrigin&) = default;
};

// Several pictures converted together with one set of settings: the global colours and one
// character set under one budget are shared, as the VIC-II's registers and character memory
// are; every picture has its own screen map, colour-RAM map, block colours and output
// picture.
//
// One picture is the set of one: Converter::build gives its only picture, with the set's
// sheet as its charset_img.
struct ConversionSet {
    // One per picture, in input order. Each holds the whole shared character set and the
    // shared colours as its own, so every view and export of one result works on it as it
    // stands. Its first_block names a block of that picture: the one that created the
    // character, else the first that draws it, else block 0. Its charset_img is left empty,
    // so that memory grows with the pictures only by their maps and output pictures: the
    // set's sheet stands for all (render_sheet still draws one picture's).
    std::vector<ConversionResult> pictures;
    // Per character: the block that made it.
    std::vector<CharacterOrigin> origins;
    // Every character in the colours of the block that created it, inline when asked.
    RgbImage sheet;

    int n_chars() const { return static_cast<int>(origins.size()); }
    // The sheet drawn again, SHEET_COLS characters to a row or, inline, in one row: what
    // sheet is when the conversion was asked for that shape.
    RgbImage render_sheet(bool inline_sheet) const;
};

}  // namespace tessel
