#include "tessel/nearest_colour.h"

#include <algorithm>

namespace tessel {

NearestColour& NearestColour::for_this_thread() {
    thread_local NearestColour table;
    return table;
}

NearestColour::NearestColour() : _cells(CELLS, UNKNOWN) {}

std::uint32_t NearestColour::_work_out(int cell) {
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
    const int lo[3] = {(cell >> (2 * CELL_AXIS_BITS) & mask) << CELL_BITS,
                       (cell >> CELL_AXIS_BITS & mask) << CELL_BITS, (cell & mask) << CELL_BITS};
    std::array<int, Palette::SIZE> nearest{}, farthest{};
    for (int ch = 0; ch < 3; ++ch) {
        const int low = lo[ch], high = lo[ch] + (1 << CELL_BITS) - 1;
        for (int k = 0; k < Palette::SIZE; ++k) {
            const int c = PLANES[ch][k];
            const int inside = std::max(low - c, 0) + std::max(c - high, 0);
            const int outside = std::max(c - low, high - c);
            nearest[k] += inside * inside;
            farthest[k] += outside * outside;
        }
    }
    const int smallest_farthest = *std::min_element(farthest.begin(), farthest.end());
    const std::uint32_t offset = static_cast<std::uint32_t>(_candidates.size());
    for (int k = 0; k < Palette::SIZE; ++k)
        if (nearest[k] <= smallest_farthest) _candidates.push_back(static_cast<std::uint8_t>(k));
    const std::uint32_t count = static_cast<std::uint32_t>(_candidates.size()) - offset;
    if (count == 1) {
        const std::uint32_t colour = _candidates.back();
        _candidates.pop_back();
        return _cells[cell] = colour << COUNT_BITS | count;
    }
    return _cells[cell] = offset << COUNT_BITS | count;
}

}  // namespace tessel
