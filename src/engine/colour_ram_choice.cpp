// SPDX-License-Identifier: MIT

// The colour-RAM choice of an MC block, written once and built for two instruction sets.

#include "colour_ram_choice.h"

#include <algorithm>
#include <array>
#include <limits>

#include "cpu_features.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

float squared_distance(float r, float g, float b, const std::array<float, 3>& colour) {
    const float dr = r - colour[0];
    const float dg = g - colour[1];
    const float db = b - colour[2];
    return dr * dr + dg * dg + db * db;
}

// best_colour_ram_colour, inlined into each build.
[[gnu::always_inline]] inline int best_d800_of(const RgbBlock& block, std::span<const int> shared,
                                               const Palette& palette) {
    // Only the left pixel of each pair counts, from the source block.
    constexpr int LEFT_PIXELS = BLOCK_PIXELS / 2;
    std::array<float, LEFT_PIXELS> r, g, b;
    for (int p = 0; p < LEFT_PIXELS; ++p) {
        const auto& px = block[p / 4][(p % 4) * 2];
        r[p] = px[0];
        g[p] = px[1];
        b[p] = px[2];
    }
    std::array<float, LEFT_PIXELS> nearest_shared;
    nearest_shared.fill(std::numeric_limits<float>::infinity());
    for (int colour : shared) {
        const std::array<float, 3>& rgb = palette.rgb(colour);
        for (int p = 0; p < LEFT_PIXELS; ++p)
            nearest_shared[p] =
                std::min(nearest_shared[p], squared_distance(r[p], g[p], b[p], rgb));
    }

    // The pixels are whole numbers 0..255, so every squared distance is a whole number, and
    // so is every sum of 32 of them, below 2^24: the sums are exact in float32 and in any
    // order, and exactly the same as integers.
    int best = -1;
    int best_sum = 0;
    for (int candidate : Palette::D800_INDICES) {
        if (std::find(shared.begin(), shared.end(), candidate) != shared.end()) continue;
        const std::array<float, 3>& rgb = palette.rgb(candidate);
        int sum = 0;
        for (int p = 0; p < LEFT_PIXELS; ++p)
            sum += static_cast<int>(
                std::min(nearest_shared[p], squared_distance(r[p], g[p], b[p], rgb)));
        if (best < 0 || sum < best_sum) {  // ties go to the lowest index
            best = candidate;
            best_sum = sum;
        }
    }
    return best;
}

#if TESSEL_AVX2_LOOPS
TESSEL_TARGET_AVX2 int best_d800_avx2(const RgbBlock& block, std::span<const int> shared,
                                      const Palette& palette) {
    return best_d800_of(block, shared, palette);
}
#endif

}  // namespace

int best_colour_ram_colour(const RgbBlock& block, std::span<const int> shared,
                           const Palette& palette) {
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) return best_d800_avx2(block, shared, palette);
#endif
    return best_d800_of(block, shared, palette);
}

}  // namespace tessel
