// Per-block processing: choosing a block's colours, quantising and encoding it.

#include <algorithm>
#include <limits>
#include <vector>

#include "tessel/converter.h"
#include "tessel/dithering.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

float squared_distance(float r, float g, float b, int colour) {
    const float dr = r - Palette::RGB[colour][0];
    const float dg = g - Palette::RGB[colour][1];
    const float db = b - Palette::RGB[colour][2];
    return dr * dr + dg * dg + db * db;
}

// Distances from every pixel of a block to every palette colour, computed once per block.
// Blocks hold whole numbers 0..255, so each distance, and any sum of up to 64 of them, is
// an exact whole number in float32: sums built from this table equal the quantiser's own.
class PaletteDistances {
  public:
    explicit PaletteDistances(const RgbBlock& block) {
        std::array<float, BLOCK_PIXELS> r, g, b;
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const auto& px = block[p / BLOCK_SIZE][p % BLOCK_SIZE];
            r[p] = px[0];
            g[p] = px[1];
            b[p] = px[2];
        }
        for (int k = 0; k < Palette::SIZE; ++k) {
            const float cr = Palette::RGB[k][0], cg = Palette::RGB[k][1], cb = Palette::RGB[k][2];
            for (int p = 0; p < BLOCK_PIXELS; ++p) {
                const float dr = r[p] - cr, dg = g[p] - cg, db = b[p] - cb;
                _d[k][p] = dr * dr + dg * dg + db * db;
            }
        }
    }

    // Every pixel's nearest palette colour, the lowest index winning ties.
    IndexBlock nearest_of_all() const {
        std::array<float, BLOCK_PIXELS> best_distance = _d[0];
        std::array<int, BLOCK_PIXELS> best{};
        for (int k = 1; k < Palette::SIZE; ++k) {
            const auto& distance = _d[k];
            for (int p = 0; p < BLOCK_PIXELS; ++p) {
                const float d = distance[p];
                const int nearer = -static_cast<int>(d < best_distance[p]);  // all ones or 0
                best_distance[p] = std::min(best_distance[p], d);
                best[p] = (best[p] & ~nearer) | (k & nearer);
            }
        }
        IndexBlock pixels{};
        for (int p = 0; p < BLOCK_PIXELS; ++p)
            pixels[p / BLOCK_SIZE][p % BLOCK_SIZE] = best[p];
        return pixels;
    }

    // The error of quantising the block to the two colours without dithering: every pixel
    // takes the nearer one, so it costs the smaller of its two distances. The distances are
    // whole numbers, so they are summed as integers, which vectorises.
    float pair_error(int first, int second) const {
        const auto& a = _d[first];
        const auto& b = _d[second];
        int error = 0;
        for (int p = 0; p < BLOCK_PIXELS; ++p)
            error += static_cast<int>(std::min(a[p], b[p]));
        return static_cast<float>(error);
    }

  private:
    std::array<std::array<float, BLOCK_PIXELS>, Palette::SIZE> _d;
};

// How often each colour occurs in a quantised block, and the order in which the colours
// are first met (pixels in row-major order).
class ColourCounts {
  public:
    explicit ColourCounts(const IndexBlock& pixels) {
        for (const auto& row : pixels)
            for (int colour : row)
                if (_count[colour]++ == 0) _order[_seen++] = colour;
    }

    // The most frequent colour other than excluded, the first met winning ties; (excluded
    // + 1) mod 16 when every pixel has the excluded colour.
    int most_frequent_except(int excluded) const {
        int best = -1;
        for (int i = 0; i < _seen; ++i) {
            const int colour = _order[i];
            if (colour != excluded && (best < 0 || _count[colour] > _count[best])) best = colour;
        }
        return best >= 0 ? best : (excluded + 1) % Palette::SIZE;
    }

  private:
    std::array<int, Palette::SIZE> _count{};
    std::array<int, Palette::SIZE> _order{};
    int _seen = 0;
};

template <std::size_t N>
std::vector<int> without_repeats(const std::array<int, N>& colours) {
    std::vector<int> unique;
    for (int colour : colours)
        if (std::find(unique.begin(), unique.end(), colour) == unique.end())
            unique.push_back(colour);
    return unique;
}

}  // namespace

std::pair<Pattern, ColourInfo> Converter::_process_hi(const RgbBlock& block, int bg_colour,
                                                      DitherMethod method) {
    const ColourCounts counts(Dithering::apply(block, Palette::INDICES, DitherMethod::None));
    const int fg = counts.most_frequent_except(bg_colour);
    const std::array<int, 2> allowed{bg_colour, fg};  // bg first, so bg wins ties
    const IndexBlock pixels = Dithering::apply(block, allowed, method);
    ColourInfo ci;
    ci.bg = bg_colour;
    ci.fg = fg;
    return {CharacterCodec::encode_hi(pixels, bg_colour, fg), ci};
}

std::pair<Pattern, ColourInfo> Converter::_process_ecm(const RgbBlock& block,
                                                       const EcmBackgrounds& backgrounds,
                                                       DitherMethod method) {
    const PaletteDistances distances(block);
    const ColourCounts counts(distances.nearest_of_all());
    int chosen = 0;
    int chosen_fg = 0;
    float chosen_error = 0;
    for (int s = 0; s < static_cast<int>(backgrounds.size()); ++s) {
        const int fg = counts.most_frequent_except(backgrounds[s]);
        const float error = distances.pair_error(backgrounds[s], fg);
        if (s == 0 || error < chosen_error) {  // equal errors keep the lower position
            chosen = s;
            chosen_fg = fg;
            chosen_error = error;
        }
    }
    const int chosen_bg = backgrounds[chosen];
    const std::array<int, 2> allowed{chosen_bg, chosen_fg};
    const IndexBlock pixels = Dithering::apply(block, allowed, method);
    ColourInfo ci;
    ci.bg = chosen_bg;
    ci.fg = chosen_fg;
    ci.bg_sel = chosen;
    return {CharacterCodec::encode_hi(pixels, chosen_bg, chosen_fg), ci};
}

std::pair<Pattern, ColourInfo> Converter::_process_mc(const RgbBlock& block, int bg_colour,
                                                      int mc0_colour, int mc1_colour,
                                                      DitherMethod method) {
    const std::vector<int> shared =
        without_repeats(std::array<int, 3>{bg_colour, mc0_colour, mc1_colour});
    const int d = _best_d800(block, shared);
    const std::vector<int> allowed =
        without_repeats(std::array<int, 4>{bg_colour, mc0_colour, mc1_colour, d});
    IndexBlock pixels = Dithering::apply(block, allowed, method);
    // Double-wide pixels: the left pixel of each pair shows for both.
    bool uses_d = false;
    for (auto& row : pixels) {
        for (int c = 0; c < BLOCK_SIZE; c += 2) {
            row[c + 1] = row[c];
            uses_d = uses_d || row[c] == d;
        }
    }
    ColourInfo ci;
    ci.bg = bg_colour;
    ci.mc0 = mc0_colour;
    ci.mc1 = mc1_colour;
    ci.d800 = uses_d ? d : 0;
    return {CharacterCodec::encode_mc(pixels, bg_colour, mc0_colour, mc1_colour, d), ci};
}

int Converter::_best_d800(const RgbBlock& block, std::span<const int> shared) {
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
    for (int colour : shared)
        for (int p = 0; p < LEFT_PIXELS; ++p)
            nearest_shared[p] =
                std::min(nearest_shared[p], squared_distance(r[p], g[p], b[p], colour));

    int best = -1;
    float best_sum = 0;
    for (int candidate : Palette::D800_INDICES) {
        if (std::find(shared.begin(), shared.end(), candidate) != shared.end()) continue;
        float sum = 0;
        for (int p = 0; p < LEFT_PIXELS; ++p)
            sum += std::min(nearest_shared[p], squared_distance(r[p], g[p], b[p], candidate));
        if (best < 0 || sum < best_sum) {  // ties go to the lowest index
            best = candidate;
            best_sum = sum;
        }
    }
    return best;
}

}  // namespace tessel
