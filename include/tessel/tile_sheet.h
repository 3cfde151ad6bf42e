// SPDX-License-Identifier: MIT
#pragma once

#include "tessel/conversion_result.h"
#include "tessel/image.h"
#include "tessel/palette.h"

namespace tessel {

// The gap between two tiles of the tile sheet, in pixels, and its colour.
inline constexpr int TILE_SHEET_GAP = 4;
inline constexpr Rgb8 TILE_SHEET_GAP_COLOUR{64, 64, 64};
// The tile sheet is about this many pixels wide (at least one tile).
inline constexpr int TILE_SHEET_WIDTH = 320;

// The result's tiles side by side, in order, row after row, TILE_SHEET_GAP apart, each drawn
// as the C64 shows its cells; one gap-coloured pixel for a result without tiles.
RgbImage render_tile_sheet(const ConversionResult& r);
// The tiles in a row of the sheet.
int tile_sheet_columns(const ConversionResult& r);

}  // namespace tessel
