// SPDX-License-Identifier: MIT

#include "palette_census.h"

#include <algorithm>

#include "tessel/blocks.h"

namespace tessel {

// Counts how many pixels have each palette colour and gathers, for each whole block, the set of
// colours in it, one bit per colour. The census is first sized and zeroed; rows are then counted
// into it over one or more calls, each adding to what is there. Pixels outside the whole blocks
// enter the pixel counts only.
PaletteCensus empty_census(int width, int height) {
    PaletteCensus census;
    census.block_sets.assign(static_cast<std::size_t>(width / BLOCK_SIZE) *
                                 static_cast<std::size_t>(height / BLOCK_SIZE),
                             0);
    return census;
}

void count_palette_rows(std::span<const std::uint8_t> rows_indices, int width, int first_row,
                        int end_row, std::span<std::uint16_t> block_sets,
                        std::array<std::uint64_t, c64::COLOURS>& pixels) {
    const int blocks_x = width / BLOCK_SIZE;
    // Rows at or past this one have no block set to write to. The max avoids a division by zero
    // when the picture is narrower than one block.
    const int whole_rows = static_cast<int>(block_sets.size()) / std::max(blocks_x, 1) * BLOCK_SIZE;
    // Four tallies taken in turn, so that neighbouring pixels of one colour do not wait on
    // each other's count.
    std::array<std::array<std::uint64_t, c64::COLOURS>, 4> tallies{};
    for (int y = first_row; y < end_row; ++y) {
        const std::uint8_t* row = &rows_indices[static_cast<std::size_t>(y - first_row) * width];
        int x = 0;
        if (y < whole_rows) {
            std::uint16_t* sets = &block_sets[static_cast<std::size_t>(y / BLOCK_SIZE) * blocks_x];
            for (int bx = 0; bx < blocks_x; ++bx, x += BLOCK_SIZE) {
                unsigned set = 0;
                for (int c = 0; c < BLOCK_SIZE; ++c) {
                    set |= 1u << row[x + c];
                    ++tallies[c % 4][row[x + c]];
                }
                // Merged, not assigned: the block's earlier rows have already left their colours
                // here.
                sets[bx] = static_cast<std::uint16_t>(sets[bx] | set);
            }
        }
        for (; x < width; ++x)  // partial blocks count here too
            ++tallies[x % 4][row[x]];
    }
    for (const auto& tally : tallies)
        for (int colour = 0; colour < c64::COLOURS; ++colour)
            pixels[colour] += tally[colour];
}

}  // namespace tessel
