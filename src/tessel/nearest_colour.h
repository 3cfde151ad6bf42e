#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tessel/palette.h"

namespace tessel {

// The nearest palette colour of an 8-bit RGB value, the lowest index winning ties: exactly
// what Palette::nearest gives over all sixteen colours, much faster.
//
// RGB space is cut into cells of 8x8x8 values. For a cell, a colour can be nearest to some
// value inside it (or tie for nearest) only if its smallest distance to the cell is at most
// the smallest of all colours' largest distances to the cell; the others are strictly
// farther from every value of the cell than the colour with that smallest largest distance.
// So comparing a value with its cell's remaining candidates, in index order, gives the
// same colour and the same tie-break as comparing it with all sixteen. Most cells have a
// single candidate. Cells are worked out when first met.
//
// Each thread has its own table (for_this_thread), so the lookup needs no lock.
class NearestColour {
  public:
    static NearestColour& for_this_thread();

    int operator()(int r, int g, int b) {
        const int cell = (r >> CELL_BITS) << (2 * CELL_AXIS_BITS) |
                         (g >> CELL_BITS) << CELL_AXIS_BITS | (b >> CELL_BITS);
        std::uint32_t entry = _cells[cell];
        if (entry == UNKNOWN) entry = _work_out(cell);
        const int count = static_cast<int>(entry & COUNT_MASK);
        if (count == 1) return static_cast<int>(entry >> COUNT_BITS);  // the colour itself
        const std::uint8_t* candidate = &_candidates[entry >> COUNT_BITS];
        int best = candidate[0];
        int best_distance = _distance(best, r, g, b);
        for (int i = 1; i < count; ++i) {
            const int distance = _distance(candidate[i], r, g, b);
            if (distance < best_distance) {
                best = candidate[i];
                best_distance = distance;
            }
        }
        return best;
    }

  private:
    static constexpr int CELL_BITS = 3;                   // a cell is 8 values wide
    static constexpr int CELL_AXIS_BITS = 8 - CELL_BITS;  // 32 cells per channel
    static constexpr int CELLS = 1 << (3 * CELL_AXIS_BITS);
    static constexpr int COUNT_BITS = 8;
    static constexpr std::uint32_t COUNT_MASK = (1u << COUNT_BITS) - 1;
    static constexpr std::uint32_t UNKNOWN = 0;  // a worked-out cell has 1 candidate or more

    NearestColour();

    // The palette colour's distance, a whole number: exact, as in float32.
    static int _distance(int colour, int r, int g, int b) {
        const int dr = r - RGB[colour][0], dg = g - RGB[colour][1], db = b - RGB[colour][2];
        return dr * dr + dg * dg + db * db;
    }
    std::uint32_t _work_out(int cell);

    static constexpr std::array<std::array<int, 3>, Palette::SIZE> RGB = [] {
        std::array<std::array<int, 3>, Palette::SIZE> rgb{};
        for (int k = 0; k < Palette::SIZE; ++k)
            for (int ch = 0; ch < 3; ++ch)
                rgb[k][ch] = static_cast<int>(Palette::RGB[k][ch]);
        return rgb;
    }();

    // Per cell: count | colour << COUNT_BITS for a single candidate, else
    // count | offset << COUNT_BITS of its list in _candidates.
    std::vector<std::uint32_t> _cells;
    std::vector<std::uint8_t> _candidates;  // the cells' candidates, each list ascending
};

}  // namespace tessel
