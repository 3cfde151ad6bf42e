#include "tessel/nearest_colour.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tessel {

NearestColour& NearestColour::for_this_thread() {
    thread_local NearestColour table;
    return table;
}

NearestColour::NearestColour() : _cells(CELLS, UNKNOWN) {}

std::uint32_t NearestColour::_work_out(int cell) {
    const int mask = (1 << CELL_AXIS_BITS) - 1;
    const int lo[3] = {(cell >> (2 * CELL_AXIS_BITS) & mask) << CELL_BITS,
                       (cell >> CELL_AXIS_BITS & mask) << CELL_BITS, (cell & mask) << CELL_BITS};
    const int width = (1 << CELL_BITS) - 1;
    std::array<int, Palette::SIZE> nearest_to_cell{};
    int smallest_farthest = std::numeric_limits<int>::max();
    for (int k = 0; k < Palette::SIZE; ++k) {
        int nearest = 0, farthest = 0;
        for (int ch = 0; ch < 3; ++ch) {
            const int c = RGB[k][ch], low = lo[ch], high = lo[ch] + width;
            const int inside = c < low ? low - c : c > high ? c - high : 0;
            const int outside = std::max(std::abs(c - low), std::abs(c - high));
            nearest += inside * inside;
            farthest += outside * outside;
        }
        nearest_to_cell[k] = nearest;
        smallest_farthest = std::min(smallest_farthest, farthest);
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(_candidates.size());
    for (int k = 0; k < Palette::SIZE; ++k)
        if (nearest_to_cell[k] <= smallest_farthest)
            _candidates.push_back(static_cast<std::uint8_t>(k));
    const std::uint32_t count = static_cast<std::uint32_t>(_candidates.size()) - offset;
    if (count == 1) {
        const std::uint32_t colour = _candidates.back();
        _candidates.pop_back();
        return _cells[cell] = colour << COUNT_BITS | count;
    }
    return _cells[cell] = offset << COUNT_BITS | count;
}

}  // namespace tessel
