// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"

namespace tessel {

// The last step of a conversion: every picture of the set, its maps complete, takes the
// finished character set (charset, n_chars, and first_block: per character the block of
// that picture standing for it). set.origins must be final.
void finish_set(ConversionSet& set, const std::vector<Pattern>& charset);
// The set's sheet: each character in the colours of the block that made it. The set must be
// finished.
RgbImage shared_sheet(const ConversionSet& set, bool inline_sheet);

// The only picture of a set of one, as a result of its own: the set's sheet becomes its
// charset_img.
ConversionResult only_picture(ConversionSet&& set);

}  // namespace tessel
