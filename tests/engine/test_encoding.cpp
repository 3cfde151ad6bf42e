// SPDX-License-Identifier: MIT

// Character patterns: the HI and MC bit layouts and the edit distance between patterns.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/encoding.h"

namespace tessel {
namespace {

using Rows = std::array<const char*, 8>;

// A block written as eight rows of eight hex digits, one palette index per pixel.
IndexBlock block_of(const Rows& rows) {
    // Starts at zero, so pixels that a row too short does not supply have a defined value.
    IndexBlock block{};
    for (int r = 0; r < 8; ++r) {
        const std::string row = rows[r];
        // An ASSERT would not compile here, since it returns without a value and this function
        // returns a block.
        EXPECT_EQ(row.size(), 8u) << "row " << r;
        // The second bound matters for a short row: substr at its end gives an empty string, on
        // which stoi throws.
        for (int c = 0; c < 8 && c < static_cast<int>(row.size()); ++c)
            block[r][c] = std::stoi(row.substr(c, 1), nullptr, 16);
    }
    return block;
}

IndexBlock uniform(int colour) {
    IndexBlock block{};
    for (auto& row : block)
        row.fill(colour);
    return block;
}

// ---- HI -----------------------------------------------------------------------------------

struct HiCase {
    const char* what;
    Rows pixels;
    int bg;
    // Handed to encode_hi although the result must not depend on it. Two cases below differ in
    // this field alone and expect the same bytes.
    int fg;
    Pattern expected;
};

TEST(CodecHi, EncodeSetsABitForEveryPixelThatIsNotTheBackground) {
    // With background 6, the row 61F66666 differs in columns 1 and 2. That sets bits 6 and 5, 0x40
    // + 0x20 = 0x60, whether the pixel is 1 or F.
    const HiCase cases[] = {
        {"column 0 is bit 7",
         {"10000000", "01000000", "00100000", "00010000", "00001000", "00000100", "00000010",
          "00000001"},
         0,
         1,
         {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
        {"a third colour sets its bit like the foreground",
         {"61F66666", "66666663", "16161616", "66666666", "EEEEEEEE", "66666666", "66666666",
          "6666666F"},
         6,
         1,
         {0x60, 0x01, 0xAA, 0x00, 0xFF, 0x00, 0x00, 0x01}},
        {"the foreground is not consulted",
         {"61F66666", "66666663", "16161616", "66666666", "EEEEEEEE", "66666666", "66666666",
          "6666666F"},
         6,
         9,
         {0x60, 0x01, 0xAA, 0x00, 0xFF, 0x00, 0x00, 0x01}},
        {"all background",
         {"33333333", "33333333", "33333333", "33333333", "33333333", "33333333", "33333333",
          "33333333"},
         3,
         4,
         {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const HiCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CharacterCodec::encode_hi(block_of(c.pixels), c.bg, c.fg), c.expected);
    }
}

TEST(CodecHi, DecodeDrawsForegroundForSetBits) {
    // Two different colours are passed, so foreground and background exchanged by mistake would
    // show.
    EXPECT_EQ(CharacterCodec::decode_hi(Pattern{}, 6, 1), uniform(6));
    EXPECT_EQ(
        CharacterCodec::decode_hi(Pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 6, 1),
        uniform(1));
    // The third colour of the encode case comes back as the foreground.
    EXPECT_EQ(
        CharacterCodec::decode_hi(Pattern{0x60, 0x01, 0xAA, 0x00, 0xFF, 0x00, 0x00, 0x01}, 6, 1),
        block_of({"61166666", "66666661", "16161616", "66666666", "11111111", "66666666",
                  "66666666", "66666661"}));
}

TEST(CodecHi, TwoColourBlocksSurviveARoundTrip) {
    // Each pixel is 2 or F, the two colours passed below. A third one would come back as the
    // foreground, and the round trip would not hold.
    const IndexBlock block = block_of({"2F2F2F2F", "FFFF2222", "22222222", "FFFFFFFF", "F222222F",
                                       "2F22F22F", "22FF22FF", "FF2222FF"});
    EXPECT_EQ(CharacterCodec::decode_hi(CharacterCodec::encode_hi(block, 2, 15), 2, 15), block);
}

// ---- MC -----------------------------------------------------------------------------------

struct McRoleCase {
    const char* what;
    // The order is that of the codes: the background is 0, mc0 is 1, mc1 is 2 and colour RAM is 3.
    int bg, mc0, mc1, d800;
    int colour;
    int code;
};

TEST(CodecMc, EachColourTakesTheHighestCodeOfItsRoles) {
    // When roles share a colour the last one wins: with 0, 0, 0, 1 the colour 0 fits codes 0, 1
    // and 2 and takes 2. A colour without a role falls back to code 0, the background.
    const McRoleCase cases[] = {
        {"background", 0, 5, 6, 1, 0, 0},
        {"mc0", 0, 5, 6, 1, 5, 1},
        {"mc1", 0, 5, 6, 1, 6, 2},
        {"colour RAM", 0, 5, 6, 1, 1, 3},
        {"no role at all", 0, 5, 6, 1, 9, 0},
        {"bg = mc0", 0, 0, 5, 1, 0, 1},
        {"bg = mc0 = mc1", 0, 0, 0, 1, 0, 2},
        {"all four equal", 3, 3, 3, 3, 3, 3},
        {"bg = d800", 2, 3, 4, 2, 2, 3},
        {"mc0 = mc1", 0, 7, 7, 1, 7, 2},
        {"mc0 = d800", 0, 7, 4, 7, 7, 3},
    };
    for (const McRoleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Pattern pattern =
            CharacterCodec::encode_mc(uniform(c.colour), c.bg, c.mc0, c.mc1, c.d800);
        // 0x55 is 01 four times over, so multiplying by a code from 0 to 3 repeats it in each
        // pair: 2 gives 0xAA and 3 gives 0xFF.
        const auto byte = static_cast<std::uint8_t>(c.code * 0x55);  // the code in all 4 pairs
        EXPECT_EQ(pattern, (Pattern{byte, byte, byte, byte, byte, byte, byte, byte}));
    }
}

// Roles used below: bg 0, mc0 5, mc1 6, d800 1.
const IndexBlock MC_BLOCK = block_of({"00556611", "11665500", "00000000", "11111111", "55555555",
                                      "66666666", "00550055", "99000066"});
// The first row has the pairs 0, 5, 6, 1, that is 00 01 10 11, or 0x1B. In the last row 9 has no
// role and becomes 00, and the 6 at the end makes the byte 0x02.
const Pattern MC_PATTERN{0x1B, 0xE4, 0x00, 0xFF, 0x55, 0xAA, 0x11, 0x02};

TEST(CodecMc, PairsArePackedLeftPairInTheHighBits) {
    EXPECT_EQ(CharacterCodec::encode_mc(MC_BLOCK, 0, 5, 6, 1), MC_PATTERN);
}

TEST(CodecMc, OddColumnsAreIgnored) {
    // Same even columns as MC_BLOCK; every odd column holds something else.
    const IndexBlock scrambled = block_of({"0F5A6C1D", "1F6E5000", "01020304", "15161718",
                                           "50515253", "69606162", "0A5B0C5D", "9F0F0F6F"});
    EXPECT_EQ(CharacterCodec::encode_mc(scrambled, 0, 5, 6, 1), MC_PATTERN);
}

TEST(CodecMc, DecodePaintsBothPixelsOfEachPair) {
    // The result is MC_BLOCK except for its last row, where the two pixels of 9 return as the
    // background, since encoding could not keep them.
    EXPECT_EQ(CharacterCodec::decode_mc(MC_PATTERN, 0, 5, 6, 1),
              block_of({"00556611", "11665500", "00000000", "11111111", "55555555", "66666666",
                        "00550055", "00000066"}));

    // Four different colours, so that each code can be told from the pixel it paints.
    const int colours[4] = {2, 7, 9, 14};
    // Goes through all 256 values of a row, which covers every code in every pair.
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<std::uint8_t>(value);
        const IndexBlock block = CharacterCodec::decode_mc(
            Pattern{byte, 0, 0, 0, 0, 0, 0, 0}, colours[0], colours[1], colours[2], colours[3]);
        for (int pair = 0; pair < 4; ++pair) {
            SCOPED_TRACE(testing::Message() << "byte " << value << " pair " << pair);
            // Pair 0 lies in bits 7 and 6, hence the shift by 6, and pair 3 needs none. For 0x1B,
            // pair 2 is (0x1B >> 2) & 3 = 2, which paints colour 9.
            EXPECT_EQ(block[0][2 * pair], colours[(value >> (6 - 2 * pair)) & 3]);
            EXPECT_EQ(block[0][2 * pair + 1], block[0][2 * pair]);
        }
    }
}

TEST(CodecMc, BackgroundSharedWithMc0EncodesAs01AndDecodesUnchanged) {
    const IndexBlock block = block_of({"00000000", "00551100", "55005500", "11110000", "00000000",
                                       "55555555", "00111100", "00000000"});
    const Pattern pattern = CharacterCodec::encode_mc(block, 0, 0, 5, 1);
    // In the second row 0 takes 01, the higher of its two codes, 5 takes 10 and 1 takes 11. That
    // gives 01 10 11 01, or 0x6D. Decoding is exact because 00 and 01 both paint colour 0.
    EXPECT_EQ(pattern, (Pattern{0x55, 0x6D, 0x99, 0xF5, 0x55, 0xAA, 0x7D, 0x55}));
    EXPECT_EQ(CharacterCodec::decode_mc(pattern, 0, 0, 5, 1), block);
}

// ---- Levenshtein --------------------------------------------------------------------------

struct DistanceCase {
    const char* what;
    // Vectors and not Patterns, so that lists of unequal length and empty ones can be compared
    // too.
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    int distance;
};

TEST(CodecLevenshtein, CountsRowEditsBetweenPatterns) {
    const std::vector<std::uint8_t> p{0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00};
    // An edit inserts, removes or replaces a whole row, however many of its bits differ. Moving
    // down one row costs 2, one insertion at the top and one removal at the end, and swapping two
    // neighbours also costs 2, as there is no edit for an exchange.
    const DistanceCase cases[] = {
        {"identical", p, p, 0},
        {"one row, one bit", p, {0x18, 0x3C, 0x66, 0x7F, 0x66, 0x66, 0x66, 0x00}, 1},
        {"one row, every bit", p, {0x18, 0x3C, 0x66, 0x81, 0x66, 0x66, 0x66, 0x00}, 1},
        {"moved down one row", p, {0xFF, 0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66}, 2},
        {"moved up one row", p, {0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0xFF}, 2},
        {"no row in common", p, {1, 2, 3, 4, 5, 6, 7, 8}, 8},
        {"two rows swapped", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 3, 4, 5, 6, 7, 8}, 2},
        {"reversed", {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, 8},
        {"rows match only when whole", {0x0F, 0xF0}, {0xF0, 0x0F}, 2},
        {"empty against eight", {}, p, 8},
        {"both empty", {}, {}, 0},
        {"shorter prefix", {1, 2, 3}, {1, 2, 3, 4, 5}, 2},
        {"kitten / sitting",
         {'k', 'i', 't', 't', 'e', 'n'},
         {'s', 'i', 't', 't', 'i', 'n', 'g'},
         3},
        {"flaw / lawn", {'f', 'l', 'a', 'w'}, {'l', 'a', 'w', 'n'}, 2},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CharacterCodec::levenshtein(c.first, c.second), c.distance);
        // The distance must not depend on the order of the arguments, so each case is tried both
        // ways.
        EXPECT_EQ(CharacterCodec::levenshtein(c.second, c.first), c.distance);
    }
}

}  // namespace
}  // namespace tessel
