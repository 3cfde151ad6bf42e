// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tessel/c64.h"

namespace tessel {

// The nearest palette colours of a picture's pixels, counted, for the colour guesses: how
// many pixels have each colour, and which colours each whole block holds (partial blocks at
// the right and bottom left out).
struct PaletteCensus {
    std::array<std::uint64_t, c64::COLOURS> pixels{};
    std::vector<std::uint16_t> block_sets;  // per whole block in block order: bit i, colour i
};

}  // namespace tessel
