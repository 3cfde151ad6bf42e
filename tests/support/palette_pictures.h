// SPDX-License-Identifier: MIT

#pragma once

// Pictures in palette colours that hold what each mode's .prg tests need: pixel (x, y) of
// the picture is the palette index the function returns.

#include <cstdint>
#include <functional>
#include <vector>

#include "tessel/settings.h"

namespace tessel::test {

using PalettePicture = std::function<int(int x, int y)>;

// HI: per block a foreground from fg_colours over bg, random pixels; every fifth block plain
// background and every seventh plain foreground.
PalettePicture hi_picture(int bg, std::vector<int> fg_colours, std::uint32_t seed);

// MC: pixel pairs of the three shared colours, and in about half of the blocks also a
// fourth colour of the block's own from own_colours.
PalettePicture mc_picture(int bg, int mc0, int mc1, std::vector<int> own_colours,
                          std::uint32_t seed);

// ECM: per block one of the four backgrounds and a foreground from fg_colours; block 3 and
// every eleventh block after it plain background, so that a blank character exists but
// character 0 is not blank.
PalettePicture ecm_picture(EcmBackgrounds bgs, std::vector<int> fg_colours, int blocks_per_row,
                           std::uint32_t seed);

}  // namespace tessel::test
