#include "nearest_colour.h"

#include <algorithm>
#include <cstdint>

#include "cpu_features.h"

#if TESSEL_AVX2_LOOPS
#include <immintrin.h>
#endif

namespace tessel {

namespace {

#if TESSEL_AVX2_LOOPS
// The palette colour nearest to a pixel p minimises |p - c|² = |p|² - 2 p·c + |c|², so it
// minimises key(c) = 16 |c|² + index(c) - 32 p·c: sixteen times the distance less the same
// 16 |p|² for every colour, plus the colour's index, which breaks ties towards the lowest
// index and is key(c) mod 16. Per colour that is two multiply-adds of 16-bit pairs (red and
// green, then blue), two additions and a minimum, eight pixels side by side, in whole
// numbers well inside 32 bits.
struct PaletteLanes {
    alignas(32) std::int32_t rg[c64::COLOURS][8];    // -32 red | -32 green << 16
    alignas(32) std::int32_t b[c64::COLOURS][8];     // -32 blue
    alignas(32) std::int32_t base[c64::COLOURS][8];  // 16 |c|² + index
};

constexpr PaletteLanes PALETTE_LANES = [] {
    PaletteLanes lanes{};
    for (int k = 0; k < c64::COLOURS; ++k) {
        const auto& c = Palette::RGB8[k];
        const int scaled[3] = {-32 * c[0], -32 * c[1], -32 * c[2]};
        for (int lane = 0; lane < 8; ++lane) {
            lanes.rg[k][lane] =
                (scaled[0] & 0xFFFF) |
                static_cast<std::int32_t>(static_cast<std::uint32_t>(scaled[1]) << 16);
            lanes.b[k][lane] = scaled[2] & 0xFFFF;
            lanes.base[k][lane] = 16 * (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) + k;
        }
    }
    return lanes;
}();

TESSEL_TARGET_AVX2 __m256i lanes_of(const std::int32_t (&values)[8]) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(values));
}

// The smallest key of eight pixels, given as red | green << 16 and blue.
TESSEL_TARGET_AVX2 __m256i smallest_keys(__m256i pixel_rg, __m256i pixel_b) {
    __m256i smallest = _mm256_set1_epi32(INT32_MAX);
    for (int k = 0; k < c64::COLOURS; ++k) {
        const __m256i dot =
            _mm256_add_epi32(_mm256_madd_epi16(pixel_rg, lanes_of(PALETTE_LANES.rg[k])),
                             _mm256_madd_epi16(pixel_b, lanes_of(PALETTE_LANES.b[k])));
        smallest =
            _mm256_min_epi32(smallest, _mm256_add_epi32(dot, lanes_of(PALETTE_LANES.base[k])));
    }
    return smallest;
}

TESSEL_TARGET_AVX2 void nearest_avx2(const std::uint8_t* rgb, std::size_t n, std::uint8_t* out) {
    constexpr std::size_t LANES = 8;
    alignas(32) std::int32_t rg[LANES], b[LANES], key[LANES];
    for (std::size_t first = 0; first < n; first += LANES) {
        const std::size_t count = std::min(LANES, n - first);
        for (std::size_t lane = 0; lane < LANES; ++lane) {
            const std::uint8_t* px = rgb + (first + std::min(lane, count - 1)) * 3;
            rg[lane] = px[0] | px[1] << 16;
            b[lane] = px[2];
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(key),
                           smallest_keys(lanes_of(rg), lanes_of(b)));
        for (std::size_t lane = 0; lane < count; ++lane)
            out[first + lane] = static_cast<std::uint8_t>(key[lane] & (c64::COLOURS - 1));
    }
}
#endif

}  // namespace

void NearestColour::of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out) {
    const std::size_t n = std::min(out.size(), rgb.size() / 3);
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) {
        nearest_avx2(rgb.data(), n, out.data());
        return;
    }
#endif
    NearestColour& nearest = shared();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* px = &rgb[i * 3];
        out[i] = static_cast<std::uint8_t>(nearest(px[0], px[1], px[2]));
    }
}

NearestColour& NearestColour::shared() {
    static NearestColour table;  // zero-filled static storage: every cell UNKNOWN
    return table;
}

unsigned NearestColour::_work_out(int cell) {
    // Each palette colour's smallest and largest squared distance to the cell, channel by
    // channel over all sixteen colours at once.
    static constexpr auto PLANES = [] {
        std::array<std::array<int, c64::COLOURS>, 3> planes{};
        for (int ch = 0; ch < 3; ++ch)
            for (int k = 0; k < c64::COLOURS; ++k)
                planes[ch][k] = RGB[k][ch];
        return planes;
    }();
    const int mask = (1 << CELL_AXIS_BITS) - 1;
    const int lo[3] = {(cell >> (2 * CELL_AXIS_BITS) & mask) << CELL_BITS,
                       (cell >> CELL_AXIS_BITS & mask) << CELL_BITS, (cell & mask) << CELL_BITS};
    std::array<int, c64::COLOURS> nearest{}, farthest{};
    for (int ch = 0; ch < 3; ++ch) {
        const int low = lo[ch], high = lo[ch] + (1 << CELL_BITS) - 1;
        for (int k = 0; k < c64::COLOURS; ++k) {
            const int c = PLANES[ch][k];
            const int inside = std::max(low - c, 0) + std::max(c - high, 0);
            const int outside = std::max(c - low, high - c);
            nearest[k] += inside * inside;
            farthest[k] += outside * outside;
        }
    }
    const int smallest_farthest = *std::min_element(farthest.begin(), farthest.end());
    CandidateSet candidates = 0;
    for (int k = 0; k < c64::COLOURS; ++k)
        if (nearest[k] <= smallest_farthest) candidates |= static_cast<CandidateSet>(1u << k);
    _cells[cell].store(candidates, std::memory_order_relaxed);
    return candidates;
}

}  // namespace tessel
