// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <set>

#include "tessel/conversion_set.h"

// The sheet tab of several pictures: their shared character set, with the characters the
// picture shown uses marked.

namespace tessel::gui {

// How much of a character's own colour is left when it is dimmed.
inline constexpr double UNUSED_CHARACTER_LIGHT = 0.3;

// Every character of the set, SHEET_COLS to a row, in the colours of the block that made it;
// those not in used dimmed towards the canvas colour, so that the ones in used stand out.
QImage marked_sheet(const ConversionSet& set, const std::set<int>& used);

}  // namespace tessel::gui
