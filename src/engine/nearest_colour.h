#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <span>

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
// One table serves every thread: a cell's candidates are a set of colours, worked out the
// same by whichever thread meets the cell first, so threads may write it concurrently.
class NearestColour {
  public:
    static NearestColour& shared();

    // The nearest colour of every pixel of 8-bit RGB data (three bytes per pixel), into out:
    // on CPUs with AVX2 eight pixels at a time against all sixteen colours, else through the
    // shared table. The same colours and ties either way.
    static void of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out);

    int operator()(int r, int g, int b) {
        const int cell = (r >> CELL_BITS) << (2 * CELL_AXIS_BITS) |
                         (g >> CELL_BITS) << CELL_AXIS_BITS | (b >> CELL_BITS);
        unsigned candidates = _cells[cell].load(std::memory_order_relaxed);
        if (candidates == UNKNOWN) candidates = _work_out(cell);
        int best = std::countr_zero(candidates);
        candidates &= candidates - 1;
        if (candidates == 0) return best;  // the only candidate
        int best_distance = _distance(best, r, g, b);
        do {
            const int colour = std::countr_zero(candidates);
            candidates &= candidates - 1;
            const int distance = _distance(colour, r, g, b);
            if (distance < best_distance) {
                best = colour;
                best_distance = distance;
            }
        } while (candidates != 0);
        return best;
    }

  private:
    static constexpr int CELL_BITS = 3;                   // a cell is 8 values wide
    static constexpr int CELL_AXIS_BITS = 8 - CELL_BITS;  // 32 cells per channel
    static constexpr int CELLS = 1 << (3 * CELL_AXIS_BITS);
    static constexpr unsigned UNKNOWN = 0;  // a worked-out cell has 1 candidate or more

    using CandidateSet = std::uint16_t;  // bit k: palette colour k is a candidate
    static_assert(sizeof(CandidateSet) * 8 >= c64::COLOURS);

    NearestColour() = default;

    // The palette colour's distance, a whole number: exact, as in float32.
    static int _distance(int colour, int r, int g, int b) {
        const int dr = r - RGB[colour][0], dg = g - RGB[colour][1], db = b - RGB[colour][2];
        return dr * dr + dg * dg + db * db;
    }
    unsigned _work_out(int cell);

    static constexpr std::array<std::array<int, 3>, c64::COLOURS> RGB = [] {
        std::array<std::array<int, 3>, c64::COLOURS> rgb{};
        for (int k = 0; k < c64::COLOURS; ++k)
            for (int ch = 0; ch < 3; ++ch)
                rgb[k][ch] = static_cast<int>(Palette::RGB[k][ch]);
        return rgb;
    }();

    std::array<std::atomic<CandidateSet>, CELLS> _cells{};  // UNKNOWN until worked out
};

}  // namespace tessel
