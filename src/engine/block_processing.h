#pragma once

#include <span>
#include <utility>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"

namespace tessel {

// Up to Dithering::LANES blocks at once in the result's mode, colours and dithering: each
// block's pattern and colours exactly as Converter::_process_hi, _process_ecm or
// _process_mc give them, the blocks quantised side by side. nearest holds every pixel's
// nearest palette colour for each block, when known; empty, HI and ECM work them out.
void process_block_group(const ConversionResult& r, std::span<const RgbBlock> blocks,
                         std::span<const IndexBlock> nearest,
                         std::span<std::pair<Pattern, ColourInfo>> processed);

}  // namespace tessel
