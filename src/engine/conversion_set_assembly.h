// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "tessel/blocks.h"
#include "tessel/charset_slots.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"

namespace tessel {

// The character set a conversion ended with, per slot of the whole set.
struct FinishedCharset {
    std::vector<Pattern> charset;  // zero bytes where no character is
    CharsetSlots slots;
    std::vector<int> colours;  // with one colour per character; -1 where none
};

// The last step of a conversion: every picture of the set, its maps complete, takes the
// finished character set, cut to the slots up to the highest fixed or new one (charset,
// n_chars, slots, the colours with one colour per character, and first_block: per slot the
// block of that picture standing for it). set.origins holds
// per slot of the whole set the block that made its character (picture -1 where none did);
// it is cut likewise, a fixed character taking the first block that draws it.
void finish_set(ConversionSet& set, FinishedCharset finished);
// The set's sheet: each character in the colours of the block that made it. The set must be
// finished.
RgbImage shared_sheet(const ConversionSet& set, bool inline_sheet);

// The only picture of a set of one, as a result of its own: the set's sheet becomes its
// charset_img.
ConversionResult only_picture(ConversionSet&& set);

}  // namespace tessel
