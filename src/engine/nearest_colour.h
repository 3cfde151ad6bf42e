// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>

#include "tessel/palette.h"

namespace tessel {

// The nearest colour of a palette to an 8-bit RGB value, the lowest index winning ties:
// exactly what Palette::nearest gives over all sixteen colours, much faster. Each palette
// has a table of its own, made at run time when the palette is first matched against.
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
    // The table of these colours, safe from any thread, held as long as the pointer is. It
    // is made when first asked for and shared by everyone asking for the same colours; the
    // tables of the last few palettes asked for are kept (each about 70 KB), so that a
    // conversion, which asks again and again, finds its own table ready. A thread asking for
    // the same colours as last time gets it without a lock; a loop over many pixels or blocks
    // asks once and keeps the pointer.
    static std::shared_ptr<const NearestColour> of(const Palette::Colours& colours);

    // The nearest colour of every pixel of 8-bit RGB data (three bytes per pixel), into out:
    // on CPUs with AVX2 eight pixels at a time against all sixteen colours, else through the
    // cells. The same colours and ties either way.
    void of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out) const;

    int operator()(int r, int g, int b) const {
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

    const Palette::Colours& colours() const { return _colours; }

    // Made by of(); public for its registry.
    explicit NearestColour(const Palette::Colours& colours);
    NearestColour(const NearestColour&) = delete;
    NearestColour& operator=(const NearestColour&) = delete;

  private:
    static constexpr int CELL_BITS = 3;                   // a cell is 8 values wide
    static constexpr int CELL_AXIS_BITS = 8 - CELL_BITS;  // 32 cells per channel
    static constexpr int CELLS = 1 << (3 * CELL_AXIS_BITS);
    static constexpr unsigned UNKNOWN = 0;  // a worked-out cell has 1 candidate or more

    using CandidateSet = std::uint16_t;  // bit k: palette colour k is a candidate
    static_assert(sizeof(CandidateSet) * 8 >= c64::COLOURS);

    // The colours as the AVX2 loop reads them: the palette colour nearest to a pixel p
    // minimises |p - c|² = |p|² - 2 p·c + |c|², so it minimises key(c) = 16 |c|² + index(c)
    // - 32 p·c: sixteen times the distance less the same 16 |p|² for every colour, plus the
    // colour's index, which breaks ties towards the lowest index and is key(c) mod 16. Per
    // colour that is two multiply-adds of 16-bit pairs (red and green, then blue), two
    // additions and a minimum, eight pixels side by side, in whole numbers well inside 32
    // bits for any 8-bit colours.
    struct Lanes {
        alignas(32) std::int32_t rg[c64::COLOURS][8];    // -32 red | -32 green << 16
        alignas(32) std::int32_t b[c64::COLOURS][8];     // -32 blue
        alignas(32) std::int32_t base[c64::COLOURS][8];  // 16 |c|² + index
    };

    // The palette colour's distance, a whole number: exact, as in float32.
    int _distance(int colour, int r, int g, int b) const {
        const auto& c = _colours[colour];
        const int dr = r - c[0], dg = g - c[1], db = b - c[2];
        return dr * dr + dg * dg + db * db;
    }
    unsigned _work_out(int cell) const;

    Palette::Colours _colours;
    Lanes _lanes;
    mutable std::array<std::atomic<CandidateSet>, CELLS> _cells{};  // UNKNOWN until worked out
};

}  // namespace tessel
