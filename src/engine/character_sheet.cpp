// SPDX-License-Identifier: MIT

// Characters drawn in a block's colours: one into a picture, or many as a sheet.

#include "character_sheet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tessel/encoding.h"
#include "tessel/screen.h"

namespace tessel {

// Writes 8 rows of 24 bytes, starting at (x0, y0), so the whole block has to lie inside the image.
void draw_character(RgbImage& image, int x0, int y0, const Palette& palette, ScreenMode mode,
                    const Pattern& pattern, const ColourInfo& ci) {
    if (mode == ScreenMode::MC) {
        // Indexed by the two-bit code: 0 is bg, 1 mc0, 2 mc1 and 3 d800. decode_character passes
        // the colours in the same order, and the two must stay in step.
        const std::array<const Rgb8*, 4> colour_of{&palette.rgb8(ci.bg), &palette.rgb8(ci.mc0),
                                                   &palette.rgb8(ci.mc1), &palette.rgb8(ci.d800)};
        for (int r = 0; r < BLOCK_SIZE; ++r) {
            std::uint8_t* out = image.at(x0, y0 + r);
            for (int pair = 0; pair < BLOCK_SIZE / 2; ++pair, out += 6) {
                // The leftmost pair sits in the top bits. A row of 0x1B, binary 00 01 10 11, is
                // shifted by 6, 4, 2 and 0 and gives codes 0, 1, 2, 3 from left to right.
                const Rgb8& colour = *colour_of[(pattern[r] >> (6 - 2 * pair)) & 3];
                // A code is two pixels wide, so its colour is written twice and out advances 6
                // bytes.
                std::memcpy(out, colour.data(), 3);
                std::memcpy(out + 3, colour.data(), 3);
            }
        }
        return;
    }
    // HI and ECM draw alike, one bit per pixel with bit 7 leftmost: a row of 0x80 shows fg in its
    // first pixel and bg in the other seven.
    const std::array<const Rgb8*, 2> colour_of{&palette.rgb8(ci.bg), &palette.rgb8(ci.fg)};
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        std::uint8_t* out = image.at(x0, y0 + r);
        for (int c = 0; c < BLOCK_SIZE; ++c, out += 3)
            std::memcpy(out, colour_of[(pattern[r] >> (7 - c)) & 1]->data(), 3);
    }
}

IndexBlock decode_character(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci) {
    if (mode == ScreenMode::MC)
        return CharacterCodec::decode_mc(pattern, ci.bg, ci.mc0, ci.mc1, ci.d800);
    return CharacterCodec::decode_hi(pattern, ci.bg, ci.fg);
}

RgbImage draw_character_sheet(ScreenMode mode, const Palette& palette,
                              std::span<const Pattern> shown, std::span<const ColourInfo> colours,
                              bool inline_sheet) {
    // At least one cell, so that an empty list still gives an image with a size. The drawing loop
    // runs over shown itself and then draws nothing.
    const int count = std::max(1, static_cast<int>(shown.size()));
    const int columns = inline_sheet ? count : std::min(count, ScreenSpec::SHEET_COLS);
    // Rounded up, so one character more than SHEET_COLS starts a second row.
    const int rows =
        inline_sheet ? 1 : (count + ScreenSpec::SHEET_COLS - 1) / ScreenSpec::SHEET_COLS;
    RgbImage sheet(columns * BLOCK_SIZE, rows * BLOCK_SIZE);
    // shown and colours are read with the same index, so colours must be at least as long as
    // shown.
    for (int cell = 0; cell < static_cast<int>(shown.size()); ++cell)
        draw_character(sheet, (cell % columns) * BLOCK_SIZE, (cell / columns) * BLOCK_SIZE, palette,
                       mode, shown[cell], colours[cell]);
    return sheet;
}

}  // namespace tessel
