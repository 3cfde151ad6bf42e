// SPDX-License-Identifier: MIT

#pragma once

#include <span>
#include <utility>

#include "nearest_colour.h"
#include "tessel/blocks.h"
#include "tessel/conversion_result.h"

namespace tessel {

// Up to Dithering::LANES blocks at once in the result's mode, colours and dithering, each
// into its pattern and colours: the block's colours are chosen (HI: a foreground beside the
// background; ECM: the background of the four, and a foreground, that draw it best; MC: a
// colour-RAM colour beside the shared ones), then the blocks are quantised to them side by
// side and encoded. nearest holds every pixel's nearest palette colour for each block, when
// known; empty, HI and ECM work them out with the table of the result's palette. Blocks hold
// whole numbers 0..255, as pictures give.
void process_block_group(const ConversionResult& r, const NearestColour& palette_table,
                         std::span<const RgbBlock> blocks, std::span<const IndexBlock> nearest,
                         std::span<std::pair<Pattern, ColourInfo>> processed);

}  // namespace tessel
