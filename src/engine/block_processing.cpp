// SPDX-License-Identifier: MIT

// Per-block processing: choosing a block's colours, quantising and encoding it.

#include "block_processing.h"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "colour_ram_choice.h"
#include "nearest_colour.h"
#include "tessel/dithering.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

// Distances from every pixel of a block to palette colours, each colour's worked out when
// first asked for. Blocks hold whole numbers 0..255, so the distances, and their sums over
// a block, are whole numbers: as integers they are exactly the quantiser's float32 values.
class PaletteDistances {
  public:
    PaletteDistances(const RgbBlock& block, const Palette& palette) : _palette(palette) {
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const auto& px = block[p / BLOCK_SIZE][p % BLOCK_SIZE];
            _r[p] = static_cast<int>(px[0]);
            _g[p] = static_cast<int>(px[1]);
            _b[p] = static_cast<int>(px[2]);
        }
    }

    // The error of quantising the block to the two colours without dithering: every pixel
    // takes the nearer one, so it costs the smaller of its two distances.
    int pair_error(int first, int second) {
        const auto& a = _distances(first);
        const auto& b = _distances(second);
        int error = 0;
        for (int p = 0; p < BLOCK_PIXELS; ++p)
            error += std::min(a[p], b[p]);
        return error;
    }

  private:
    using Plane = std::array<int, BLOCK_PIXELS>;

    const Plane& _distances(int colour) {
        Plane& d = _d[colour];
        if (!(_known >> colour & 1)) {
            const Rgb8& c = _palette.rgb8(colour);
            const int cr = c[0], cg = c[1], cb = c[2];
            for (int p = 0; p < BLOCK_PIXELS; ++p) {
                const int dr = _r[p] - cr, dg = _g[p] - cg, db = _b[p] - cb;
                d[p] = dr * dr + dg * dg + db * db;
            }
            _known |= 1u << colour;
        }
        return d;
    }

    const Palette& _palette;
    Plane _r, _g, _b;
    std::array<Plane, c64::COLOURS> _d;
    unsigned _known = 0;  // bit k: _d[k] is worked out
};

// Every pixel's nearest palette colour, the lowest index winning ties (the pixels are whole
// numbers 0..255).
IndexBlock nearest_of_all(const RgbBlock& block, const NearestColour& palette_table) {
    std::array<std::uint8_t, BLOCK_PIXELS * 3> rgb;
    for (int p = 0; p < BLOCK_PIXELS; ++p)
        for (int ch = 0; ch < 3; ++ch)
            rgb[p * 3 + ch] = static_cast<std::uint8_t>(block[p / BLOCK_SIZE][p % BLOCK_SIZE][ch]);
    std::array<std::uint8_t, BLOCK_PIXELS> nearest;
    palette_table.of_pixels(rgb, nearest);
    IndexBlock pixels;
    for (int p = 0; p < BLOCK_PIXELS; ++p)
        pixels[p / BLOCK_SIZE][p % BLOCK_SIZE] = nearest[p];
    return pixels;
}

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
        return best >= 0 ? best : (excluded + 1) % c64::COLOURS;
    }

  private:
    std::array<int, c64::COLOURS> _count{};
    std::array<int, c64::COLOURS> _order{};
    int _seen = 0;
};

// A few colours in their order, repeats removed (the first occurrence kept).
class UniqueColours {
  public:
    UniqueColours() = default;
    explicit UniqueColours(std::initializer_list<int> colours) {
        for (int colour : colours)
            if (std::find(_colours.begin(), _colours.begin() + _size, colour) ==
                _colours.begin() + _size)
                _colours[_size++] = colour;
    }
    operator std::span<const int>() const { return {_colours.data(), _size}; }

  private:
    std::array<int, 4> _colours{};
    std::size_t _size = 0;
};

// A block's colours, chosen before it is quantised.
struct ChosenColours {
    UniqueColours allowed;  // the colours the quantiser may use, in order
    ColourInfo ci;          // MC: d800 holds the colour offered, used or not
};

// nearest: every pixel's nearest palette colour.
ChosenColours choose_hi(const IndexBlock& nearest, int bg_colour) {
    const ColourCounts counts(nearest);
    const int fg = counts.most_frequent_except(bg_colour);
    ChosenColours chosen{UniqueColours{bg_colour, fg}, {}};  // bg first, so bg wins ties
    chosen.ci.bg = bg_colour;
    chosen.ci.fg = fg;
    return chosen;
}

ChosenColours choose_ecm(const RgbBlock& block, const IndexBlock& nearest,
                         const EcmBackgrounds& backgrounds, const Palette& palette) {
    PaletteDistances distances(block, palette);
    const ColourCounts counts(nearest);
    int chosen = 0;
    int chosen_fg = 0;
    int chosen_error = 0;
    for (int s = 0; s < static_cast<int>(backgrounds.size()); ++s) {
        const int fg = counts.most_frequent_except(backgrounds[s]);
        const int error = distances.pair_error(backgrounds[s], fg);
        if (s == 0 || error < chosen_error) {  // equal errors keep the lower position
            chosen = s;
            chosen_fg = fg;
            chosen_error = error;
        }
    }
    const int chosen_bg = backgrounds[chosen];
    ChosenColours result{UniqueColours{chosen_bg, chosen_fg}, {}};
    result.ci.bg = chosen_bg;
    result.ci.fg = chosen_fg;
    result.ci.bg_sel = chosen;
    return result;
}

ChosenColours choose_mc(const RgbBlock& block, int bg_colour, int mc0_colour, int mc1_colour,
                        const Palette& palette) {
    const UniqueColours shared{bg_colour, mc0_colour, mc1_colour};
    const int d = best_colour_ram_colour(block, shared, palette);
    ChosenColours chosen{UniqueColours{bg_colour, mc0_colour, mc1_colour, d}, {}};
    chosen.ci.bg = bg_colour;
    chosen.ci.mc0 = mc0_colour;
    chosen.ci.mc1 = mc1_colour;
    chosen.ci.d800 = d;
    return chosen;
}

// HI and ECM: the quantised block as a character in its two colours.
std::pair<Pattern, ColourInfo> encode_two_colours(const ChosenColours& chosen,
                                                  const IndexBlock& pixels) {
    return {CharacterCodec::encode_hi(pixels, chosen.ci.bg, chosen.ci.fg), chosen.ci};
}

// MC: double-wide pixels, the left pixel of each pair showing for both.
std::pair<Pattern, ColourInfo> encode_multicolour(const ChosenColours& chosen,
                                                  const IndexBlock& pixels) {
    const ColourInfo& offered = chosen.ci;
    const Pattern pattern =
        CharacterCodec::encode_mc(pixels, offered.bg, offered.mc0, offered.mc1, offered.d800);
    ColourInfo ci = offered;
    ci.d800 = recorded_d800(pattern, offered.d800);
    return {pattern, ci};
}

}  // namespace

void process_block_group(const ConversionResult& r, const NearestColour& palette_table,
                         std::span<const RgbBlock> blocks, std::span<const IndexBlock> nearest,
                         std::span<std::pair<Pattern, ColourInfo>> processed) {
    constexpr int LANES = Dithering::LANES;
    const int count = static_cast<int>(std::min<std::size_t>(blocks.size(), LANES));
    std::array<ChosenColours, LANES> chosen;
    for (int lane = 0; lane < count; ++lane) {
        const RgbBlock& block = blocks[lane];
        switch (r.mode) {
            case ScreenMode::HI:
                chosen[lane] = choose_hi(
                    nearest.empty() ? nearest_of_all(block, palette_table) : nearest[lane], r.bg);
                break;
            case ScreenMode::ECM:
                chosen[lane] = choose_ecm(
                    block, nearest.empty() ? nearest_of_all(block, palette_table) : nearest[lane],
                    r.ecm_bgs, r.palette);
                break;
            case ScreenMode::MC:
                chosen[lane] = choose_mc(block, r.bg, r.mc0, r.mc1, r.palette);
                break;
        }
    }
    // Lanes without a block of their own repeat the first; their pixels are not used.
    std::array<const RgbBlock*, LANES> lane_blocks;
    std::array<std::span<const int>, LANES> allowed;
    for (int lane = 0; lane < LANES; ++lane) {
        const int own = lane < count ? lane : 0;
        lane_blocks[lane] = &blocks[own];
        allowed[lane] = chosen[own].allowed;
    }
    const std::array<IndexBlock, LANES> pixels =
        Dithering::apply_lanes(lane_blocks, r.palette, allowed, r.dither);
    for (int lane = 0; lane < count; ++lane)
        processed[lane] = r.mode == ScreenMode::MC ? encode_multicolour(chosen[lane], pixels[lane])
                                                   : encode_two_colours(chosen[lane], pixels[lane]);
}

}  // namespace tessel
