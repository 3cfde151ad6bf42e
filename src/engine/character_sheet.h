// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "tessel/blocks.h"
#include "tessel/image.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel {

// The character in the colours ci, straight into the image with its top left at (x0, y0):
// the pixels of decode_character in the palette's colours, without an index block between.
void draw_character(RgbImage& image, int x0, int y0, const Palette& palette, ScreenMode mode,
                    const Pattern& pattern, const ColourInfo& ci);

// The pattern as a block of these colours shows it (HI/ECM or MC layout by the mode).
IndexBlock decode_character(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci);

// The characters shown, in order, each in its colours (shown[i] in colours[i]), packed from
// the first cell; SHEET_COLS per row, or one row when inline_sheet is set. An empty sheet is
// one blank cell.
RgbImage draw_character_sheet(ScreenMode mode, const Palette& palette,
                              std::span<const Pattern> shown, std::span<const ColourInfo> colours,
                              bool inline_sheet);

}  // namespace tessel
