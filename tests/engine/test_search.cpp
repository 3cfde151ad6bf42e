// SPDX-License-Identifier: MIT

// The fast paths of the conversion give exactly what the plain computation gives: the
// substitute search against comparing every candidate in full, the per-block colour choice
// against quantising every candidate colour set, the nearest-colour lookup against
// comparing all sixteen colours, and the colour guessers against their step-by-step
// description.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "engine/block_processing.h"
#include "engine/colour_ram_choice.h"
#include "engine/cpu_features.h"
#include "engine/nearest_colour.h"
#include "engine/png.h"
#include "engine/substitute_search.h"
#include "tessel/converter.h"
#include "tessel/dithering.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"

namespace tessel {
namespace {

// The palettes the fast paths are checked in: the default, another named one, and one of
// repeated and extreme colours, where equal colours tie and the lower index must win.
const std::vector<Palette>& palettes() {
    // Built on the first call and kept until the program ends, so callers may hold references to
    // single palettes. Tests that index the list rely on its order staying fixed.
    static const std::vector<Palette> all{
        Palette(),
        *named_palette("colodore"),
        Palette({{{0, 0, 0},
                  {255, 255, 255},
                  {255, 0, 0},
                  {255, 255, 255},
                  {0, 255, 0},
                  {0, 0, 0},
                  {0, 0, 255},
                  {128, 128, 128},
                  {128, 128, 128},
                  {1, 2, 3},
                  {254, 253, 252},
                  {0, 255, 255},
                  {255, 0, 255},
                  {255, 255, 0},
                  {127, 127, 129},
                  {128, 128, 128}}},
                "repeats"),
    };
    return all;
}

// ---- The plain computations, as the conversion describes them ----

IndexBlock decode(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci) {
    // ECM takes the two-colour branch together with HI, so for ECM ci.bg must already be the
    // background chosen for the block; bg_sel is not looked at here.
    return mode == ScreenMode::MC
               ? CharacterCodec::decode_mc(pattern, ci.bg, ci.mc0, ci.mc1, ci.d800)
               : CharacterCodec::decode_hi(pattern, ci.bg, ci.fg);
}

// The reference for closest_visual: draws the pattern and each character in the block's colours
// and sums the squared channel differences over all 64 pixels. Only a strictly smaller error
// replaces the best, so the lowest character number wins a tie. An empty charset gives 0.
int plain_closest_visual(ScreenMode mode, const std::vector<Pattern>& charset,
                         const Pattern& pattern, const ColourInfo& ci, const Palette& palette) {
    const RgbBlock8 own = palette.block_to_rgb(decode(mode, pattern, ci));
    int best = 0;
    long best_error = -1;
    for (int c = 0; c < static_cast<int>(charset.size()); ++c) {
        const RgbBlock8 other = palette.block_to_rgb(decode(mode, charset[c], ci));
        long error = 0;
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // The differences are taken in a signed type, as either side may be the
                    // larger. With channels up to 255 the sum stays within 64 * 3 * 255 * 255 =
                    // 12484800, which fits even a 32-bit long.
                    const long d = long(own[r][x][ch]) - long(other[r][x][ch]);
                    error += d * d;
                }
        if (best_error < 0 || error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

// The reference for closest_levenshtein. Colours play no part in it, and as in the visual search
// the first character at the smallest distance is kept.
int plain_closest_levenshtein(const std::vector<Pattern>& charset, const Pattern& pattern) {
    int best = 0;
    int best_distance = -1;
    for (int c = 0; c < static_cast<int>(charset.size()); ++c) {
        const int distance = CharacterCodec::levenshtein(pattern, charset[c]);
        if (best_distance < 0 || distance < best_distance) {
            best = c;
            best_distance = distance;
        }
    }
    return best;
}

// ---- Random material that makes ties and near misses likely ----

class Material {
  public:
    // The fixed seed makes a failing round come back on the next run. Two objects with the same
    // seed hand out the same material as long as they are asked in the same order.
    explicit Material(unsigned seed) : _rng(seed) {}

    // Rows drawn from a small pool, so that patterns share rows, repeat rows and differ
    // from each other in few places.
    Pattern pattern() {
        Pattern p;
        for (auto& row : p)
            row = _pool[pick(_pool.size())];
        // One pattern in four gets a single flipped bit, which makes it a near miss of a pattern
        // built from the same pool rows.
        if (pick(4) == 0) p[pick(8)] ^= static_cast<std::uint8_t>(1u << pick(8));
        return p;
    }

    std::vector<Pattern> charset(int size) {
        std::vector<Pattern> set;
        for (int i = 0; i < size; ++i)
            set.push_back(pattern());
        return set;
    }

    // Colours from a few values, so that roles often coincide (bg = mc0, d800 = bg, ...).
    ColourInfo colours() {
        // 0 and 6 appear twice among the eight entries, so each is drawn a quarter of the time and
        // roles coincide often.
        const int few[] = {0, 0, 1, 6, 6, 11, 12, 14};
        ColourInfo ci;
        ci.bg = few[pick(8)];
        ci.fg = few[pick(8)];
        ci.mc0 = few[pick(8)];
        ci.mc1 = few[pick(8)];
        // The colour RAM role is limited to colours 0 to 7, so the larger entries wrap: 11 becomes
        // 3, 12 becomes 4 and 14 becomes 6.
        ci.d800 = few[pick(8)] % 8;
        return ci;
    }

    // Returns an index from 0 to n - 1. n must not be 0, because n - 1 would wrap round to the
    // largest std::size_t.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(_rng);
    }

  private:
    std::mt19937 _rng;
    std::vector<std::uint8_t> _pool{0x00, 0xFF, 0x55, 0xAA, 0x0F, 0xF0, 0x3C, 0x18, 0x81, 0x7E};
};

// Runs the plain loops instead of the CPU's wider ones while it lives.
class PlainLoops {
  public:
    // Passing false leaves the wider loops on, so one loop over {false, true} can run the same
    // test body both ways.
    explicit PlainLoops(bool plain) { cpu::use_baseline_only(plain); }
    // Runs also when a failed ASSERT returns early from a test, so the setting does not leak into
    // the next one. It sets false instead of the earlier value, so these objects must not be
    // nested: the end of an inner one would switch the wider loops back on for the outer.
    ~PlainLoops() { cpu::use_baseline_only(false); }
    // A copy would reset the setting when it was destroyed, while the first object was still meant
    // to hold it.
    PlainLoops(const PlainLoops&) = delete;
    PlainLoops& operator=(const PlainLoops&) = delete;
};

TEST(SubstituteSearch, VisualMatchEqualsTheFullComparison) {
    // With the CPU's wider loops where it has them, and with the plain ones; in every
    // palette, whose colours set the errors.
    for (const Palette& palette : palettes()) {
        for (bool baseline_only : {false, true}) {
            const PlainLoops loops(baseline_only);
            for (ScreenMode mode : {ScreenMode::HI, ScreenMode::ECM, ScreenMode::MC}) {
                // Seeded anew for each mode inside the loop over baseline_only, so the wide and
                // the plain loops answer the same queries on the same charsets.
                Material material(7 + static_cast<unsigned>(mode));
                // Fewer rounds in the other palettes, which change only the colours' costs.
                const int rounds = palette == Palette() ? 40 : 10;
                for (int round = 0; round < rounds; ++round) {
                    const std::vector<Pattern> charset =
                        material.charset(1 + static_cast<int>(material.pick(300)));
                    // Characters are added in charset order, since the answer is a character
                    // number and is compared with an index into charset.
                    SubstituteSearch search(mode, palette);
                    for (const Pattern& p : charset)
                        search.add(p);
                    for (int query = 0; query < 50; ++query) {
                        const Pattern pattern = material.pattern();
                        const ColourInfo ci = material.colours();
                        // The character number itself is compared, not just its error, so a search
                        // that finds an equally good but later character fails.
                        ASSERT_EQ(search.closest_visual(pattern, ci),
                                  plain_closest_visual(mode, charset, pattern, ci, palette))
                            << palette.name() << " mode " << int(mode) << " round " << round
                            << " query " << query << (baseline_only ? " (plain loops)" : "");
                    }
                }
            }
        }
    }
}

TEST(SubstituteSearch, VisualMatchInAFullSetEqualsTheFullComparison) {
    // A full set of 2048 characters and queries a few bits from one of them, in colours as
    // far apart as black and white: errors from zero to millions, the best often among
    // near misses and ties.
    std::mt19937 rng(17);
    // byte gives whole rows and slot numbers, bit one of a pattern's 64 bits, and edits how many
    // bits a query has flipped.
    std::uniform_int_distribution<int> byte(0, 255), bit(0, 63), edits(0, 3);
    std::vector<Pattern> charset(2048);
    for (Pattern& p : charset)
        for (auto& r : p)
            r = static_cast<std::uint8_t>(byte(rng));
    // Copies the last 64 characters into random slots at multiples of 8. With a drawn byte of 10
    // and i of 0, character 80 becomes equal to 2047, and while they are equal a query that
    // matches both must not answer 2047.
    for (int i = 0; i < 64; ++i)  // repeated characters: the lowest number must win
        charset[static_cast<std::size_t>(byte(rng)) * 8] = charset[2047 - i];
    Material material(3);
    // Only the charset is shared by the four runs. rng and material carry on from one run to the
    // next, so the plain loops get other queries than the wide ones, each checked against the full
    // comparison.
    for (auto [mode, baseline_only] : {std::pair{ScreenMode::MC, false},
                                       {ScreenMode::MC, true},
                                       {ScreenMode::HI, false},
                                       {ScreenMode::HI, true}}) {
        const PlainLoops loops(baseline_only);
        SubstituteSearch search(mode, Palette());
        for (const Pattern& p : charset)
            search.add(p);
        for (int query = 0; query < 150; ++query) {
            Pattern pattern = charset[std::uniform_int_distribution<std::size_t>(0, 2047)(rng)];
            // Between 0 and 3 flips, so some queries are exact copies with error zero. The same
            // bit may be drawn twice, which undoes the first flip. Bit 19 is bit 3 of row 2, from
            // 19 / 8 and 19 % 8.
            for (int e = edits(rng); e > 0; --e) {
                const int b = bit(rng);
                pattern[b / 8] = static_cast<std::uint8_t>(pattern[b / 8] ^ (1u << (b % 8)));
            }
            ColourInfo ci = material.colours();
            // Every third query uses fixed colours with black and white in different roles, which
            // gives the large errors; the others use the colours that often coincide and so give
            // ties.
            if (query % 3 == 0) ci = {.bg = 0, .fg = 1, .mc0 = 1, .mc1 = 6, .d800 = 7};
            ASSERT_EQ(search.closest_visual(pattern, ci),
                      plain_closest_visual(mode, charset, pattern, ci, Palette()))
                << "mode " << int(mode) << " query " << query
                << (baseline_only ? " (plain loops)" : "");
        }
    }
}

TEST(SubstituteSearch, McVisualMatchFindsAnErrorJustBelowTheBest) {
    // Against a blank pattern in these colours, character 0 costs 271986 and character 32
    // costs 271984: a search that rounds its pruning bounds the wrong way keeps character 0.
    const ColourInfo ci{.bg = 0, .mc0 = 8, .mc1 = 6, .d800 = 4};
    const Pattern close{0x29, 0xA5, 0, 0, 0, 0, 0, 0};
    // One full row of a single colour: eight pixels that differ from the blank by 271984 / 8 =
    // 33998 each. The two bytes of the other pattern reach 271986 with a mix of colours, only 2
    // more in total.
    const Pattern closer{0xFF, 0, 0, 0, 0, 0, 0, 0};
    const Pattern blank{};
    // The other 63 characters are all equal, so the best of them is number 0, and only the exact
    // difference of 2 can move the answer to 32.
    std::vector<Pattern> charset(64, close);
    charset[32] = closer;
    SubstituteSearch search(ScreenMode::MC, Palette());
    for (const Pattern& p : charset)
        search.add(p);
    // Confirms the premise with the reference first: if the default palette changed, the two costs
    // could change places, and this line would fail before the search is blamed.
    ASSERT_EQ(plain_closest_visual(ScreenMode::MC, charset, blank, ci, Palette()), 32);
    for (bool baseline_only : {false, true}) {
        const PlainLoops loops(baseline_only);
        // A new Scratch for each run, so that nothing held in it by the first run can influence
        // the second.
        SubstituteSearch::Scratch fresh;
        EXPECT_EQ(search.closest_visual(blank, ci, fresh), 32)
            << (baseline_only ? "plain loops" : "");
    }
}

TEST(SubstituteSearch, LevenshteinMatchEqualsTheFullComparison) {
    Material material(99);
    for (int round = 0; round < 40; ++round) {
        const std::vector<Pattern> charset =
            material.charset(1 + static_cast<int>(material.pick(300)));
        // The mode and palette are needed only to construct the search; the reference it is
        // compared with takes neither.
        SubstituteSearch search(ScreenMode::MC, Palette());
        for (const Pattern& p : charset)
            search.add(p);
        for (int query = 0; query < 50; ++query) {
            const Pattern pattern = material.pattern();
            ASSERT_EQ(search.closest_levenshtein(pattern),
                      plain_closest_levenshtein(charset, pattern))
                << "round " << round << " query " << query;
            // Asked again, the remembered answer is the same.
            ASSERT_EQ(search.closest_levenshtein(pattern),
                      plain_closest_levenshtein(charset, pattern));
        }
    }
}

TEST(SubstituteSearch, LevenshteinMatchInAFullSetEqualsTheFullComparison) {
    // A full set of 2048 characters whose rows are common and rare, and queries a few edits
    // from one of them: the search narrows its candidates most here.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> row_value(0, 255), common_row(0, 5), position(0, 7);
    // A draw below 160 of 256, five in eight, gives one of the six common rows 0 to 5. Otherwise a
    // second draw gives any byte, so the rare rows can be common ones by chance.
    auto row = [&] {
        return static_cast<std::uint8_t>(row_value(rng) < 160 ? common_row(rng) : row_value(rng));
    };
    std::vector<Pattern> charset(2048);
    for (Pattern& p : charset)
        for (auto& r : p)
            r = row();
    SubstituteSearch search(ScreenMode::HI, Palette());
    for (const Pattern& p : charset)
        search.add(p);
    for (int query = 0; query < 400; ++query) {
        Pattern pattern = charset[std::uniform_int_distribution<std::size_t>(0, 2047)(rng)];
        // Queries get 0 to 5 edits in turn. The countdown mixes both kinds: five edits are three
        // replaced rows for 5, 3 and 1, and two shifts for 4 and 2.
        for (int edit = query % 6; edit > 0; --edit) {
            if (edit % 2) {
                pattern[position(rng)] = row();
            } else {  // a row taken out, another put in at the end
                // Moves the rows below position r up by one. Rows that no longer line up are what
                // tells an edit distance from a count of differing rows. With r at 7 the loop does
                // nothing, and the edit just replaces the last row.
                for (int r = position(rng); r + 1 < BLOCK_SIZE; ++r)
                    pattern[r] = pattern[r + 1];
                pattern[BLOCK_SIZE - 1] = row();
            }
        }
        ASSERT_EQ(search.closest_levenshtein(pattern), plain_closest_levenshtein(charset, pattern))
            << "query " << query;
    }
}

TEST(SubstituteSearch, PatternsSharingNoRowFallBackToTheFirstCharacter) {
    SubstituteSearch search(ScreenMode::HI, Palette());
    search.add(Pattern{1, 1, 1, 1, 1, 1, 1, 1});
    search.add(Pattern{2, 2, 2, 2, 2, 2, 2, 2});
    // No row is shared with either character, so both are at the full distance of 8 and the lower
    // number wins the tie.
    EXPECT_EQ(search.closest_levenshtein(Pattern{3, 4, 5, 6, 7, 8, 9, 10}), 0);
    // Seven rows agree with character 1, which is then one replacement away, while character 0 is
    // still 8 away.
    EXPECT_EQ(search.closest_levenshtein(Pattern{2, 2, 2, 2, 2, 2, 2, 3}), 1);
}

// ---- Block processing against the plain steps ----

RgbBlock random_block(std::mt19937& rng, const std::vector<int>& colours, const Palette& palette) {
    // Mostly palette colours (exact ties happen) with some off-palette pixels.
    std::uniform_int_distribution<int> any(0, 255);
    // colours must not be empty, or the upper bound wraps. A colour listed twice is drawn twice as
    // often, which happens when a set of backgrounds repeats one.
    std::uniform_int_distribution<std::size_t> which(0, colours.size() - 1);
    RgbBlock block;
    for (auto& row : block)
        for (auto& px : row) {
            // 200 of 256 draws, about 78 percent, take an exact palette colour; the rest are three
            // independent channel values.
            if (any(rng) < 200) {
                const auto& rgb = palette.rgb(colours[which(rng)]);
                px = {rgb[0], rgb[1], rgb[2]};
            } else {
                px = {float(any(rng)), float(any(rng)), float(any(rng))};
            }
        }
    return block;
}

// Counts each colour and remembers the order in which colours are first met, row by row. Walking
// that order with a strict comparison gives a tie to the colour met first, not to the lower index.
// If only the excluded colour occurs, the next index is returned, and 15 wraps to 0.
int most_frequent_except(const IndexBlock& pixels, int excluded) {
    std::vector<int> order, count(16);
    for (const auto& row : pixels)
        for (int colour : row)
            if (count[colour]++ == 0) order.push_back(colour);
    int best = -1;
    for (int colour : order)
        if (colour != excluded && (best < 0 || count[colour] > count[best])) best = colour;
    return best >= 0 ? best : (excluded + 1) % 16;
}

// The reference for one ECM block. Each of the four backgrounds is paired with the block's most
// frequent other colour, and the pair with the smallest error wins. That choice is made without
// dithering; the requested method is applied only once, to the winning pair.
std::pair<Pattern, ColourInfo> plain_ecm(const RgbBlock& block, const tessel::EcmBackgrounds& bgs,
                                         DitherMethod method, const Palette& palette) {
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i)
        all[i] = i;
    // Quantised to all sixteen colours once, because the frequencies are the same for each of the
    // four candidates; only the excluded colour differs.
    const IndexBlock nearest = Dithering::apply(block, palette, all, DitherMethod::None);
    int chosen = 0, chosen_fg = 0;
    float chosen_error = 0;
    for (int s = 0; s < 4; ++s) {
        const int b = bgs[s], f = most_frequent_except(nearest, b);
        const std::vector<int> pair{b, f};
        const IndexBlock q = Dithering::apply(block, palette, pair, DitherMethod::None);
        // Summed in float by row, column and channel. Float addition depends on its order, so
        // summing another way could turn a near tie and change the chosen slot.
        float error = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const float d = block[r][c][ch] - palette.rgb(q[r][c])[ch];
                    error += d * d;
                }
        // Slot 0 is taken without a comparison, and later ones only when strictly better. For
        // backgrounds {2, 2, 9, 2} colour 2 is therefore reported as slot 0, not 1 or 3.
        if (s == 0 || error < chosen_error) {
            chosen = s;
            chosen_fg = f;
            chosen_error = error;
        }
    }
    const std::vector<int> allowed{bgs[chosen], chosen_fg};
    ColourInfo ci;
    ci.bg = bgs[chosen];
    ci.fg = chosen_fg;
    ci.bg_sel = chosen;
    return {
        CharacterCodec::encode_hi(Dithering::apply(block, palette, allowed, method), ci.bg, ci.fg),
        ci};
}

// The reference for the colour RAM choice: adds each of the colours 0 to 7 to the shared ones in
// turn and sums every sampled pixel's distance to its nearest allowed colour. The lowest candidate
// wins a tie. It would return -1 only if all eight were shared.
int plain_best_d800(const RgbBlock& block, const std::vector<int>& shared, const Palette& palette) {
    int best = -1;
    float best_sum = 0;
    for (int candidate = 0; candidate < 8; ++candidate) {
        // A colour that is already shared would add nothing to the set, so it is not a candidate:
        // with {0, 2, 5} the choice is among 1, 3, 4, 6 and 7.
        if (std::find(shared.begin(), shared.end(), candidate) != shared.end()) continue;
        std::vector<int> colours = shared;
        colours.push_back(candidate);
        float sum = 0;
        // Only columns 0, 2, 4 and 6 are read, the left pixel of each double-wide MC cell, which
        // makes 32 samples a block.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; c += 2) {
                float smallest = -1;
                for (int colour : colours) {
                    float d = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float diff = block[r][c][ch] - palette.rgb(colour)[ch];
                        d += diff * diff;
                    }
                    if (smallest < 0 || d < smallest) smallest = d;
                }
                sum += smallest;
            }
        if (best < 0 || sum < best_sum) {
            best = candidate;
            best_sum = sum;
        }
    }
    return best;
}

// One ECM block as a conversion processes it.
std::pair<Pattern, ColourInfo> process_ecm(const RgbBlock& block, const EcmBackgrounds& bgs,
                                           DitherMethod method, const Palette& palette) {
    // Sets the palette, mode, backgrounds and dithering; the other members keep their defaults.
    ConversionResult r;
    r.palette = palette;
    r.mode = ScreenMode::ECM;
    r.ecm_bgs = bgs;
    r.dither = method;
    std::pair<Pattern, ColourInfo> processed;
    // The block and the result are passed as spans of length one, a group of a single block. The
    // table returned by of() is a temporary that lives until the call has ended, so dereferencing
    // it in the argument is enough.
    process_block_group(r, *NearestColour::of(palette.colours()), std::span(&block, 1), {},
                        std::span(&processed, 1));
    return processed;
}

TEST(BlockProcessing, EcmChoiceEqualsQuantisingEveryCandidate) {
    std::mt19937 rng(5);
    // One set of four different backgrounds and two with repeats, where several slots give the
    // same pair and the first has to win.
    const tessel::EcmBackgrounds backgrounds[] = {{0, 6, 14, 1}, {5, 0, 0, 0}, {2, 2, 9, 2}};
    for (const Palette& palette : palettes())
        for (int round = 0; round < 2000; ++round) {
            const auto& bgs = backgrounds[round % 3];
            // Draws from the first three backgrounds and from 3 and 7, which are in none of the
            // sets, so blocks often need a foreground that is no background.
            const RgbBlock block = random_block(rng, {bgs[0], bgs[1], bgs[2], 3, 7}, palette);
            const DitherMethod method =
                round % 2 ? DitherMethod::FloydSteinberg : DitherMethod::None;
            ASSERT_EQ(process_ecm(block, bgs, method, palette),
                      plain_ecm(block, bgs, method, palette))
                << palette.name() << " round " << round;
        }
}

TEST(BlockProcessing, D800ChoiceEqualsTryingEveryCandidate) {
    std::mt19937 rng(11);
    // Between one and three shared colours. {11, 12, 15} lies wholly above 7, so there all eight
    // candidates are tried.
    const std::vector<int> shared_sets[] = {{0, 2, 5}, {6}, {0, 1}, {11, 12, 15}};
    for (const Palette& palette : palettes())
        for (bool baseline_only : {false, true}) {
            const PlainLoops loops(baseline_only);
            for (int round = 0; round < 2000; ++round) {
                const auto& shared = shared_sets[round % 4];
                const RgbBlock block = random_block(rng, {0, 1, 2, 5, 6, 7, 11, 12}, palette);
                ASSERT_EQ(best_colour_ram_colour(block, shared, palette),
                          plain_best_d800(block, shared, palette))
                    << palette.name() << " " << round << (baseline_only ? " (plain loops)" : "");
            }
        }
}

// ---- Nearest colour ----

int plain_nearest(int r, int g, int b, const Palette& palette) {
    return palette.nearest({static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)});
}

TEST(NearestColourLookup, EqualsComparingAllSixteenColours) {
    for (const Palette& palette : palettes()) {
        SCOPED_TRACE(palette.name());
        // Both sides of every cell border, in all three channels at once; values halfway
        // between two palette colours, which tie, so the lower index must win; and others.
        std::vector<Rgb8> points;
        // The first and last value of each run of eight: 0, 7, 8, 15 and so on up to 255. That is
        // 64 values a channel and 64 * 64 * 64 = 262144 points.
        std::vector<int> edges;
        for (int v = 0; v < 256; v += 8)
            edges.insert(edges.end(), {v, v + 7});
        for (int r : edges)
            for (int g : edges)
                for (int b : edges)
                    points.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b)});
        // Every pair of palette colours once. The halves are whole numbers, so a channel ties
        // exactly only when its sum is even: 0 and 255 give 127, which is nearer to 0.
        for (int a = 0; a < c64::COLOURS; ++a)
            for (int z = a + 1; z < c64::COLOURS; ++z) {
                const Rgb8& x = palette.rgb8(a);
                const Rgb8& y = palette.rgb8(z);
                points.push_back({static_cast<std::uint8_t>((x[0] + y[0]) / 2),
                                  static_cast<std::uint8_t>((x[1] + y[1]) / 2),
                                  static_cast<std::uint8_t>((x[2] + y[2]) / 2)});
            }
        std::mt19937 rng(17);
        std::uniform_int_distribution<int> any(0, 255);
        for (int i = 0; i < 200000; ++i)
            points.push_back({static_cast<std::uint8_t>(any(rng)),
                              static_cast<std::uint8_t>(any(rng)),
                              static_cast<std::uint8_t>(any(rng))});
        // Computed once for all points, then used for the single lookups and for both runs of
        // of_pixels.
        std::vector<int> expected;
        for (const Rgb8& p : points)
            expected.push_back(plain_nearest(p[0], p[1], p[2], palette));

        // The cells one value at a time, and whole runs on every loop.
        const auto table = NearestColour::of(palette.colours());
        for (std::size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ((*table)(points[i][0], points[i][1], points[i][2]), expected[i])
                << int(points[i][0]) << " " << int(points[i][1]) << " " << int(points[i][2]);
        // Without padding in Rgb8, the vector's elements lie end to end and can be read as
        // points.size() * 3 bytes from the first one.
        static_assert(sizeof(Rgb8) == 3);  // the points as one run of RGB bytes
        const std::span<const std::uint8_t> rgb(points.front().data(), points.size() * 3);
        std::vector<std::uint8_t> found(points.size());
        for (bool baseline_only : {false, true}) {
            const PlainLoops loops(baseline_only);
            NearestColour::of(palette.colours())->of_pixels(rgb, found);
            for (std::size_t i = 0; i < points.size(); ++i)
                ASSERT_EQ(found[i], expected[i])
                    << int(points[i][0]) << " " << int(points[i][1]) << " " << int(points[i][2])
                    << (baseline_only ? " (plain loops)" : "");
        }
    }
}

TEST(NearestColourLookup, EachPaletteHasItsOwnTableAndEqualColoursShareOne) {
    const Palette colodore = *named_palette("colodore");
    // Held to the end of the test. While it is alive no other table can have its address, so the
    // pointer comparisons below tell tables apart reliably.
    const auto held = NearestColour::of(colodore.colours());
    EXPECT_EQ(held->colours(), colodore.colours());
    EXPECT_NE(NearestColour::of(Palette().colours()), held);
    // The same colours under another name: the same table.
    EXPECT_EQ(NearestColour::of(Palette(colodore.colours(), "mine.vpl").colours()), held);
    // Many palettes later the table is made anew, while the one still held keeps working.
    for (int k = 1; k <= 20; ++k) {
        Palette::Colours colours{};
        colours[0] = {static_cast<std::uint8_t>(k), 0, 0};
        NearestColour::of(colours);
    }
    EXPECT_NE(NearestColour::of(colodore.colours()), held);
    // Starts at 0 so that a lookup that wrote nothing would fail the comparison with 13.
    std::uint8_t found = 0;
    held->of_pixels(colodore.rgb8(13), std::span(&found, 1));
    EXPECT_EQ(found, 13);
}

// Whole numbers compare exactly as the float32 distances do.
int integer_nearest(int r, int g, int b, const Palette& palette) {
    int best = 0, best_distance = INT32_MAX;
    for (int k = 0; k < c64::COLOURS; ++k) {
        const Rgb8& c = palette.rgb8(k);
        const int distance =
            (r - c[0]) * (r - c[0]) + (g - c[1]) * (g - c[1]) + (b - c[2]) * (b - c[2]);
        if (distance < best_distance) {
            best = k;
            best_distance = distance;
        }
    }
    return best;
}

TEST(NearestColourLookup, EveryEightBitColourOnEveryLoop) {
    // In the default palette: the others are checked point by point above.
    const Palette palette;
    ASSERT_EQ(integer_nearest(1, 2, 3, palette), plain_nearest(1, 2, 3, palette));
    // One red value at a time: all 65536 green and blue values as one run of pixels.
    constexpr int PLANE = 256 * 256;
    std::vector<std::uint8_t> rgb(PLANE * 3), found(PLANE);
    for (bool baseline_only : {false, true}) {
        const PlainLoops loops(baseline_only);
        for (int r = 0; r < 256; ++r) {
            // The high byte of i is green and the low byte blue: i = 0x1234 gives green 0x12 and
            // blue 0x34. Over all red values this covers 256 * 65536 = 16777216 colours, once for
            // each kind of loop.
            for (int i = 0; i < PLANE; ++i) {
                rgb[i * 3] = static_cast<std::uint8_t>(r);
                rgb[i * 3 + 1] = static_cast<std::uint8_t>(i >> 8);
                rgb[i * 3 + 2] = static_cast<std::uint8_t>(i);
            }
            NearestColour::of(palette.colours())->of_pixels(rgb, found);
            for (int i = 0; i < PLANE; ++i)
                ASSERT_EQ(found[i], integer_nearest(r, i >> 8, i & 0xFF, palette))
                    << r << " " << (i >> 8) << " " << (i & 0xFF) << " plain " << baseline_only;
        }
    }
}

TEST(NearestColourLookup, RunsOfAnyLengthEndExactly) {
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> any(0, 255);
    for (bool baseline_only : {false, true}) {
        const PlainLoops loops(baseline_only);
        // Short lengths, from an empty run to 17 pixels, exercise what is left over when a loop
        // takes several pixels at a time. Length 0 must be accepted and write nothing.
        for (std::size_t n = 0; n <= 17; ++n) {
            std::vector<std::uint8_t> rgb(n * 3);
            for (auto& v : rgb)
                v = static_cast<std::uint8_t>(any(rng));
            // 0xEE is no colour index, so the extra last byte shows a write past the end. Only the
            // first n bytes are handed to the lookup.
            std::vector<std::uint8_t> found(n + 1, 0xEE);  // one past the end stays untouched
            NearestColour::of(Palette().colours())->of_pixels(rgb, std::span(found).first(n));
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(found[i],
                          integer_nearest(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2], Palette()));
            EXPECT_EQ(found[n], 0xEE) << n;
        }
    }
}

// ---- Colour guessing, step by step as described ----

using ColourSets = std::vector<std::set<int>>;

// The colour set of every whole block, in block order, of every pixel's nearest colour.
ColourSets plain_block_sets(const RgbImage& image, const Palette& palette) {
    // The whole-number divisions leave out partial blocks at the right and bottom edges: a 20x10
    // picture gives 2 * 1 = 2 sets, and one narrower or lower than 8 pixels gives none.
    ColourSets sets;
    for (int by = 0; by < image.height / 8; ++by)
        for (int bx = 0; bx < image.width / 8; ++bx) {
            std::set<int> set;
            for (int y = by * 8; y < by * 8 + 8; ++y)
                for (int x = bx * 8; x < bx * 8 + 8; ++x) {
                    const std::uint8_t* px = image.at(x, y);
                    set.insert(plain_nearest(px[0], px[1], px[2], palette));
                }
            sets.push_back(set);
        }
    return sets;
}

// The reference for the MC guess: tries every set of one, two or three colours present and counts
// the blocks it can show. The order of the candidates is part of the result, because the first
// with the top score is kept. Without a whole block there are no candidates, and only the total is
// set.
McGuess plain_mc(const RgbImage& image, const Palette& palette) {
    const ColourSets sets = plain_block_sets(image, palette);
    std::set<int> present;
    for (const auto& set : sets)
        present.insert(set.begin(), set.end());
    const std::vector<int> p(present.begin(), present.end());
    // Smaller sets come first and repeat their last colour to fill three places, so a third colour
    // is taken only if it raises the score. Four colours present give 4 + 6 + 4 = 14 candidates.
    std::vector<std::array<int, 3>> candidates;
    for (std::size_t i = 0; i < p.size(); ++i)
        candidates.push_back({p[i], p[i], p[i]});
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            candidates.push_back({p[i], p[j], p[j]});
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t j = i + 1; j < p.size(); ++j)
            for (std::size_t k = j + 1; k < p.size(); ++k)
                candidates.push_back({p[i], p[j], p[k]});
    McGuess guess;
    guess.total = static_cast<int>(sets.size());
    bool kept = false;
    for (const auto& t : candidates) {
        int score = 0;
        for (const auto& set : sets) {
            std::vector<int> extra;
            for (int colour : set)
                if (colour != t[0] && colour != t[1] && colour != t[2]) extra.push_back(colour);
            // A block fits if all its colours are in the candidate, or if a single one is left
            // over and is below 8, so that the block's own colour RAM entry can supply it.
            if (extra.empty() || (extra.size() == 1 && extra[0] < 8)) ++score;
        }
        // kept lets the first candidate in even when its score is 0; otherwise a picture in which
        // no block fits would keep the default colours instead of the first candidate's.
        if (!kept || score > guess.score) {
            kept = true;
            guess = {t[0], t[1], t[2], score, guess.total};
        }
    }
    return guess;
}

// The reference for the HI guess. The background is the most frequent colour over every pixel,
// including those in partial blocks, while the score and the total count whole blocks only.
HiGuess plain_hi(const RgbImage& image, const Palette& palette) {
    std::vector<long> pixels(16);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* px = image.at(x, y);
            ++pixels[plain_nearest(px[0], px[1], px[2], palette)];
        }
    HiGuess guess;
    for (int colour = 1; colour < 16; ++colour)
        if (pixels[colour] > pixels[guess.bg]) guess.bg = colour;
    const ColourSets sets = plain_block_sets(image, palette);
    guess.total = static_cast<int>(sets.size());
    // A block counts when it has at most two colours, whether or not the guessed background is one
    // of them.
    for (const auto& set : sets)
        guess.score += set.size() <= 2;
    return guess;
}

EcmGuess plain_ecm(const RgbImage& image, const Palette& palette) {
    const ColourSets sets = plain_block_sets(image, palette);
    // Counts blocks, not pixels: a colour adds one for each block it occurs in. Within a block the
    // set is walked in ascending order, so colours first met in the same block enter first_met by
    // index.
    std::vector<int> blocks_with(16), first_met;
    for (const auto& set : sets)
        for (int colour : set)
            if (blocks_with[colour]++ == 0) first_met.push_back(colour);
    // The sort must be stable: colours found in equally many blocks stay in the order they were
    // met, which decides which of them become backgrounds.
    std::stable_sort(first_met.begin(), first_met.end(),
                     [&](int a, int b) { return blocks_with[a] > blocks_with[b]; });
    std::array<int, 4> bgs{};
    // With fewer than four colours the last one is repeated, so 6 and 14 give 6, 14, 14, 14. With
    // no colours at all every background is 0.
    for (int i = 0; i < 4; ++i)
        bgs[i] = i < static_cast<int>(first_met.size()) ? first_met[i] : i > 0 ? bgs[i - 1] : 0;
    EcmGuess guess{bgs[0], bgs[1], bgs[2], bgs[3], 0, static_cast<int>(sets.size())};
    // Each block may have one colour outside the backgrounds, its own foreground. Two or more
    // cannot be shown, and the block does not score.
    for (const auto& set : sets) {
        int outside = 0;
        for (int colour : set)
            outside += std::find(bgs.begin(), bgs.end(), colour) == bgs.end();
        guess.score += outside <= 1;
    }
    return guess;
}

// Pictures of a few palette colours, with values halfway between two of them (ties) and
// some other colours: enough repetition that scores tie and candidates compete.
RgbImage random_picture(std::mt19937& rng, const Palette& palette) {
    std::uniform_int_distribution<int> size(1, 48), colour(0, 15), any(0, 255), roll(0, 99);
    // Between 2 and 7 entries, which may repeat, so a picture can have fewer distinct colours than
    // this.
    std::vector<int> few(2 + colour(rng) % 6);
    for (int& c : few)
        c = colour(rng);
    RgbImage image(size(rng), size(rng));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* px = image.at(x, y);
            // Drawn once for each pixel, so its three channels are of one kind: 80 percent a
            // listed colour, 10 percent the midpoint of two and 10 percent random.
            const int kind = roll(rng);
            const Rgb8& a = palette.rgb8(few[static_cast<std::size_t>(any(rng)) % few.size()]);
            const Rgb8& b = palette.rgb8(few[static_cast<std::size_t>(any(rng)) % few.size()]);
            for (int ch = 0; ch < 3; ++ch)
                px[ch] = static_cast<std::uint8_t>(kind < 80   ? a[ch]
                                                   : kind < 90 ? (a[ch] + b[ch]) / 2
                                                               : any(rng));
        }
    return image;
}

TEST(ColourGuessing, GuessesEqualThePlainComputation) {
    std::mt19937 rng(23);
    for (int round = 0; round < 300; ++round) {
        // A picture drawn in one palette and guessed in another half of the time: its
        // colours decoded for the default palette then serve only that one.
        const Palette& drawn = palettes()[round % palettes().size()];
        // round / 2 moves at half the pace of the index above, so the pairings vary: round 1 draws
        // in the second palette and guesses in the first, round 5 uses the third for both.
        const Palette& palette = palettes()[round / 2 % palettes().size()];
        SCOPED_TRACE(std::to_string(round) + " " + drawn.name() + " " + palette.name());
        const RgbImage image = random_picture(rng, drawn);
        // The picture goes through PNG and the decoder, with its palette indices prepared for the
        // default palette, whichever palette the guess is then asked for.
        const SourcePicture picture = SourcePicture::decode(
            encode_png(image), SourcePicture::Extras::PaletteIndices, Palette());
        const McGuess mc = Converter::guess_mc_colours(picture, palette),
                      plain = plain_mc(image, palette);
        // Comparing arrays checks the colours, score and total in one assertion, and a failure
        // prints all of them side by side.
        ASSERT_EQ((std::array{mc.bg, mc.mc0, mc.mc1, mc.score, mc.total}),
                  (std::array{plain.bg, plain.mc0, plain.mc1, plain.score, plain.total}));
        const HiGuess hi = Converter::guess_hi_colours(picture, palette),
                      plain_h = plain_hi(image, palette);
        ASSERT_EQ((std::array{hi.bg, hi.score, hi.total}),
                  (std::array{plain_h.bg, plain_h.score, plain_h.total}));
        const EcmGuess ecm = Converter::guess_ecm_colours(picture, palette),
                       plain_e = plain_ecm(image, palette);
        ASSERT_EQ((std::array{ecm.bg0, ecm.bg1, ecm.bg2, ecm.bg3, ecm.score, ecm.total}),
                  (std::array{plain_e.bg0, plain_e.bg1, plain_e.bg2, plain_e.bg3, plain_e.score,
                              plain_e.total}));
    }
}

}  // namespace
}  // namespace tessel
