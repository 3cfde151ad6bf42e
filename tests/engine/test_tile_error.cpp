// SPDX-License-Identifier: MIT

// The tile budget's error between two drawings of a block is the squared palette distance
// summed over the pixels the C64 shows, in every mode.

#include <gtest/gtest.h>

#include <random>

#include "engine/character_sheet.h"
#include "engine/cpu_features.h"
#include "engine/substitute_search.h"
#include "engine/tile_cutting.h"
#include "tessel/palette.h"

namespace {

using namespace tessel;

// The reference result: both blocks are decoded to palette indices and the distances are looked up
// pixel by pixel. It avoids the drawn-block functions under test, so a mistake in those cannot
// cancel itself out here.
int pixel_error(ScreenMode mode, const Pattern& a, const ColourInfo& ca, const Pattern& b,
                const ColourInfo& cb, const ColourDistances& distance) {
    const IndexBlock da = decode_character(mode, a, ca), db = decode_character(mode, b, cb);
    int error = 0;
    for (int y = 0; y < BLOCK_SIZE; ++y)
        for (int x = 0; x < BLOCK_SIZE; ++x)
            error +=
                distance[static_cast<std::size_t>(da[y][x])][static_cast<std::size_t>(db[y][x])];
    return error;
}

TEST(TileError, IsTheSumOverThePixelsShownInEveryMode) {
    const ColourDistances distance = colour_distances(Palette());
    // The fixed seed repeats the same blocks on each run, so the mode and k in a failure message
    // are enough to find the case again.
    std::mt19937 random(7);
    const auto colour = [&] { return static_cast<int>(random() % 16); };
    for (const ScreenMode mode : SCREEN_MODES)
        for (int k = 0; k < 200; ++k) {
            Pattern a, b;
            for (int r = 0; r < BLOCK_SIZE; ++r) {
                a[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(random());
                // In every third case b is an empty pattern, which random bytes would hardly ever
                // produce.
                b[static_cast<std::size_t>(r)] =
                    static_cast<std::uint8_t>(k % 3 == 0 ? 0 : random());
            }
            ColourInfo ca{colour(), colour(), colour(), colour(), static_cast<int>(random() % 8),
                          0};
            ColourInfo cb = ca;  // the shared colours stay; the block's own differ
            cb.fg = colour();
            cb.d800 = static_cast<int>(random() % 8);
            // In ECM a block may use a different background from its neighbour, so bg has to
            // differ here as well.
            if (mode == ScreenMode::ECM) cb.bg = colour();
            const int expected = pixel_error(mode, a, ca, b, cb, distance);
            const DrawnBlock own = drawn_block(mode, a, ca), other = drawn_block(mode, b, cb);
            EXPECT_EQ(drawn_error(own, other, distance), expected)
                << screen_mode_name(mode) << " " << k;
            // With the CPU's bit count and without.
            for (const bool baseline : {false, true}) {
                cpu::use_baseline_only(baseline);
                // A sum of squared distances cannot be negative, so -1 exposes a result that was
                // never written.
                std::int64_t error = -1;
                drawn_errors(own, std::span(&other, 1), distance, std::span(&error, 1));
                EXPECT_EQ(error, expected) << screen_mode_name(mode) << " " << k << baseline;
            }
            // The loop ends with the baseline forced; this restores normal CPU detection for the
            // following cases and tests.
            cpu::use_baseline_only(false);
        }
}

}  // namespace
