// SPDX-License-Identifier: MIT

#pragma once

#include <span>

#include "tessel/blocks.h"
#include "tessel/palette.h"

namespace tessel {

// The colour-RAM colour of an MC block: of the colours colour RAM can give (the first
// eight, those in shared skipped), the one that, offered beside the shared colours, leaves
// the left pixel of each pair closest to one of them in the palette's colours, in sum; the
// lowest index wins ties. The block holds whole numbers 0..255, as pictures give.
int best_colour_ram_colour(const RgbBlock& block, std::span<const int> shared,
                           const Palette& palette);

}  // namespace tessel
