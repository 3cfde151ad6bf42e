// SPDX-License-Identifier: MIT

// The block quantiser: nearest colour, error diffusion and ordered dithering of one block.
//
// Most cases quantise grey blocks to black and white ([0, 1]), where a pixel turns white
// exactly when its working value is above 127.5. In a block that is black (0) except for a
// few pixels of at most 127.5, every black source pixel stays black whatever error reaches
// it, so only the listed pixels can turn white; their working values are worked out by hand
// in the comments.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_support.h"
#include "tessel/dithering.h"
#include "tessel/palette.h"

namespace tessel {
namespace {

constexpr int BLACK = 0;
constexpr int WHITE = 1;
const std::vector<int> BLACK_WHITE{BLACK, WHITE};

using Position = std::pair<int, int>;  // row, column

struct GreyPixel {
    int row;
    int col;
    float value;
};

RgbBlock uniform(float r, float g, float b) {
    RgbBlock block;
    for (auto& row : block)
        for (auto& px : row)
            px = {r, g, b};
    return block;
}

// A black block with a few grey pixels.
RgbBlock black_with(const std::vector<GreyPixel>& pixels) {
    RgbBlock block = uniform(0, 0, 0);
    for (const GreyPixel& p : pixels)
        block[p.row][p.col] = {p.value, p.value, p.value};
    return block;
}

std::set<Position> positions_of(const IndexBlock& block, int colour) {
    std::set<Position> found;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (block[r][c] == colour) found.insert({r, c});
    return found;
}

// A block with many shades, so that every method gives its own result.
RgbBlock shaded() {
    RgbBlock block;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            block[r][c] = {static_cast<float>(20 + 13 * r + 17 * c),
                           static_cast<float>(200 - 11 * r + 3 * c),
                           static_cast<float>((37 * r + 53 * c) % 256)};
    return block;
}

const char* const ALL_METHODS[] = {"None", "Floyd-Steinberg", "Atkinson", "Diffuse", "Levenshtein"};

IndexBlock apply(const RgbBlock& block, std::span<const int> allowed, DitherMethod method) {
    return Dithering::apply(block, test::DEFAULT_PALETTE, allowed, method);
}

// Quantises by a method's exact name, as the front ends read it.
IndexBlock apply(const RgbBlock& block, std::span<const int> allowed, std::string_view name) {
    return Dithering::apply(block, test::DEFAULT_PALETTE, allowed,
                            parse_dither_method(name).value());
}

// ---- method names and plain properties ----------------------------------------------------

TEST(DitherMethods, ExactNamesSelectAMethodAndAnythingElseIsRefused) {
    const std::pair<const char*, std::optional<DitherMethod>> cases[] = {
        {"None", DitherMethod::None},
        {"Floyd-Steinberg", DitherMethod::FloydSteinberg},
        {"Atkinson", DitherMethod::Atkinson},
        {"Diffuse", DitherMethod::Diffuse},
        {"Levenshtein", DitherMethod::Levenshtein},
        {"floyd", std::nullopt},
        {"floyd-steinberg", std::nullopt},
        {"ATKINSON", std::nullopt},
        {"diffuse", std::nullopt},
        {"Diffuse ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, method] : cases) {
        EXPECT_EQ(parse_dither_method(name), method) << '"' << name << '"';
        if (method) {
            EXPECT_EQ(dither_method_name(*method), name);
        }
    }
}

TEST(DitherMethods, NoneAndLevenshteinGiveTheNearestResultAndTheOthersDiffer) {
    const RgbBlock block = shaded();
    const std::vector<int> allowed{0, 11, 12, 15, 1, 2, 6};
    const IndexBlock nearest = apply(block, allowed, DitherMethod::None);
    EXPECT_EQ(apply(block, allowed, DitherMethod::Levenshtein), nearest);
    // Otherwise the comparison above would prove nothing.
    for (const char* name : {"Floyd-Steinberg", "Atkinson", "Diffuse"})
        EXPECT_NE(apply(block, allowed, name), nearest) << name;
}

TEST(DitherMethods, EveryMethodUsesOnlyAllowedColours) {
    const std::vector<int> allowed{2, 7, 14};
    for (const char* method : ALL_METHODS) {
        SCOPED_TRACE(method);
        const IndexBlock result = apply(shaded(), allowed, method);
        for (const auto& row : result)
            for (int colour : row)
                EXPECT_TRUE(colour == 2 || colour == 7 || colour == 14);
        const IndexBlock single = apply(shaded(), std::vector<int>{9}, method);
        EXPECT_EQ(positions_of(single, 9).size(), 64u);
    }
}

TEST(DitherMethods, CallersBlockIsLeftAloneAndRepeatedCallsAgree) {
    const std::vector<int> allowed{0, 11, 12, 15, 1};
    for (const char* method : ALL_METHODS) {
        SCOPED_TRACE(method);
        const RgbBlock original = shaded();
        RgbBlock block = original;
        const IndexBlock first = apply(block, allowed, method);
        EXPECT_EQ(block, original);
        EXPECT_EQ(apply(block, allowed, method), first);
    }
}

struct TieCase {
    float grey;
    std::vector<int> allowed;
    int expected;
};

TEST(DitherTies, PixelHalfwayBetweenTwoColoursTakesTheOneListedFirst) {
    const TieCase cases[] = {
        {127.5f, {1, 0}, WHITE},
        {127.5f, {0, 1}, BLACK},
        // A whole-number tie: 34 is halfway between black and dark gray (68).
        {34, {11, 0}, 11},
        {34, {0, 11}, BLACK},
    };
    for (const TieCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grey << " first " << c.allowed[0]);
        const RgbBlock block = uniform(c.grey, c.grey, c.grey);
        for (const char* method : {"None", "Levenshtein"})
            EXPECT_EQ(positions_of(apply(block, c.allowed, method), c.expected).size(), 64u)
                << method;
        // Error diffusion meets the tie at the first pixel, before any error arrives.
        for (const char* method : {"Floyd-Steinberg", "Atkinson"})
            EXPECT_EQ(apply(block, c.allowed, method)[0][0], c.expected) << method;
    }
}

// ---- clipping -----------------------------------------------------------------------------

TEST(DitherClipping, ChannelsOutsideTheRangeAreClippedBeforeMatching) {
    // (400, 0, 0) clipped is (255, 0, 0), nearer black than white; unclipped it is nearer
    // white. (-200, 255, 255) clipped is (0, 255, 255), nearer white; unclipped, black.
    for (const char* method : ALL_METHODS) {
        SCOPED_TRACE(method);
        EXPECT_EQ(positions_of(apply(uniform(400, 0, 0), BLACK_WHITE, method), BLACK).size(), 64u);
        EXPECT_EQ(positions_of(apply(uniform(-200, 255, 255), BLACK_WHITE, method), WHITE).size(),
                  64u);
    }
    // Red (104, 55, 43) against light red (154, 103, 89): (255, 0, 0) is nearer red by 1056,
    // (300, 0, 0) unclipped would be nearer light red.
    const std::vector<int> reds{2, 10};
    const IndexBlock at_255 = apply(uniform(255, 0, 0), reds, "None");
    EXPECT_EQ(positions_of(at_255, 2).size(), 64u);
    EXPECT_EQ(apply(uniform(300, 0, 0), reds, "None"), at_255);
}

// ---- error diffusion ----------------------------------------------------------------------

struct DiffusionCase {
    const char* what;
    const char* method;
    std::vector<GreyPixel> pixels;
    std::set<Position> white;
};

TEST(DitherErrorDiffusion, ErrorReachesExactlyTheKernelTargetsInsideTheBlock) {
    const DiffusionCase cases[] = {
        // (6,7) passes 3/16 of 120 = 22.5 to (7,6) and 5/16 = 37.5 to (7,7); (7,6) passes
        // 7/16 of 22.5 = 9.84 on: (7,7) = 95 + 37.5 + 9.84 = 142.34.
        {"FS column 7 keeps its down shares",
         "Floyd-Steinberg",
         {{6, 7, 120}, {7, 7, 95}},
         {{7, 7}}},
        // As above, (7,7) = 75 + 47.34 = 122.34: the 8/16 that fall outside are lost, not
        // handed to the remaining targets.
        {"FS column 7 loses its outside shares", "Floyd-Steinberg", {{6, 7, 120}, {7, 7, 75}}, {}},
        // (3,7) must not pass its right share to (4,0), which would reach 152.5. (4,6) gets
        // 22.5 from (3,7) and 0.70 along row 4 from (4,0): 133.2.
        {"FS column 7 right share does not wrap to the next row",
         "Floyd-Steinberg",
         {{3, 7, 120}, {4, 0, 100}, {4, 6, 110}},
         {{4, 6}}},
        // (5,0) must not pass its down-left share to (5,7) (110.37, would be 132.87). (6,0)
        // gets 37.5 from (5,0) and 3/16 of 52.5 = 9.84 from (5,1): 137.34; without the
        // down-left share of (5,1) it would be exactly 127.5, which stays black.
        {"FS column 0 loses its down-left share",
         "Floyd-Steinberg",
         {{5, 0, 120}, {5, 7, 110}, {6, 0, 90}},
         {{6, 0}}},
        // Row 7: (7,1) = 80 + 52.5 = 132.5 turns white and sends its negative error on;
        // (7,7) = 110 - 0.86 stays black (a share of (7,0) landing there would make 131.6).
        {"FS row 7 passes only its right share",
         "Floyd-Steinberg",
         {{7, 0, 120}, {7, 1, 80}, {7, 7, 110}},
         {{7, 1}}},
        // Same source, two kernels. FS: (0,1) = 100 + 52.5 turns white and (0,2) = 100 -
        // 44.84 stays black. Atkinson: (0,1) = 100 + 15 stays black and (0,2) = 100 + 15 +
        // 14.375 = 129.375 turns white.
        {"FS weights", "Floyd-Steinberg", {{0, 0, 120}, {0, 1, 100}, {0, 2, 100}}, {{0, 1}}},
        {"Atkinson weights", "Atkinson", {{0, 0, 120}, {0, 1, 100}, {0, 2, 100}}, {{0, 2}}},
        // (2,6) must not pass its (0,+2) share to (3,0), nor (2,7) its right shares: (3,0)
        // receives nothing and stays at 120 (wrapped, 136.9).
        {"Atkinson column 6 loses its second right share",
         "Atkinson",
         {{2, 6, 120}, {3, 0, 120}},
         {}},
        // (4,0) must not pass its down-left share to (4,7): 120.16 (wrapped, 135.2).
        {"Atkinson column 0 loses its down-left share", "Atkinson", {{4, 0, 120}, {4, 7, 120}}, {}},
        // Row 7: (7,2) = 115 + 15 from (7,0) + 1.875 from (7,1) = 131.875.
        {"Atkinson row 7 passes both right shares",
         "Atkinson",
         {{7, 0, 120}, {7, 2, 115}},
         {{7, 2}}},
        // (4,3) = 110 + 15 straight from (2,3), plus what rows 3 and 4 pass on after
        // taking their shares of (2,3): 1.875 + 2.34 + 2.90 + 0.23 + 0.56, in all 132.9.
        // Without the two-rows-down share it would be 117.9.
        {"Atkinson passes a share two rows down", "Atkinson", {{2, 3, 120}, {4, 3, 110}}, {{4, 3}}},
    };
    for (const DiffusionCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(positions_of(apply(black_with(c.pixels), BLACK_WHITE, c.method), WHITE), c.white);
    }
}

TEST(DitherErrorDiffusion, OvershootBeyondTheChannelRangePassesOnInFull) {
    for (const char* method : {"Floyd-Steinberg", "Atkinson"}) {
        SCOPED_TRACE(method);
        const bool fs = std::string(method) == "Floyd-Steinberg";
        // Above 255: (0,0) = 100 passes +43.75 (FS) or +12.5 (Atkinson) to (0,1) = 255, which
        // stays white and passes that overshoot on. FS: (0,2) = 110 + 7/16 of 43.75 =
        // 129.14; Atkinson: (0,2) = 115 + 12.5 from (0,0) + 1/8 of 12.5 = 129.06. Had (0,1)
        // passed nothing on, (0,2) would be 110 and 127.5, both black.
        const IndexBlock above =
            apply(black_with({{0, 0, 100}, {0, 1, 255}, {0, 2, fs ? 110.0f : 115.0f}}), BLACK_WHITE,
                  method);
        EXPECT_EQ(above[0][1], WHITE);
        EXPECT_EQ(above[0][2], WHITE);
        // Below 0: (0,0) = 140 turns white with error -115; (0,1) = 0 goes below zero and
        // passes that on. FS: (0,2) = 140 - 7/16 of 50.31 = 117.99 (140 if (0,1) passed
        // nothing); Atkinson: (0,2) = 143 - 14.375 - 1/8 of 14.375 = 126.83 (128.625).
        const IndexBlock below =
            apply(black_with({{0, 0, 140}, {0, 1, 0}, {0, 2, fs ? 140.0f : 143.0f}}), BLACK_WHITE,
                  method);
        EXPECT_EQ(below[0][0], WHITE);
        EXPECT_EQ(below[0][2], BLACK);
    }
}

// ---- ordered dithering --------------------------------------------------------------------

// The 8x8 Bayer index matrix, row by row.
constexpr int BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

std::set<Position> where_bayer(bool (*keep)(int)) {
    std::set<Position> found;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (keep(BAYER[r][c])) found.insert({r, c});
    return found;
}

TEST(DitherDiffuse, MidGreyBecomesACheckerboard) {
    const IndexBlock result = apply(uniform(128, 128, 128), BLACK_WHITE, "Diffuse");
    const std::set<Position> white = positions_of(result, WHITE);
    EXPECT_EQ(white, where_bayer([](int m) { return m >= 32; }));
    std::set<Position> odd;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if ((r + c) % 2 == 1) odd.insert({r, c});
    EXPECT_EQ(white, odd);
}

struct DiffuseCase {
    const char* what;
    float grey;
    std::vector<int> allowed;
    int colour;  // the colour whose positions are listed
    std::set<Position> where;
};

TEST(DitherDiffuse, OffsetRunsFromMinus24To23Point25) {
    // The offset is 0.75 x matrix value - 24. At 150 the offset must exceed -22.5 (value 2)
    // to clear 127.5; at 105 it must exceed +22.5 (value 62). The values 2 and 62 land
    // exactly on 127.5, a tie decided by the allowed order.
    const DiffuseCase cases[] = {
        {"150, black first", 150, {0, 1}, BLACK, {{0, 0}, {4, 4}, {0, 4}}},
        {"150, white first", 150, {1, 0}, BLACK, {{0, 0}, {4, 4}}},
        {"105, black first", 105, {0, 1}, WHITE, {{7, 0}}},
        {"105, white first", 105, {1, 0}, WHITE, {{7, 0}, {3, 4}}},
        {"10 never reaches white", 10, {0, 1}, WHITE, {}},
        {"250 never reaches black", 250, {0, 1}, BLACK, {}},
    };
    for (const DiffuseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexBlock result =
            apply(uniform(c.grey, c.grey, c.grey), c.allowed, DitherMethod::Diffuse);
        EXPECT_EQ(positions_of(result, c.colour), c.where);
    }
}

// ---- several blocks side by side -------------------------------------------------------

TEST(DitherLanes, EachLaneIsExactlyTheBlockQuantisedAlone) {
    // Blocks of palette colours, halfway values (ties), whole and fractional shades and
    // values beyond the channel range; each lane with its own one to four colours.
    std::mt19937 rng(23);
    std::uniform_int_distribution<int> colour(0, 15), kind(0, 9), any(0, 255), count(1, 4);
    std::uniform_real_distribution<float> wide(-40.0f, 300.0f);
    auto random_block = [&](const std::vector<int>& colours) {
        RgbBlock block;
        for (auto& row : block)
            for (auto& px : row) {
                const int k = kind(rng);
                const auto& a = test::DEFAULT_PALETTE.rgb(colours[any(rng) % colours.size()]);
                const auto& b = test::DEFAULT_PALETTE.rgb(colour(rng));
                for (int ch = 0; ch < 3; ++ch)
                    px[ch] = k < 4   ? a[ch]
                             : k < 6 ? (a[ch] + b[ch]) / 2
                             : k < 8 ? static_cast<float>(any(rng))
                                     : wide(rng);
            }
        return block;
    };
    for (int round = 0; round < 300; ++round) {
        std::array<std::vector<int>, Dithering::LANES> allowed;
        std::array<RgbBlock, Dithering::LANES> blocks;
        std::array<const RgbBlock*, Dithering::LANES> lanes;
        std::array<std::span<const int>, Dithering::LANES> lane_allowed;
        for (int lane = 0; lane < Dithering::LANES; ++lane) {
            for (int k = count(rng); k > 0; --k)
                allowed[lane].push_back(colour(rng));
            blocks[lane] = random_block(allowed[lane]);
            lanes[lane] = &blocks[lane];
            lane_allowed[lane] = allowed[lane];
        }
        for (const char* name : ALL_METHODS) {
            const DitherMethod method = parse_dither_method(name).value();
            const auto together =
                Dithering::apply_lanes(lanes, test::DEFAULT_PALETTE, lane_allowed, method);
            for (int lane = 0; lane < Dithering::LANES; ++lane)
                ASSERT_EQ(together[lane], apply(blocks[lane], allowed[lane], method))
                    << name << " round " << round << " lane " << lane;
        }
    }
}

}  // namespace
}  // namespace tessel
