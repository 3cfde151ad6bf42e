// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "conversion_set_assembly.h"
#include "substitute_search.h"
#include "tessel/blocks.h"
#include "tessel/conversion_set.h"
#include "tessel/image.h"
#include "tessel/tiles.h"

namespace tessel {

// What a conversion keeps of a picture beyond its result until all are converted, for the
// character set optimiser and the tile budget: the padded source picture and every block's
// own pattern (which its character may only approximate once the set is full).
struct KeptPicture {
    RgbImage image;
    std::vector<Pattern> block_patterns;
};

// A block as it is drawn, for the error between two: per code (HI and ECM: a clear and a set
// bit; MC: the four pair codes), the pixels (MC: the pairs) that show it and its colour.
struct DrawnBlock {
    static constexpr int CODES = 4;
    std::array<std::uint64_t, CODES> masks{};
    std::array<int, CODES> colours{};
    int pixels_per_bit = 1;
};
DrawnBlock drawn_block(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci);
// The error the character substitution weighs between two drawings of a block: the squared
// distance between the palette colours the two show, summed over the pixels.
int drawn_error(const DrawnBlock& own, const DrawnBlock& other, const ColourDistances& distance);
// The same from one drawing to each of others, into errors (as long as others), with the
// CPU's bit count where it has one.
void drawn_errors(const DrawnBlock& own, std::span<const DrawnBlock> others,
                  const ColourDistances& distance, std::span<std::int64_t> errors);

// Cuts every picture's block map into tiles of `size` (see tiles.h), after the character
// conversion and before the set is finished. The tile set and each picture's tile map go into
// the pictures' results. A padded edge needs a blank block: the blank character of the set,
// else one added to the lowest free slot, else the character with the fewest foreground
// pixels.
//
// With max_tiles above 0, while there are more distinct tiles, the tile whose replacement by
// another kept tile adds the least error is replaced everywhere it is placed, and the blocks
// it covered take that tile's characters and colours. The error is the one the character
// substitution weighs: each block's own pattern drawn in its colours against what is drawn
// there, in squared RGB distances between the palette's colours. kept holds every picture
// (in order) when there is a budget; its images give the PSNR the budget costs. When the
// budget replaces tiles, the pictures' output pictures are drawn here.
void cut_tiles(ConversionSet& set, FinishedCharset& charset, TileSize size, int max_tiles,
               std::span<const KeptPicture> kept);

}  // namespace tessel
