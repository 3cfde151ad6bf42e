/*
 * Reduces a block of RGB pixels to palette indices chosen from a list of allowed colours. apply
 * unpacks the list and the pixels into flat per-channel arrays and picks a routine by method.
 * Error diffusion settles one pixel at a time and passes its error on, while the ordered variant
 * shifts every pixel by a position-dependent offset and then shares the plain nearest-colour
 * search. Inside the searches a colour is a position in the allowed list, translated to a palette
 * index only when the result is written. Blocks are independent: no error crosses from one to the
 * next.
 */
#include "tessel/dithering.h"

#include <algorithm>

#include "tessel/palette.h"

namespace tessel {

// Parallel arrays: entry k of index, r, g and b describes the k-th allowed colour, and only the
// first count entries are valid. The caller's order is kept because it decides ties. An empty list
// leaves count at 0 and index[0] at 0, so every pixel comes out as palette index 0.
struct Dithering::Colours {
    int count = 0;
    std::array<int, Palette::SIZE> index{};
    std::array<float, Palette::SIZE> r{}, g{}, b{};

    // Entries beyond the palette's size are dropped so the fixed arrays can't overflow. Each
    // remaining one indexes Palette::RGB unchecked and must be a valid palette index.
    explicit Colours(std::span<const int> allowed)
        : count(static_cast<int>(std::min<std::size_t>(allowed.size(), Palette::SIZE))) {
        for (int k = 0; k < count; ++k) {
            index[k] = allowed[k];
            r[k] = Palette::RGB[allowed[k]][0];
            g[k] = Palette::RGB[allowed[k]][1];
            b[k] = Palette::RGB[allowed[k]][2];
        }
    }
};

// One plane per channel, pixels in raster order, so the per-pixel loops vectorise.
struct Dithering::Working {
    std::array<float, BLOCK_PIXELS> r, g, b;

    explicit Working(const RgbBlock& block) {
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const auto& px = block[p / BLOCK][p % BLOCK];
            r[p] = px[0];
            g[p] = px[1];
            b[p] = px[2];
        }
    }
};

IndexBlock Dithering::apply(const RgbBlock& block_rgb, std::span<const int> allowed,
                            DitherMethod method) {
    const Colours colours(allowed);
    const Working working(block_rgb);
    switch (method) {
        case DitherMethod::FloydSteinberg:
            return _error_diffuse(working, colours, FLOYD_STEINBERG);
        case DitherMethod::Atkinson:
            return _error_diffuse(working, colours, ATKINSON);
        case DitherMethod::Diffuse:
            return _diffuse(working, colours);
        // Neither of these alters the pixels here, so they share the plain nearest-colour search
        // after the switch.
        case DitherMethod::None:
        case DitherMethod::Levenshtein:
            break;
    }
    return _nearest_neighbour(working, colours);
}

// Returns a position in colours, not a palette index. Clipping affects only these by-value copies,
// so the caller still has the unclipped values for its error. On equal distances the earlier
// colour stays.
inline int Dithering::_snap(const Colours& colours, float r, float g, float b) {
    r = std::clamp(r, CHANNEL_MIN, CHANNEL_MAX);
    g = std::clamp(g, CHANNEL_MIN, CHANNEL_MAX);
    b = std::clamp(b, CHANNEL_MIN, CHANNEL_MAX);
    int best = 0;
    float best_distance = 0;
    for (int k = 0; k < colours.count; ++k) {
        const float dr = r - colours.r[k];
        const float dg = g - colours.g[k];
        const float db = b - colours.b[k];
        const float distance = dr * dr + dg * dg + db * db;
        if (k == 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

IndexBlock Dithering::_nearest_neighbour(const Working& block, const Colours& colours) {
    std::array<float, BLOCK_PIXELS> r, g, b, best_distance;
    std::array<int, BLOCK_PIXELS> best{};
    for (int p = 0; p < BLOCK_PIXELS; ++p) {
        r[p] = std::clamp(block.r[p], CHANNEL_MIN, CHANNEL_MAX);
        g[p] = std::clamp(block.g[p], CHANNEL_MIN, CHANNEL_MAX);
        b[p] = std::clamp(block.b[p], CHANNEL_MIN, CHANNEL_MAX);
    }
    // Colours outer, pixels inner: each pass is one vectorised sweep over the block. A later
    // colour takes a pixel only when strictly nearer, so the first listed wins ties.
    for (int k = 0; k < colours.count; ++k) {
        const float cr = colours.r[k], cg = colours.g[k], cb = colours.b[k];
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const float dr = r[p] - cr;
            const float dg = g[p] - cg;
            const float db = b[p] - cb;
            const float distance = dr * dr + dg * dg + db * db;
            // The first colour is taken unconditionally, which fills best_distance before any
            // comparison reads it.
            const bool nearer = k == 0 || distance < best_distance[p];
            best_distance[p] = nearer ? distance : best_distance[p];
            best[p] = nearer ? k : best[p];
        }
    }
    IndexBlock result{};
    for (int p = 0; p < BLOCK_PIXELS; ++p)
        result[p / BLOCK][p % BLOCK] = colours.index[best[p]];
    return result;
}

// block is taken by value because the loop adds errors to pixels still to come, while apply's copy
// is const. Raster order matters: a share reaching a pixel that is already settled would have no
// effect on the result.
template <std::size_t N>
IndexBlock Dithering::_error_diffuse(Working block, const Colours& colours,
                                     const std::array<Tap, N>& kernel) {
    IndexBlock result{};
    for (int row = 0; row < BLOCK; ++row) {
        for (int col = 0; col < BLOCK; ++col) {
            const int p = row * BLOCK + col;
            const int k = _snap(colours, block.r[p], block.g[p], block.b[p]);
            result[row][col] = colours.index[k];
            // The error of the unclipped working value, so an overshoot passes on in full.
            const float er = block.r[p] - colours.r[k];
            const float eg = block.g[p] - colours.g[k];
            const float eb = block.b[p] - colours.b[k];
            // Each tap moves a weighted part of the error to a neighbour: a red error of 16 with a
            // weight of 7/16 adds 7 to that pixel's red.
            for (const Tap& tap : kernel) {
                const int tr = row + tap.row;
                const int tc = col + tap.col;
                // The column test also prevents wrapping: one step right of the last column would
                // otherwise give the index of the next row's first pixel.
                if (tr < 0 || tr >= BLOCK || tc < 0 || tc >= BLOCK) continue;  // share lost
                const int t = tr * BLOCK + tc;
                block.r[t] = block.r[t] + er * tap.weight;
                block.g[t] = block.g[t] + eg * tap.weight;
                block.b[t] = block.b[t] + eb * tap.weight;
            }
        }
    }
    return result;
}

IndexBlock Dithering::_diffuse(Working block, const Colours& colours) {
    for (int p = 0; p < BLOCK_PIXELS; ++p) {
        // The offset depends only on the pixel's position and is the same for all three channels,
        // so it shifts brightness. A flat area lying between two allowed colours can thus split
        // into a pattern of both.
        const float offset = BAYER_OFFSET[p / BLOCK][p % BLOCK] * DIFFUSE_STRENGTH;
        block.r[p] = block.r[p] + offset;
        block.g[p] = block.g[p] + offset;
        block.b[p] = block.b[p] + offset;
    }
    // Values pushed out of range by the offset are clipped there, before distances are measured.
    return _nearest_neighbour(block, colours);
}

}  // namespace tessel
