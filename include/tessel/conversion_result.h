// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/c64.h"
#include "tessel/charset_slots.h"
#include "tessel/image.h"
#include "tessel/palette.h"
#include "tessel/settings.h"
#include "tessel/tiles.h"

namespace tessel {

// Everything one conversion produced, complete and consistent: a conversion builds it whole
// and a Converter takes it over whole, so nothing ever sees a mix of two conversions.
// Blocks are numbered row by row from 0: block i is at column i % chars_x, row i / chars_x.
struct ConversionResult {
    // The settings it was made with; ecm_bgs as used ([bg, 0, 0, 0] when none were given).
    ScreenMode mode = ScreenMode::HI;
    int bg = 0;
    int mc0 = 0;
    int mc1 = 0;
    EcmBackgrounds ecm_bgs{};
    DitherMethod dither = DitherMethod::None;
    int max_chars = 0;  // the budget applied, after the ECM cap
    bool one_to_one = false;
    bool inline_sheet = false;
    Palette palette;  // the colours of every picture it draws

    // Geometry: the picture padded to whole blocks.
    int img_w = 0;
    int img_h = 0;
    int chars_x = 0;
    int chars_y = 0;
    // The slots the character set file holds: 0 up to the highest fixed or new slot.
    int n_chars = 0;

    // A character's number is its slot. Without fixed characters and reserved slots the
    // characters fill the slots in order of creation.
    std::vector<Pattern> charset;      // per slot below n_chars; reserved and free ones zero
    std::vector<int> char_map;         // per block: its character's slot
    std::vector<ColourInfo> block_ci;  // per block
    std::vector<int> first_block;      // per slot: the block whose pattern created it
    std::vector<int> d800_map;         // per block: fg in HI and ECM, d800 in MC
    CharsetSlots charset_slots;        // what each of the set's max_chars slots holds
    // One colour per character: char_colours holds, per slot below n_chars, the colour of
    // every block that draws it (fg in HI, d800 in MC; -1 where no block draws it).
    bool char_colour = false;
    std::vector<int> char_colours;
    // With tiles: the tile set all pictures share and this picture's tile map (see tiles.h).
    TileSet tiles;
    TileMap tile_map;

    RgbImage output_img;   // the picture as the C64 shows the result
    RgbImage charset_img;  // the character sheet, inline as asked, unfiltered

    int blocks() const { return chars_x * chars_y; }
    // The screen's background colour, BG0 in ECM: the .prg's, and the one transparent
    // pixels and the padding take.
    int background() const { return mode == ScreenMode::ECM ? ecm_bgs[0] : bg; }
    // $D021-$D024 as the VIC-II holds them for the result: HI {bg, 0, 0, 0}, MC {bg, mc0,
    // mc1, 0}, ECM its four backgrounds.
    std::array<int, c64::ECM_BACKGROUNDS> vic_backgrounds() const;
    // Whether the C64 shows the picture on one screen: padded to at most 320x200 pixels.
    bool fits_c64_screen() const;
    // Whether the .prg export takes the result: it fits the screen and one character set.
    bool fits_prg() const;
    // The block that created the character; block 0 when none is recorded.
    int first_block_of(int char_number) const;

    // The pattern as a block of these colours shows it (HI/ECM or MC layout by the mode).
    IndexBlock decode_char(const Pattern& pattern, const ColourInfo& ci) const;
    // Every block's character in the block's own colours.
    RgbImage render_output() const;
    // The same drawn over canvas, whose memory it takes over when it has the output's size:
    // every pixel is drawn over.
    RgbImage render_output(RgbImage canvas) const;
    // The characters, each in the colours of the block that created it: all of them, or
    // those of only_indices below n_chars in ascending order, packed from the first cell;
    // SHEET_COLS per row, or one row when inline_sheet is set.
    RgbImage render_sheet(bool inline_sheet = false,
                          const std::optional<std::set<int>>& only_indices = std::nullopt) const;

    // The screen code of every block: the character, and in ECM the background selector
    // in bits 6-7.
    std::vector<int> encoded_char_map() const;
    // The colour-RAM value of every block: d800_map, with the multicolour flag in MC.
    std::vector<int> exported_d800_map() const;
    // With one colour per character, the colour-RAM value of every slot below n_chars, as
    // exported_d800_map gives it for the blocks that draw it; 0 for a slot no block draws.
    std::vector<int> exported_char_colours() const;
};

// ---- The colour-RAM rule ----

// The colour in a block's colour RAM: fg in HI and ECM, d800 in MC.
int colour_ram_colour(ScreenMode mode, const ColourInfo& ci);
// The value colour RAM holds for that colour: in MC with the multicolour flag.
int colour_ram_value(ScreenMode mode, int colour);
// The d800 an MC block records for its character: the colour-RAM colour chosen for the
// block where the character shows it (code 3), else 0.
int recorded_d800(const Pattern& character, int chosen);

}  // namespace tessel
