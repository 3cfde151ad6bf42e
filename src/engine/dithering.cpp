// SPDX-License-Identifier: MIT

#include "tessel/dithering.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "tessel/palette.h"

#if defined(__GNUC__) || defined(__clang__)
// Maps blocks of RGB pixels to palette indices, giving each pixel one of its block's allowed
// colours. apply() handles one block and apply_lanes() handles LANES blocks at once; both split
// colours and pixels into channel arrays, then run a nearest-colour pass, error diffusion, or a
// positional offset followed by the nearest-colour pass. The lane versions repeat the arithmetic
// of the single-block ones, so a change to one belongs in the other too. They need GCC or Clang
// vector types and colour lists that fit; otherwise apply_lanes() calls apply() block by block.
#define TESSEL_VECTOR_LANES 1
#else
#define TESSEL_VECTOR_LANES 0
#endif

namespace tessel {

// The allowed colours as parallel arrays. The loops work with positions in this list, and index
// turns a position back into a palette index. Entries beyond c64::COLOURS are ignored.
struct Dithering::Colours {
    int count = 0;
    std::array<int, c64::COLOURS> index{};
    std::array<float, c64::COLOURS> r{}, g{}, b{};

    Colours(const Palette& palette, std::span<const int> allowed)
        : count(static_cast<int>(std::min<std::size_t>(allowed.size(), c64::COLOURS))) {
        for (int k = 0; k < count; ++k) {
            const auto& rgb = palette.rgb(allowed[k]);
            index[k] = allowed[k];
            r[k] = rgb[0];
            g[k] = rgb[1];
            b[k] = rgb[2];
        }
    }
};

// One plane per channel, pixels in raster order, so the per-pixel loops vectorise.
struct Dithering::Working {
    std::array<float, BLOCK_PIXELS> r, g, b;

    explicit Working(const RgbBlock& block) {
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const auto& px = block[p / BLOCK_SIZE][p % BLOCK_SIZE];
            r[p] = px[0];
            g[p] = px[1];
            b[p] = px[2];
        }
    }
};

IndexBlock Dithering::apply(const RgbBlock& block_rgb, const Palette& palette,
                            std::span<const int> allowed, DitherMethod method) {
    const Colours colours(palette, allowed);
    const Working working(block_rgb);
    switch (method) {
        case DitherMethod::FloydSteinberg:
            return _error_diffuse(working, colours, FLOYD_STEINBERG);
        case DitherMethod::Atkinson:
            return _error_diffuse(working, colours, ATKINSON);
        case DitherMethod::Diffuse:
            return _diffuse(working, colours);
        // Both leave the switch for the plain nearest-colour pass below.
        case DitherMethod::None:
        case DitherMethod::Levenshtein:
            break;
    }
    return _nearest_neighbour(working, colours);
}

// Returns a position in colours rather than a palette index, because error diffusion needs the
// chosen colour's channels as well. With no colours it returns 0, whose index entry is 0 as well.
inline int Dithering::_snap(const Colours& colours, float r, float g, float b) {
    // Diffused error can push a value out of range. Only these local copies are clipped; the
    // caller's working value keeps its overshoot.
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
        // The first colour is taken whatever its distance, so the starting 0 is never compared.
        // Strictly less keeps the earlier of equals: distances 9, 4, 4 choose position 1.
        if (k == 0 || distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

IndexBlock Dithering::_nearest_neighbour(const Working& block, const Colours& colours) {
    std::array<float, BLOCK_PIXELS> r, g, b, best_distance;
    // Starts at 0, so a block without allowed colours comes out as index 0 throughout.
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
            // The first colour always wins, which fills best_distance; the array holds no values
            // before that pass.
            const bool nearer = k == 0 || distance < best_distance[p];
            // Distance and position are stored for every pixel, chosen without a branch, which
            // keeps the loop easy to vectorise.
            best_distance[p] = nearer ? distance : best_distance[p];
            best[p] = nearer ? k : best[p];
        }
    }
    IndexBlock result{};
    for (int p = 0; p < BLOCK_PIXELS; ++p)
        result[p / BLOCK_SIZE][p % BLOCK_SIZE] = colours.index[best[p]];
    return result;
}

// Takes the block by value, as the spread error is added to its own copy. Pixels must be settled
// in raster order, because each choice depends on the error received from earlier ones. For
// example, with black at 0 and white at 255, a grey of 100 becomes black with an error of 100, and
// a tap of weight 7/16 adds 43.75 to its target.
template <std::size_t N>
IndexBlock Dithering::_error_diffuse(Working block, const Colours& colours,
                                     const std::array<Tap, N>& kernel) {
    IndexBlock result{};
    for (int row = 0; row < BLOCK_SIZE; ++row) {
        for (int col = 0; col < BLOCK_SIZE; ++col) {
            const int p = row * BLOCK_SIZE + col;
            const int k = _snap(colours, block.r[p], block.g[p], block.b[p]);
            result[row][col] = colours.index[k];
            // The error of the unclipped working value, so an overshoot passes on in full.
            const float er = block.r[p] - colours.r[k];
            const float eg = block.g[p] - colours.g[k];
            const float eb = block.b[p] - colours.b[k];
            for (const Tap& tap : kernel) {
                const int tr = row + tap.row;
                const int tc = col + tap.col;
                // A share past the block's right, left or bottom edge is lost (no tap points
                // above its pixel).
                if (tr >= BLOCK_SIZE || tc < 0 || tc >= BLOCK_SIZE) continue;
                const int t = tr * BLOCK_SIZE + tc;
                block.r[t] = block.r[t] + er * tap.weight;
                block.g[t] = block.g[t] + eg * tap.weight;
                block.b[t] = block.b[t] + eb * tap.weight;
            }
        }
    }
    return result;
}

// Ordered dithering: each pixel is shifted by an amount that depends only on its place in the
// block, then snapped. No error moves between pixels. All three channels get the same offset, so
// it shifts brightness and not one channel against another. The nearest-colour pass clips values
// that the offset pushes out of range.
IndexBlock Dithering::_diffuse(Working block, const Colours& colours) {
    for (int p = 0; p < BLOCK_PIXELS; ++p) {
        const float offset = BAYER_OFFSET[p / BLOCK_SIZE][p % BLOCK_SIZE] * DIFFUSE_STRENGTH;
        block.r[p] = block.r[p] + offset;
        block.g[p] = block.g[p] + offset;
        block.b[p] = block.b[p] + offset;
    }
    return _nearest_neighbour(block, colours);
}

// ---- Several blocks side by side ----

#if TESSEL_VECTOR_LANES

namespace {

// One float32 per block; arithmetic on them is lane by lane, exactly as on single floats.
using Lanes = float __attribute__((vector_size(Dithering::LANES * sizeof(float))));
using LaneBits = std::int32_t __attribute__((vector_size(Dithering::LANES * sizeof(float))));

// Picks per lane without a branch. A vector comparison gives all one bits where true and all zero
// bits where false, so the masks keep one operand whole and blank the other. The bit casts
// reinterpret the floats' bits without converting their values, so the chosen float comes through
// exactly.
Lanes select(LaneBits take_first, Lanes first, Lanes second) {
    return std::bit_cast<Lanes>((take_first & std::bit_cast<LaneBits>(first)) |
                                (~take_first & std::bit_cast<LaneBits>(second)));
}

// The same choice for whole numbers, used to carry palette indices along with the float channels.
LaneBits select(LaneBits take_first, LaneBits first, LaneBits second) {
    return (take_first & first) | (~take_first & second);
}

Lanes broadcast(float value) {
    // Adding a scalar to a vector applies it to each lane, here on top of zeros.
    return Lanes{} + value;
}

// std::clamp, lane by lane.
Lanes clamp(Lanes value, float low, float high) {
    // Comparisons yield the masks that select() expects. A value below low takes low; otherwise
    // the inner choice caps it at high.
    return select(value < low, broadcast(low), select(high < value, broadcast(high), value));
}

}  // namespace

// Slot k holds the k-th colour of every lane side by side, so one vector step compares all blocks
// with their own k-th colour. The lists must hold between one and MAX_LANE_COLOURS entries, which
// apply_lanes() checks before building this.
struct Dithering::LaneColours {
    int count = 1;  // the most colours a lane has; a lane with fewer repeats its first colour,
                    // which is never strictly nearer than that first colour itself
    std::array<Lanes, MAX_LANE_COLOURS> r{}, g{}, b{};
    std::array<LaneBits, MAX_LANE_COLOURS> index{};

    LaneColours(const Palette& palette, const std::array<std::span<const int>, LANES>& allowed) {
        for (int lane = 0; lane < LANES; ++lane)
            count = std::max(count, static_cast<int>(allowed[lane].size()));
        for (int lane = 0; lane < LANES; ++lane) {
            for (int k = 0; k < count; ++k) {
                // Pads short lists with their first colour. If one lane has three colours and
                // another has one, count is 3 and the second lane's slots 1 and 2 repeat its slot
                // 0.
                const std::size_t own = k < static_cast<int>(allowed[lane].size()) ? k : 0;
                const int colour = allowed[lane][own];
                const auto& rgb = palette.rgb(colour);
                r[k][lane] = rgb[0];
                g[k][lane] = rgb[1];
                b[k][lane] = rgb[2];
                index[k][lane] = colour;
            }
        }
    }
};

// Pixels regrouped across blocks: element p holds pixel p of every block, one per lane. All blocks
// therefore advance through the same pixel position together.
struct Dithering::LaneWorking {
    std::array<Lanes, BLOCK_PIXELS> r, g, b;

    explicit LaneWorking(const std::array<const RgbBlock*, LANES>& blocks) {
        for (int p = 0; p < BLOCK_PIXELS; ++p)
            for (int lane = 0; lane < LANES; ++lane) {
                const auto& px = (*blocks[lane])[p / BLOCK_SIZE][p % BLOCK_SIZE];
                r[p][lane] = px[0];
                g[p][lane] = px[1];
                b[p][lane] = px[2];
            }
    }
};

// The float32 steps of _snap, lane by lane: clip, then each colour's squared distance, a
// later colour taking over only when strictly nearer.
struct Dithering::LaneSnap {
    LaneBits index;
    Lanes r, g, b;  // the chosen colour's channels
};

// Returns the chosen channels along with the index, because each lane may choose a different
// position and no single k could look them up afterwards.
inline Dithering::LaneSnap Dithering::_lanes_snap(const LaneColours& colours,
                                                  const LaneWorking& block, int p) {
    const Lanes r = clamp(block.r[p], CHANNEL_MIN, CHANNEL_MAX);
    const Lanes g = clamp(block.g[p], CHANNEL_MIN, CHANNEL_MAX);
    const Lanes b = clamp(block.b[p], CHANNEL_MIN, CHANNEL_MAX);
    // Starting from slot 0 replaces the first-colour case of the single-block loop, so at least
    // one colour is required.
    LaneSnap best{colours.index[0], colours.r[0], colours.g[0], colours.b[0]};
    Lanes dr = r - colours.r[0];
    Lanes dg = g - colours.g[0];
    Lanes db = b - colours.b[0];
    Lanes best_distance = dr * dr + dg * dg + db * db;
    for (int k = 1; k < colours.count; ++k) {
        dr = r - colours.r[k];
        dg = g - colours.g[k];
        db = b - colours.b[k];
        const Lanes distance = dr * dr + dg * dg + db * db;
        // The mask is taken before best_distance changes, and the same mask updates the distance,
        // index and channels, so they go on describing one colour in each lane.
        const LaneBits nearer = distance < best_distance;
        best_distance = select(nearer, distance, best_distance);
        best.index = select(nearer, colours.index[k], best.index);
        best.r = select(nearer, colours.r[k], best.r);
        best.g = select(nearer, colours.g[k], best.g);
        best.b = select(nearer, colours.b[k], best.b);
    }
    return best;
}

namespace {

// Spreads one vector of indices over the blocks: lane n goes to the same pixel of result n.
void store(std::array<IndexBlock, Dithering::LANES>& result, int p, LaneBits index) {
    for (int lane = 0; lane < Dithering::LANES; ++lane)
        result[lane][p / BLOCK_SIZE][p % BLOCK_SIZE] = index[lane];
}

}  // namespace

#endif

// Result n belongs to blocks[n] with its own list allowed[n]; palette and method are shared by all
// lanes.
std::array<IndexBlock, Dithering::LANES> Dithering::apply_lanes(
    const std::array<const RgbBlock*, LANES>& blocks, const Palette& palette,
    const std::array<std::span<const int>, LANES>& allowed, DitherMethod method) {
#if TESSEL_VECTOR_LANES
    // LaneColours reads the first entry of every list and has room for MAX_LANE_COLOURS. One list
    // that is empty or too long sends all the blocks to the single-block path.
    bool fits = true;
    for (std::span<const int> colours : allowed)
        fits = fits && !colours.empty() && colours.size() <= MAX_LANE_COLOURS;
    if (fits) {
        const LaneColours colours(palette, allowed);
        const LaneWorking working(blocks);
        switch (method) {
            case DitherMethod::FloydSteinberg:
                return _lanes_error_diffuse(working, colours, FLOYD_STEINBERG);
            case DitherMethod::Atkinson:
                return _lanes_error_diffuse(working, colours, ATKINSON);
            case DitherMethod::Diffuse:
                return _lanes_diffuse(working, colours);
            case DitherMethod::None:
            case DitherMethod::Levenshtein:
                break;
        }
        return _lanes_nearest(working, colours);
    }
#endif
    // Reached when a list does not fit or the vector types are not built in. apply() also accepts
    // empty and longer lists.
    std::array<IndexBlock, LANES> result;
    for (int lane = 0; lane < LANES; ++lane)
        result[lane] = apply(*blocks[lane], palette, allowed[lane], method);
    return result;
}

#if TESSEL_VECTOR_LANES

std::array<IndexBlock, Dithering::LANES> Dithering::_lanes_nearest(const LaneWorking& block,
                                                                   const LaneColours& colours) {
    // Left uninitialised, as the loop visits every pixel and store() writes it in every lane.
    std::array<IndexBlock, LANES> result;
    for (int p = 0; p < BLOCK_PIXELS; ++p)
        store(result, p, _lanes_snap(colours, block, p).index);
    return result;
}

// The same raster walk as the single-block version, on its own copy of the pixels. Position and
// taps are common to all lanes, so the edge test stays an ordinary branch; only the chosen colours
// and errors differ by lane.
template <std::size_t N>
std::array<IndexBlock, Dithering::LANES> Dithering::_lanes_error_diffuse(
    LaneWorking block, const LaneColours& colours, const std::array<Tap, N>& kernel) {
    std::array<IndexBlock, LANES> result;
    for (int row = 0; row < BLOCK_SIZE; ++row) {
        for (int col = 0; col < BLOCK_SIZE; ++col) {
            const int p = row * BLOCK_SIZE + col;
            const LaneSnap chosen = _lanes_snap(colours, block, p);
            store(result, p, chosen.index);
            // Taken from the working value before clipping, as in the single-block version, so
            // both spread the same error.
            const Lanes er = block.r[p] - chosen.r;
            const Lanes eg = block.g[p] - chosen.g;
            const Lanes eb = block.b[p] - chosen.b;
            for (const Tap& tap : kernel) {
                const int tr = row + tap.row;
                const int tc = col + tap.col;
                if (tr >= BLOCK_SIZE || tc < 0 || tc >= BLOCK_SIZE) continue;
                const int t = tr * BLOCK_SIZE + tc;
                block.r[t] = block.r[t] + er * tap.weight;
                block.g[t] = block.g[t] + eg * tap.weight;
                block.b[t] = block.b[t] + eb * tap.weight;
            }
        }
    }
    return result;
}

std::array<IndexBlock, Dithering::LANES> Dithering::_lanes_diffuse(LaneWorking block,
                                                                   const LaneColours& colours) {
    for (int p = 0; p < BLOCK_PIXELS; ++p) {
        // The offset depends only on the pixel's position, so a single float serves every lane.
        const float offset = BAYER_OFFSET[p / BLOCK_SIZE][p % BLOCK_SIZE] * DIFFUSE_STRENGTH;
        block.r[p] = block.r[p] + offset;
        block.g[p] = block.g[p] + offset;
        block.b[p] = block.b[p] + offset;
    }
    return _lanes_nearest(block, colours);
}

#endif

}  // namespace tessel
