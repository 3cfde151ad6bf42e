// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tessel/palette_census.h"

namespace tessel {

// The census of a picture of this size, every count 0 and every block set empty, ready to
// take its rows.
PaletteCensus empty_census(int width, int height);

// Counts rows [first_row, end_row) of a picture of this width into census, given their
// palette map (the nearest colour of every pixel of those rows, row by row): their pixels
// into pixels, and their whole blocks' colours into block_sets. Rows of different block rows may be
// counted at the same time on different threads, each into its own pixels; those of one block row
// must be counted one after the other.
void count_palette_rows(std::span<const std::uint8_t> rows_indices, int width, int first_row,
                        int end_row, std::span<std::uint16_t> block_sets,
                        std::array<std::uint64_t, c64::COLOURS>& pixels);

}  // namespace tessel
