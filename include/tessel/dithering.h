// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "tessel/blocks.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel {

// Quantises one 8x8 block to an ordered list of allowed colours of a palette. No state and
// no error crosses a block border. All arithmetic is float32 in the order written here, so
// the same block gives the same pixels on every platform.
class Dithering {
  public:
    // "Floyd-Steinberg" and "Atkinson" diffuse the error, "Diffuse" dithers by the Bayer
    // matrix; "None" and "Levenshtein" take every pixel's nearest allowed colour.
    static IndexBlock apply(const RgbBlock& block_rgb, const Palette& palette,
                            std::span<const int> allowed, DitherMethod method);

    // Several blocks at once, each with its own one to MAX_LANE_COLOURS allowed colours:
    // exactly what apply() gives for each. The blocks' float32 arithmetic runs side by
    // side in the lanes of vector registers, operation for operation as in apply(), so a
    // block diffusing its error pixel by pixel no longer waits on each step. Where the
    // compiler has no vector types, the blocks are quantised one after the other.
    static constexpr int LANES = 4;
    static constexpr int MAX_LANE_COLOURS = 4;
    static std::array<IndexBlock, LANES> apply_lanes(
        const std::array<const RgbBlock*, LANES>& blocks, const Palette& palette,
        const std::array<std::span<const int>, LANES>& allowed, DitherMethod method);

  private:
    // A share of a pixel's error for a later pixel: on the same row to the right, or below.
    struct Tap {
        int row;
        int col;
        float weight;
    };

    static constexpr float CHANNEL_MIN = 0.0f;
    static constexpr float CHANNEL_MAX = 255.0f;

    static constexpr std::array<Tap, 4> FLOYD_STEINBERG{{
        {0, 1, 0.4375f},
        {1, -1, 0.1875f},
        {1, 0, 0.3125f},
        {1, 1, 0.0625f},
    }};
    static constexpr std::array<Tap, 6> ATKINSON{{
        {0, 1, 0.125f},
        {0, 2, 0.125f},
        {1, -1, 0.125f},
        {1, 0, 0.125f},
        {1, 1, 0.125f},
        {2, 0, 0.125f},
    }};

    static constexpr std::array<std::array<float, BLOCK_SIZE>, BLOCK_SIZE> BAYER_MATRIX{{
        {0, 32, 8, 40, 2, 34, 10, 42},
        {48, 16, 56, 24, 50, 18, 58, 26},
        {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22},
        {3, 35, 11, 43, 1, 33, 9, 41},
        {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},
        {63, 31, 55, 23, 61, 29, 53, 21},
    }};
    static constexpr int BAYER_LEVELS = BLOCK_PIXELS;
    static constexpr float DIFFUSE_STRENGTH = 48.0f;

    // Per-pixel threshold, BAYER_MATRIX / 64 - 0.5, in -0.5 .. +0.484375.
    static constexpr std::array<std::array<float, BLOCK_SIZE>, BLOCK_SIZE> BAYER_OFFSET = [] {
        std::array<std::array<float, BLOCK_SIZE>, BLOCK_SIZE> offset{};
        for (int r = 0; r < BLOCK_SIZE; ++r)
            for (int c = 0; c < BLOCK_SIZE; ++c)
                offset[r][c] = BAYER_MATRIX[r][c] / static_cast<float>(BAYER_LEVELS) - 0.5f;
        return offset;
    }();

    struct Colours;      // the allowed colours' RGB rows, in allowed order
    struct Working;      // the float32 working copy of a block, one plane per channel
    struct LaneColours;  // the allowed colours of blocks side by side
    struct LaneWorking;  // the working copies of blocks side by side
    struct LaneSnap;     // each block's nearest allowed colour to one pixel

    // Nearest allowed colour of one clipped pixel: its position in the allowed list.
    static int _snap(const Colours& colours, float r, float g, float b);
    static IndexBlock _nearest_neighbour(const Working& block, const Colours& colours);
    template <std::size_t N>
    static IndexBlock _error_diffuse(Working block, const Colours& colours,
                                     const std::array<Tap, N>& kernel);
    static IndexBlock _diffuse(Working block, const Colours& colours);

    static LaneSnap _lanes_snap(const LaneColours& colours, const LaneWorking& block, int p);
    static std::array<IndexBlock, LANES> _lanes_nearest(const LaneWorking& block,
                                                        const LaneColours& colours);
    template <std::size_t N>
    static std::array<IndexBlock, LANES> _lanes_error_diffuse(LaneWorking block,
                                                              const LaneColours& colours,
                                                              const std::array<Tap, N>& kernel);
    static std::array<IndexBlock, LANES> _lanes_diffuse(LaneWorking block,
                                                        const LaneColours& colours);
};

}  // namespace tessel
