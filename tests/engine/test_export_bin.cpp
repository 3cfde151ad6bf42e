// SPDX-License-Identifier: MIT

// Binary exports: map byte widths, ECM screen codes, colour-RAM values and packing, and the
// three raw files, checked on real conversions of small pictures.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/map_bytes.h"

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::ExportFormat;
using tessel::Pattern;
using tessel::ScreenMode;
using tessel::test::draw_blocks;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Lays the characters end to end, eight bytes each and without a header, which is the form the
// binary charset file is compared with.
Bytes charset_bytes(const Converter& c) {
    Bytes bytes;
    for (const Pattern& p : c.result().charset)
        bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
}

// ---- Map packing ----

struct MapBytesCase {
    std::vector<int> values;
    Bytes bytes;
    // The width of one map entry in bytes. It holds for the whole map, and an empty map counts as
    // one byte wide.
    int entry_size;
};

TEST(ExportBinMapBytes, OneByteUntilAValueReaches256ThenTwoLittleEndian) {
    // One large value widens the small ones too: 2047 is 0x07FF and gives FF 07, and the 5 after
    // it becomes 05 00. The step lies between 255 and 256.
    const std::vector<MapBytesCase> cases = {
        {{}, {}, 1},
        {{0, 255}, {0x00, 0xFF}, 1},
        {{0, 256}, {0x00, 0x00, 0x00, 0x01}, 2},
        {{300}, {0x2C, 0x01}, 2},
        {{2047, 5}, {0xFF, 0x07, 0x05, 0x00}, 2},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(::testing::PrintToString(tc.values));
        // Bytes and width come from separate calls and have to agree, or the bytes could not be
        // read back.
        EXPECT_EQ(tessel::map_to_bytes(tc.values), tc.bytes);
        EXPECT_EQ(tessel::map_entry_size(tc.values), tc.entry_size);
    }
}

TEST(ExportBinD800Packing, PairsGoHighNibbleFirstAndAnOddTailGetsZero) {
    // Values go in pairs, the first in the high four bits: 1, 2, 3 give 0x12, then 0x30 for the 3
    // with no partner. Masking turns 0x1F and 0x2A into F and A, hence 0xFA.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{}, {}},
        {{8, 15}, {0x8F}},
        {{1, 2, 3}, {0x12, 0x30}},
        {{0x1F, 0x2A}, {0xFA}},  // only the low four bits of a value count
        {{15}, {0xF0}},
    };
    for (const auto& [values, packed] : cases) {
        SCOPED_TRACE(::testing::PrintToString(values));
        EXPECT_EQ(tessel::pack_d800_nibbles(values), packed);
    }
}

// ---- Encoded character map ----

// ECM: blocks 0..63 each with its own pattern (so block i gets character i), drawn on the
// backgrounds of ecm_bgs by a chosen selector.
TEST(ExportBinEcm, ScreenCodeCarriesTheBackgroundSelectorInBits6And7) {
    TempDir dir;
    // Mostly block % 4, but blocks 0 and 5 are moved off the value that would give. A selector
    // taken from the block number by mistake therefore does not pass.
    auto selector = [](int block) {
        if (block == 0) return 1;
        if (block == 5) return 0;
        if (block == 63) return 3;
        return block % 4;
    };
    // The four colours differ, so the background of a block determines its selector.
    const tessel::EcmBackgrounds bgs{0, 2, 5, 6};
    const fs::path png = draw_blocks(
        dir / "ecm.png", 8, 8,
        [](int b) { return Pattern{static_cast<std::uint8_t>(b + 1), 0x18, 0, 0, 0, 0, 0, 0}; },
        [&](int b) { return bgs[selector(b)]; });
    Converter c;
    // The limit of 64 equals the number of different patterns drawn. The first byte is b + 1, so
    // no block is blank and each needs a character of its own.
    c.adopt(Converter::build(png, {.mode = ScreenMode::ECM, .max_chars = 64, .ecm_bgs = bgs}));
    ASSERT_EQ(c.result().n_chars, 64);

    const std::vector<int> encoded = c.result().encoded_char_map();
    ASSERT_EQ(encoded.size(), 64u);
    // The selector counts in steps of 64: 3 * 64 + 63 = 255, the highest code ECM can give.
    EXPECT_EQ(encoded[63], 255);  // selector 3, character 63
    EXPECT_EQ(encoded[0], 64);    // selector 1, character 0
    EXPECT_EQ(encoded[5], 5);     // selector 0, character 5
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(encoded[i], selector(i) * 64 + i) << "block " << i;

    // No code exceeds 255, so the saved map is one byte per block.
    c.save_char_map(dir / "map.bin", ExportFormat::Binary);
    EXPECT_EQ(tessel::test::read_bytes(dir / "map.bin"), tessel::map_to_bytes(encoded));
}

// ---- Colour-RAM map ----

TEST(ExportBinD800, MulticolourValuesCarryTheFlagAndPackPairwise) {
    TempDir dir;
    // Block 0 uses only the shared colours (colour RAM unused: 0), block 1 uses yellow (7).
    const fs::path png = tessel::test::write_png(
        dir / "mc.png", tessel::test::make_palette_image(16, 8, [](int x, int y) {
            // The yellow covers the top half of block 1. Elsewhere the stripes are two pixels
            // wide, matching the pairs that MC draws, so no pair mixes two colours.
            return x >= 8 && y < 4 ? 7 : x % 4 < 2 ? 0 : 2;
        }));
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::MC, .mc0 = 1, .mc1 = 2, .max_chars = 16}));
    ASSERT_EQ(c.result().d800_map, (std::vector<int>{0, 7}));

    // The export adds 8 to each value: 0 becomes 8 and 7 becomes 15. The stored map keeps the
    // plain colours 0 and 7.
    EXPECT_EQ(c.result().exported_d800_map(), (std::vector<int>{8, 15}));
    // Without a crop the whole map is taken. Packing comes after the flag is added, so 8 and 15
    // share the byte 0x8F.
    EXPECT_EQ(c.cropped_d800_map(std::nullopt, true), (std::vector<int>{0x8F}));
    c.save_d800_map(dir / "d800.bin", ExportFormat::Binary);
    c.save_d800_map(dir / "d800p.bin", ExportFormat::Binary, {.compress_d800 = true});
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800.bin"), (Bytes{8, 15}));
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800p.bin"), (Bytes{0x8F}));
}

TEST(ExportBinD800, HiresValuesAreTheForegroundsUnchanged) {
    TempDir dir;
    // Three blocks with foregrounds 1, 2, 3 on black.
    const fs::path png = tessel::test::write_png(
        dir / "hi.png", tessel::test::make_palette_image(
                            24, 8, [](int x, int y) { return (x + y) % 3 == 0 ? x / 8 + 1 : 0; }));
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 16}));
    ASSERT_EQ(c.result().d800_map, (std::vector<int>{1, 2, 3}));

    // HI adds no flag, so the exported values equal the stored ones, in contrast to the MC case
    // above.
    EXPECT_EQ(c.result().exported_d800_map(), (std::vector<int>{1, 2, 3}));
    c.save_d800_map(dir / "d800.bin", ExportFormat::Binary);
    c.save_d800_map(dir / "d800p.bin", ExportFormat::Binary, {.compress_d800 = true});
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800.bin"), (Bytes{1, 2, 3}));
    // Three values leave one without a partner, so the second byte ends in a zero nibble. The
    // length alone does not tell whether that nibble is a block.
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800p.bin"), (Bytes{0x12, 0x30}));
}

// ---- The three files ----

TEST(ExportBinFiles, OneBlockGivesEightOneAndOneBytes) {
    TempDir dir;
    const fs::path png = draw_blocks(dir / "one.png", 1, 1, [](int) {
        return Pattern{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
    });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
    c.save_charset(dir / "charset.bin", ExportFormat::Binary);
    c.save_char_map(dir / "map.bin", ExportFormat::Binary);
    c.save_d800_map(dir / "d800.bin", ExportFormat::Binary);
    c.save_d800_map(dir / "d800p.bin", ExportFormat::Binary, {.compress_d800 = true});
    // The file holds the bare eight rows, with no load address in front.
    EXPECT_EQ(tessel::test::read_bytes(dir / "charset.bin"),
              (Bytes{0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}));
    EXPECT_EQ(tessel::test::read_bytes(dir / "map.bin"), (Bytes{0}));
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800.bin"), (Bytes{1}));
    // A single colour fills the high nibble and the low one is zero, so packed and unpacked files
    // are both one byte long here.
    EXPECT_EQ(tessel::test::read_bytes(dir / "d800p.bin"), (Bytes{0x10}));
}

TEST(ExportBinFiles, CharsetFileHoldsPatternsInCharacterOrder) {
    TempDir dir;
    // Six blocks, four patterns: blocks 3 and 5 reuse characters 0 and 1.
    const std::vector<Pattern> patterns = {
        {0xF0, 0, 0, 0, 0, 0, 0, 0x01}, {0x0F, 1, 2, 3, 4, 5, 6, 7},    {0, 0, 0, 0, 0, 0, 0, 0},
        {0xF0, 0, 0, 0, 0, 0, 0, 0x01}, {0xAA, 0x55, 0, 0, 0, 0, 0, 0}, {0x0F, 1, 2, 3, 4, 5, 6, 7},
    };
    const fs::path png = draw_blocks(dir / "six.png", 3, 2, [&](int b) { return patterns[b]; });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
    // Characters are numbered in the order their patterns first appear. Block 4 gets 3 and not 4,
    // because block 3 repeated block 0 and took no new number.
    ASSERT_EQ(c.result().char_map, (std::vector<int>{0, 1, 2, 0, 3, 1}));

    c.save_charset(dir / "charset.bin", ExportFormat::Binary);
    c.save_char_map(dir / "map.bin", ExportFormat::Binary);
    Bytes expected;
    // The blocks in which each pattern appears first, which are characters 0, 1, 2 and 3 in turn.
    for (int k : {0, 1, 2, 4})
        expected.insert(expected.end(), patterns[k].begin(), patterns[k].end());
    EXPECT_EQ(tessel::test::read_bytes(dir / "charset.bin"), expected);
    EXPECT_EQ(tessel::test::read_bytes(dir / "map.bin"), (Bytes{0, 1, 2, 0, 3, 1}));
}

// 300 distinct patterns in 20 x 15 blocks: block i becomes character i.
class ExportBinLargeSet : public ::testing::Test {
  protected:
    void SetUp() override {
        // The block number is split over two rows. Blocks 0 and 256 share the first byte, 0, and
        // are told apart by the second, so all 300 patterns differ.
        const fs::path png = draw_blocks(dir / "300.png", 20, 15, [](int b) {
            return Pattern{static_cast<std::uint8_t>(b & 0xFF),
                           static_cast<std::uint8_t>(b >> 8),
                           0x3C,
                           0,
                           0,
                           0,
                           0,
                           0};
        });
        c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 2048}));
        // A fatal failure here makes GoogleTest skip the test body, so the tests below can rely on
        // 300 characters.
        ASSERT_EQ(c.result().n_chars, 300);
    }
    // GoogleTest builds a new fixture for each test, so every test converts the picture again and
    // writes into a directory of its own.
    TempDir dir;
    Converter c;
};

TEST_F(ExportBinLargeSet, CharsetFileHoldsEveryCharacter) {
    c.save_charset(dir / "charset.bin", ExportFormat::Binary);
    const Bytes bytes = tessel::test::read_bytes(dir / "charset.bin");
    ASSERT_EQ(bytes.size(), 300u * 8);
    EXPECT_EQ(bytes, charset_bytes(c));
    // Character 299 starts at byte 2392. Its first two rows are 43 and 1, the two halves of 299,
    // which shows that the high characters were not cut off or wrapped.
    EXPECT_EQ(bytes[299 * 8 + 0], 299 & 0xFF);
    EXPECT_EQ(bytes[299 * 8 + 1], 1);
}

TEST_F(ExportBinLargeSet, FullMapNeedsTwoBytesButACropBelow256NeedsOne) {
    const std::vector<int> encoded = c.result().encoded_char_map();
    // The width follows from the values passed in, and the highest code here is 299.
    ASSERT_EQ(tessel::map_entry_size(encoded), 2);
    const Bytes two = tessel::map_to_bytes(encoded);
    ASSERT_EQ(two.size(), 600u);
    // Entry 299 lies at bytes 598 and 599, low byte first: 43, then 1.
    EXPECT_EQ(two[2 * 299], 299 % 256);
    EXPECT_EQ(two[2 * 299 + 1], 1);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);  // small values are two bytes wide too

    // Rows 0 to 11 (240 blocks) use characters 0..239 only.
    const std::vector<int> cropped(encoded.begin(), encoded.begin() + 12 * 20);
    // The width is worked out anew for the values given, so a crop can be narrower than the map it
    // came from. Whoever reads the bytes needs the width of the crop and not that of the full map.
    EXPECT_EQ(tessel::map_entry_size(cropped), 1);
    EXPECT_EQ(tessel::map_to_bytes(cropped).size(), 240u);
}

TEST_F(ExportBinLargeSet, MapFileOfTheFullSetHoldsTwoBytesPerBlock) {
    c.save_char_map(dir / "map.bin", ExportFormat::Binary);
    const Bytes bytes = tessel::test::read_bytes(dir / "map.bin");
    ASSERT_EQ(bytes.size(), 600u);
    EXPECT_EQ(bytes, tessel::map_to_bytes(c.result().encoded_char_map()));
}

TEST(ExportBinFiles, WriteFailureNamesThePath) {
    TempDir dir;
    const fs::path png = draw_blocks(dir / "one.png", 1, 1, [](int) { return Pattern{}; });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 1}));
    // The directory "missing" is not created, so the file cannot be opened for writing.
    const fs::path target = dir / "missing" / "charset.bin";
    try {
        c.save_charset(target, ExportFormat::Binary);
        // Leaves the test at once, unlike ADD_FAILURE, which suits a test with a single case.
        FAIL() << "no FileError";
    } catch (const tessel::FileError& e) {
        // Looks for the path anywhere in the message, so the wording around it may change.
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
}

}  // namespace
