// The fast paths of the conversion give exactly what the plain computation gives: the
// substitute search against comparing every candidate in full, and the per-block colour
// choice against quantising every candidate colour set.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tessel/converter.h"
#include "tessel/converter_search.h"
#include "tessel/dithering.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"

namespace tessel {
namespace {

// ---- The plain computations, as the conversion describes them ----

IndexBlock decode(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci) {
    // HI and ECM share the two-colour decoding, which reads only bg and fg. Only MC uses mc0, mc1
    // and d800.
    return mode == ScreenMode::MC
               ? CharacterCodec::decode_mc(pattern, ci.bg, ci.mc0, ci.mc1, ci.d800)
               : CharacterCodec::decode_hi(pattern, ci.bg, ci.fg);
}

// Returns the index of the character whose decoded picture has the smallest squared RGB distance
// to the pattern's. The comparison is strict, so equal errors keep the lowest index, and the
// search under test must break ties the same way. An empty charset gives 0.
int plain_closest_visual(ScreenMode mode, const std::vector<Pattern>& charset,
                         const Pattern& pattern, const ColourInfo& ci) {
    const RgbBlock8 own = Palette::block_to_rgb(decode(mode, pattern, ci));
    int best = 0;
    // Squared errors cannot be negative, so -1 marks that no candidate has been measured yet.
    long best_error = -1;
    for (int c = 0; c < static_cast<int>(charset.size()); ++c) {
        // Candidates are drawn in the query's colours, so differing bits cost nothing where their
        // colour roles coincide. With bg equal to fg in HI, every candidate has error 0 and
        // character 0 wins.
        const RgbBlock8 other = Palette::block_to_rgb(decode(mode, charset[c], ci));
        long error = 0;
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                for (int ch = 0; ch < 3; ++ch) {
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

// Follows the same tie rule as the visual version: the first of several equally distant characters
// is kept, and an empty charset gives 0.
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
    // The fixed seed repeats the same sequence on every run, so the round and query printed by a
    // failure can be reached again. The distributions may draw differently under another standard
    // library.
    explicit Material(unsigned seed) : _rng(seed) {}

    // Rows drawn from a small pool, so that patterns share rows, repeat rows and differ
    // from each other in few places.
    Pattern pattern() {
        Pattern p;
        for (auto& row : p)
            row = _pool[pick(_pool.size())];
        // One pattern in four gets a single bit flipped, 0x00 becoming 0x08 for bit 3. Every pool
        // value has an even number of set bits, so the changed row always has an odd number and
        // never equals a pool row.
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
        // The repeated entries make 0 and 6 twice as likely as the others, which raises the number
        // of coinciding roles.
        const int few[] = {0, 0, 1, 6, 6, 11, 12, 14};
        ColourInfo ci;
        ci.bg = few[pick(8)];
        ci.fg = few[pick(8)];
        ci.mc0 = few[pick(8)];
        ci.mc1 = few[pick(8)];
        // The remainder keeps d800 within 0 to 7: 11 becomes 3, 12 becomes 4 and 14 becomes 6.
        ci.d800 = few[pick(8)] % 8;
        return ci;
    }

    // Gives an index from 0 to n - 1, both included. n must be at least 1, because 0 - 1 would
    // wrap round to the largest size_t.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(_rng);
    }

  private:
    std::mt19937 _rng;
    std::vector<std::uint8_t> _pool{0x00, 0xFF, 0x55, 0xAA, 0x0F, 0xF0, 0x3C, 0x18, 0x81, 0x7E};
};

TEST(SubstituteSearch, VisualMatchEqualsTheFullComparison) {
    for (ScreenMode mode : {ScreenMode::HI, ScreenMode::ECM, ScreenMode::MC}) {
        Material material(7 + static_cast<unsigned>(mode));
        for (int round = 0; round < 40; ++round) {
            // Sizes run from 1 to 300, so the charset is never empty and index 0 always exists.
            const std::vector<Pattern> charset =
                material.charset(1 + static_cast<int>(material.pick(300)));
            // A new search each round starts its numbering afresh. Characters are added in charset
            // order because the answers are compared as indices into that vector.
            SubstituteSearch search(mode);
            for (const Pattern& p : charset)
                search.add(p);
            for (int query = 0; query < 50; ++query) {
                const Pattern pattern = material.pattern();
                const ColourInfo ci = material.colours();
                ASSERT_EQ(search.closest_visual(pattern, ci),
                          plain_closest_visual(mode, charset, pattern, ci))
                    << "mode " << int(mode) << " round " << round << " query " << query;
            }
        }
    }
}

TEST(SubstituteSearch, LevenshteinMatchEqualsTheFullComparison) {
    Material material(99);
    for (int round = 0; round < 40; ++round) {
        const std::vector<Pattern> charset =
            material.charset(1 + static_cast<int>(material.pick(300)));
        SubstituteSearch search(ScreenMode::MC);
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

TEST(SubstituteSearch, PatternsSharingNoRowFallBackToTheFirstCharacter) {
    SubstituteSearch search(ScreenMode::HI);
    search.add(Pattern{1, 1, 1, 1, 1, 1, 1, 1});
    search.add(Pattern{2, 2, 2, 2, 2, 2, 2, 2});
    // No row of the query occurs in either character, so both are equally far away and the lower
    // index wins. The next query shares seven of its eight rows with character 1, which must then
    // beat that default.
    EXPECT_EQ(search.closest_levenshtein(Pattern{3, 4, 5, 6, 7, 8, 9, 10}), 0);
    EXPECT_EQ(search.closest_levenshtein(Pattern{2, 2, 2, 2, 2, 2, 2, 3}), 1);
}

// ---- Block processing against the plain steps ----

RgbBlock random_block(std::mt19937& rng, const std::vector<int>& colours) {
    // Mostly palette colours (exact ties happen) with some off-palette pixels.
    std::uniform_int_distribution<int> any(0, 255);
    // The upper bound is inclusive, so the colour list must not be empty. A colour listed twice is
    // drawn twice as often.
    std::uniform_int_distribution<std::size_t> which(0, colours.size() - 1);
    RgbBlock block;
    for (auto& row : block)
        for (auto& px : row) {
            // 200 of the 256 possible draws, about 78 percent, take a palette colour.
            if (any(rng) < 200) {
                const auto& rgb = Palette::RGB[colours[which(rng)]];
                px = {rgb[0], rgb[1], rgb[2]};
            } else {
                px = {float(any(rng)), float(any(rng)), float(any(rng))};
            }
        }
    return block;
}

// Colours are kept in the order they are first met, row by row, and only a strictly larger count
// replaces the best. On a tie the colour seen first wins, not the lowest number. If the block
// holds nothing but the excluded colour, the next number is returned, with 15 wrapping to 0.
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

std::pair<Pattern, ColourInfo> plain_ecm(const RgbBlock& block,
                                         const Converter::EcmBackgrounds& bgs, DitherMethod method) {
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i)
        all[i] = i;
    // The foreground candidates are counted on an undithered reduction to all 16 colours, whatever
    // method the caller asked for.
    const IndexBlock nearest = Dithering::apply(block, all, DitherMethod::None);
    int chosen = 0, chosen_fg = 0;
    float chosen_error = 0;
    for (int s = 0; s < 4; ++s) {
        const int b = bgs[s], f = most_frequent_except(nearest, b);
        const std::vector<int> pair{b, f};
        // Each pair is also judged without dithering, so the method affects only the final pattern
        // and never which background is chosen.
        const IndexBlock q = Dithering::apply(block, pair, DitherMethod::None);
        // Channels from random_block are whole numbers up to 255. If the palette values are too,
        // the sum over 192 channels is at most 12,484,800, below 2^24, so float adds it exactly
        // and equal errors compare as equal.
        float error = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                for (int ch = 0; ch < 3; ++ch) {
                    const float d = block[r][c][ch] - Palette::RGB[q[r][c]][ch];
                    error += d * d;
                }
        // The first slot always seeds the result, and later ones must be strictly better. A
        // background repeated in a later slot yields the same pair and error, so the earlier slot
        // is kept.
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
    // Stores the slot from 0 to 3, not the colour. Two slots may hold the same colour, so a wrong
    // tie break shows up here even when the pattern and colours agree.
    ci.bg_sel = chosen;
    return {CharacterCodec::encode_hi(Dithering::apply(block, allowed, method), ci.bg, ci.fg), ci};
}

// Tries each colour from 0 to 7 alongside the shared ones and keeps the smallest total error, with
// ties going to the lowest number. The result is -1 if the shared colours already cover all eight.
int plain_best_d800(const RgbBlock& block, const std::vector<int>& shared) {
    int best = -1;
    float best_sum = 0;
    for (int candidate = 0; candidate < 8; ++candidate) {
        // A candidate already shared adds no new colour but could still win a tie. With shared {0,
        // 2, 5} and a block entirely of colour 0, every sum is 0, and this skip makes the answer 1
        // instead of 0.
        if (std::find(shared.begin(), shared.end(), candidate) != shared.end()) continue;
        std::vector<int> colours = shared;
        colours.push_back(candidate);
        float sum = 0;
        // Only columns 0, 2, 4 and 6 are measured, 32 pixels in all. The odd columns have no
        // influence on the choice.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; c += 2) {
                float smallest = -1;
                for (int colour : colours) {
                    float d = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const float diff = block[r][c][ch] - Palette::RGB[colour][ch];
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

TEST(BlockProcessing, EcmChoiceEqualsQuantisingEveryCandidate) {
    std::mt19937 rng(5);
    // The second and third sets repeat colours, so some slots can never be chosen: 2 and 3 in {5,
    // 0, 0, 0}, 1 and 3 in {2, 2, 9, 2}.
    const Converter::EcmBackgrounds backgrounds[] = {{0, 6, 14, 1}, {5, 0, 0, 0}, {2, 2, 9, 2}};
    for (int round = 0; round < 2000; ++round) {
        const auto& bgs = backgrounds[round % 3];
        const RgbBlock block = random_block(rng, {bgs[0], bgs[1], bgs[2], 3, 7});
        // The method alternates every round while the backgrounds cycle every three, so six
        // consecutive rounds cover each set with both methods.
        const DitherMethod method = round % 2 ? DitherMethod::FloydSteinberg : DitherMethod::None;
        ASSERT_EQ(Converter::_process_ecm(block, bgs, method), plain_ecm(block, bgs, method))
            << "round " << round;
    }
}

TEST(BlockProcessing, D800ChoiceEqualsTryingEveryCandidate) {
    std::mt19937 rng(11);
    // The sets leave different numbers of candidates: {0, 2, 5} leaves five, {6} seven and {0, 1}
    // six, while {11, 12, 15} excludes none because its colours all lie above 7.
    const std::vector<int> shared_sets[] = {{0, 2, 5}, {6}, {0, 1}, {11, 12, 15}};
    for (int round = 0; round < 2000; ++round) {
        const auto& shared = shared_sets[round % 4];
        const RgbBlock block = random_block(rng, {0, 1, 2, 5, 6, 7, 11, 12});
        ASSERT_EQ(Converter::_best_d800(block, shared), plain_best_d800(block, shared)) << round;
    }
}

}  // namespace
}  // namespace tessel
