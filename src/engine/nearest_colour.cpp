// SPDX-License-Identifier: MIT

#include "nearest_colour.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cpu_features.h"

#if TESSEL_AVX2_LOOPS
#include <immintrin.h>
#endif

namespace tessel {

namespace {

#if TESSEL_AVX2_LOOPS
// Finds the nearest palette colour for single pixels or whole runs of them, using tables made once
// per palette. NearestColour::of hands out a table from a small shared registry, and its
// constructor prepares the vector constants. Runs of pixels go through the AVX2 loop where the CPU
// has it, which compares against every colour and leaves the cells alone. Otherwise each pixel
// looks up its cell, and _work_out fills a cell's candidate set on first use.
TESSEL_TARGET_AVX2 __m256i lanes_of(const std::int32_t (&values)[8]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
}

// The smallest key of eight pixels, given as red | green << 16 and blue.
template <typename Lanes>
TESSEL_TARGET_AVX2 __m256i smallest_keys(const Lanes& lanes, __m256i pixel_rg, __m256i pixel_b) {
    __m256i smallest = _mm256_set1_epi32(INT32_MAX);
    for (int k = 0; k < c64::COLOURS; ++k) {
        // Each multiply-add sums two signed 16-bit products per lane. The upper half of a blue
        // pixel lane is 0, so that sum is the blue product alone.
        const __m256i dot = _mm256_add_epi32(_mm256_madd_epi16(pixel_rg, lanes_of(lanes.rg[k])),
                                             _mm256_madd_epi16(pixel_b, lanes_of(lanes.b[k])));
        smallest = _mm256_min_epi32(smallest, _mm256_add_epi32(dot, lanes_of(lanes.base[k])));
    }
    return smallest;
}

template <typename Lanes>
TESSEL_TARGET_AVX2 void nearest_avx2(const Lanes& lanes, const std::uint8_t* rgb, std::size_t n,
                                     std::uint8_t* out) {
    constexpr std::size_t LANES = 8;
    // The aligned loads and stores need these arrays on 32-byte boundaries.
    alignas(32) std::int32_t rg[LANES], b[LANES], key[LANES];
    for (std::size_t first = 0; first < n; first += LANES) {
        const std::size_t count = std::min(LANES, n - first);
        for (std::size_t lane = 0; lane < LANES; ++lane) {
            // A last group of fewer than eight repeats its final pixel rather than reading past
            // the input. With n = 10 the second group has count 2: lanes 0 and 1 take pixels 8 and
            // 9, and the rest take pixel 9 again.
            const std::uint8_t* px = rgb + (first + std::min(lane, count - 1)) * 3;
            rg[lane] = px[0] | px[1] << 16;
            b[lane] = px[2];
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(key),
                           smallest_keys(lanes, lanes_of(rg), lanes_of(b)));
        // The low four bits of a key are the colour's index even when the key is negative. Pixel
        // (10, 0, 0) against the same colour at index 2 gives 1600 + 2 - 3200 = -1598, and -1598 &
        // 15 is 2. The repeated lanes are not written out.
        for (std::size_t lane = 0; lane < count; ++lane)
            out[first + lane] = static_cast<std::uint8_t>(key[lane] & (c64::COLOURS - 1));
    }
}
#endif

// The tables of the palettes asked for last, the latest first.
struct Registry {
    static constexpr std::size_t KEPT = 8;
    std::mutex mutex;
    std::vector<std::shared_ptr<const NearestColour>> tables;
};

}  // namespace

std::shared_ptr<const NearestColour> NearestColour::of(const Palette::Colours& colours) {
    // Nearly every call asks for the same palette as this thread's last one: no lock then.
    thread_local std::shared_ptr<const NearestColour> last;
    // This thread's pointer keeps its table alive even after the registry has dropped it. A hit
    // here does not move the table forward in the registry's order.
    if (last && last->_colours == colours) return last;
    static Registry* const registry = new Registry;  // left to the end of the process
    std::lock_guard lock(registry->mutex);
    auto& tables = registry->tables;
    auto found = std::find_if(tables.begin(), tables.end(),
                              [&](const auto& table) { return table->_colours == colours; });
    if (found == tables.end()) {
        // Dropping the last entry frees the table only once no caller or thread still holds it.
        if (tables.size() == Registry::KEPT) tables.pop_back();
        tables.push_back(std::make_shared<const NearestColour>(colours));
        // push_back may move the storage, so the iterator is taken afresh.
        found = tables.end() - 1;
    }
    // Moves the found table to the front and the ones before it back by one: A, B, C with C found
    // become C, A, B.
    std::rotate(tables.begin(), found, found + 1);
    last = tables.front();
    return last;
}

NearestColour::NearestColour(const Palette::Colours& colours) : _colours(colours), _lanes{} {
    for (int k = 0; k < c64::COLOURS; ++k) {
        const auto& c = colours[k];
        // The extreme is -32 * 255 = -8160, which fits the signed 16 bits that the multiply-add
        // reads.
        const int scaled[3] = {-32 * c[0], -32 * c[1], -32 * c[2]};
        for (int lane = 0; lane < 8; ++lane) {
            // Red is masked because its sign bits would otherwise fill green's half. Red 1 and
            // green 2 give -32 and -64, stored as 0xFFC0FFE0.
            _lanes.rg[k][lane] =
                (scaled[0] & 0xFFFF) |
                static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled[1]) << 16);
            _lanes.b[k][lane] = scaled[2] & 0xFFFF;
            _lanes.base[k][lane] = 16 * (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) + k;
        }
    }
}

void NearestColour::of_pixels(std::span<const std::uint8_t> rgb,
                              std::span<std::uint8_t> out) const {
    // The shorter side sets the count, and bytes short of a full pixel are ignored: 10 input bytes
    // make at most 3 pixels.
    const std::size_t n = std::min(out.size(), rgb.size() / 3);
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) {
        nearest_avx2(_lanes, rgb.data(), n, out.data());
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* px = &rgb[i * 3];
        out[i] = static_cast<std::uint8_t>((*this)(px[0], px[1], px[2]));
    }
}

unsigned NearestColour::_work_out(int cell) const {
    // Each palette colour's smallest and largest squared distance to the cell.
    const int mask = (1 << CELL_AXIS_BITS) - 1;
    // Unpacks the index into the cell's lowest corner. Cell 1057 is 1, 1, 1 on the three axes, so
    // each channel spans 8 to 15.
    const int lo[3] = {(cell >> (2 * CELL_AXIS_BITS) & mask) << CELL_BITS,
                       (cell >> CELL_AXIS_BITS & mask) << CELL_BITS, (cell & mask) << CELL_BITS};
    std::array<int, c64::COLOURS> nearest{}, farthest{};
    for (int ch = 0; ch < 3; ++ch) {
        const int low = lo[ch], high = lo[ch] + (1 << CELL_BITS) - 1;
        for (int k = 0; k < c64::COLOURS; ++k) {
            const int c = _colours[k][ch];
            // At most one of the two terms is above 0, and both are 0 when the colour lies within
            // the span. For the span 8 to 15 and c = 20, inside is 5 and outside is 12.
            const int inside = std::max(low - c, 0) + std::max(c - high, 0);
            const int outside = std::max(c - low, high - c);
            nearest[k] += inside * inside;
            farthest[k] += outside * outside;
        }
    }
    const int smallest_farthest = *std::min_element(farthest.begin(), farthest.end());
    CandidateSet candidates = 0;
    // The colour with the smallest farthest distance passes its own test, so the set is never
    // empty and cannot be mistaken for UNKNOWN. Equality has to pass too, or a tied colour of
    // lower index could be lost.
    for (int k = 0; k < c64::COLOURS; ++k)
        if (nearest[k] <= smallest_farthest) candidates |= static_cast<CandidateSet>(1u << k);
    // Relaxed order is enough, as the value stands alone and no other data is published with it.
    _cells[cell].store(candidates, std::memory_order_relaxed);
    return candidates;
}

}  // namespace tessel
