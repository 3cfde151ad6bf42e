/*
 * Works out which palette colours can be nearest to some value of an RGB cell and keeps the answer
 * as a bit mask in one table for the whole process. A cell is filled in by _work_out, and its
 * result is both stored and returned.
 */
#include "tessel/nearest_colour.h"

#include <algorithm>

namespace tessel {

NearestColour& NearestColour::shared() {
    static NearestColour table;  // zero-filled static storage: every cell UNKNOWN
    return table;
}

unsigned NearestColour::_work_out(int cell) {
    // Each palette colour's smallest and largest squared distance to the cell, channel by
    // channel over all sixteen colours at once.
    static constexpr auto PLANES = [] {
        std::array<std::array<int, Palette::SIZE>, 3> planes{};
        for (int ch = 0; ch < 3; ++ch)
            for (int k = 0; k < Palette::SIZE; ++k)
                planes[ch][k] = RGB[k][ch];
        return planes;
    }();
    const int mask = (1 << CELL_AXIS_BITS) - 1;
    // Red has the highest bits of the cell number and blue the lowest. Shifting an axis number
    // back gives the cell's lowest value: 5 covers 40 to 47.
    const int lo[3] = {(cell >> (2 * CELL_AXIS_BITS) & mask) << CELL_BITS,
                       (cell >> CELL_AXIS_BITS & mask) << CELL_BITS, (cell & mask) << CELL_BITS};
    std::array<int, Palette::SIZE> nearest{}, farthest{};
    for (int ch = 0; ch < 3; ++ch) {
        const int low = lo[ch], high = lo[ch] + (1 << CELL_BITS) - 1;
        for (int k = 0; k < Palette::SIZE; ++k) {
            const int c = PLANES[ch][k];
            // For a cell of 40 to 47, colour value 55 gives inside 8 and outside 15; value 43 lies
            // in the cell and gives 0 and 4.
            const int inside = std::max(low - c, 0) + std::max(c - high, 0);
            const int outside = std::max(c - low, high - c);
            nearest[k] += inside * inside;
            farthest[k] += outside * outside;
        }
    }
    const int smallest_farthest = *std::min_element(farthest.begin(), farthest.end());
    CandidateSet candidates = 0;
    // Equality keeps colours that may tie. The colour with the smallest largest distance passes
    // its own test, so the mask is not 0.
    for (int k = 0; k < Palette::SIZE; ++k)
        if (nearest[k] <= smallest_farthest) candidates |= static_cast<CandidateSet>(1u << k);
    // Relaxed order is enough: the mask is the whole result and depends only on the cell.
    _cells[cell].store(candidates, std::memory_order_relaxed);
    return candidates;
}

}  // namespace tessel
