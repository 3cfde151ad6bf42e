// SPDX-License-Identifier: MIT

// The C64 executable export: template areas, parameter bytes, screen and colour-RAM maps with
// filler and crop masking, the character set slots, and the refusals.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/resources.h"

namespace {

namespace fs = std::filesystem;
using tessel::ConversionError;
using tessel::Converter;
using tessel::CropRect;
using tessel::DitherMethod;
using tessel::Pattern;
using tessel::ScreenMode;
using tessel::test::draw_blocks;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Builds small pictures with known 8 x 8 patterns, converts them, saves the result as a PRG and
// compares the bytes read back with what the converter's result predicts. A typical test draws a
// PNG, passes it through Converter::build and adopt, and calls prg_of; adopt has to come before
// save_prg, because the expectations are taken from c.result(). expect_screen and
// expect_charset_slots then check the map and character areas using the offsets below. The refusal
// tests save directly, so that they can catch the ConversionError and inspect the target path
// afterwards.
constexpr std::size_t PRG_SIZE = 4560;
// First of six consecutive bytes, offsets 17 to 22: border, four background colours, mode switch.
// Offsets count from the start of the file, including its two-byte load address, so with a load
// address of $0801 offset 17 lands at $0810.
constexpr std::size_t PARAMS = 17;
// 40 x 25 = 1000 screen codes, offsets 257 to 1256. The colour bytes at COLRAM have the same
// layout, row by row, and end at 2280.
constexpr std::size_t SCREEN = 257;
constexpr std::size_t COLRAM = 1281;
// 256 slots of 8 bytes, offsets 2305 to 4352; the viewer code follows directly at 4353.
constexpr std::size_t CHARSET = 2305;

// Pattern number v of a family: never blank, or blank exactly for v == 0.
Pattern solid_pattern(int v) {
    // The fixed 0x81 in the second row keeps even v == 0 from being blank. The cast keeps the low
    // 8 bits, so patterns are distinct for v from 0 to 255 and repeat after that.
    return Pattern{static_cast<std::uint8_t>(v), 0x81, 0, 0, 0, 0, 0, 0};
}
// Without a fixed second row, v == 0 gives eight zero bytes, which puts exactly one blank pattern
// into a set built from 0 to 255.
Pattern sparse_pattern(int v) {
    return Pattern{static_cast<std::uint8_t>(v), 0, 0, 0, 0, 0, 0, 0};
}

// Reads the saved file back from disk, so the checks see what was really written. Without a crop
// argument nothing is masked, and filler can then come only from a picture smaller than the
// screen.
Bytes prg_of(const Converter& c, const fs::path& path, int border = 0,
             const std::optional<CropRect>& crop = std::nullopt) {
    c.save_prg(path, border, crop);
    return tessel::test::read_bytes(path);
}

std::uint8_t screen_cell(const Bytes& prg, int col, int row) {
    return prg[SCREEN + 40 * row + col];
}
std::uint8_t colram_cell(const Bytes& prg, int col, int row) {
    return prg[COLRAM + 40 * row + col];
}

// Every cell of the 40 x 25 grid: the block's values where keep(col, row), else the filler
// and colour 0.
void expect_screen(const Bytes& prg, const Converter& c, int filler,
                   const std::function<bool(int, int)>& keep) {
    const std::vector<int> screen = c.result().encoded_char_map();
    const std::vector<int> colours = c.result().exported_d800_map();
    int wrong = 0;
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 40; ++col) {
            // Blocks are numbered by the picture's width, not by 40. In a 39-column picture, cell
            // (39, 0) would compute block 39, which is really cell (0, 1), so the maps may be
            // indexed only where this test holds.
            const bool in_picture = col < c.result().chars_x && row < c.result().chars_y;
            const bool kept = in_picture && keep(col, row);
            const int block = row * c.result().chars_x + col;
            const int want_screen = kept ? screen[block] : filler;
            const int want_colour = kept ? colours[block] : 0;
            if (screen_cell(prg, col, row) != want_screen ||
                colram_cell(prg, col, row) != want_colour) {
                // Reports the first five bad cells in detail and merely counts the rest, since one
                // wrong offset could spoil all 1000 cells.
                if (++wrong <= 5)
                    ADD_FAILURE() << "cell (" << col << ", " << row << "): screen "
                                  << int(screen_cell(prg, col, row)) << " want " << want_screen
                                  << ", colour " << int(colram_cell(prg, col, row)) << " want "
                                  << want_colour;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Slots from n_chars up to 255 must be all zero. That is what lets the first free slot serve as a
// blank filler character.
void expect_charset_slots(const Bytes& prg, const Converter& c) {
    for (int k = 0; k < 256; ++k) {
        const Pattern want = k < c.result().n_chars ? c.result().charset[k] : Pattern{};
        const Bytes got(prg.begin() + CHARSET + 8 * k, prg.begin() + CHARSET + 8 * k + 8);
        EXPECT_EQ(got, Bytes(want.begin(), want.end())) << "slot " << k;
    }
}

// ---- A picture one column narrower than the screen: 39 x 25 blocks, 100 characters ----

class PrgNarrow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Block b shows pattern b % 100, so the 975 blocks use 100 different patterns and leave
        // slots 100 to 255 free. The width of 39 x 8 = 312 pixels leaves one screen column to be
        // padded.
        png = draw_blocks(
            dir / "narrow.png", 39, 25, [](int b) { return solid_pattern(b % 100); },
            [](int) { return 0; }, 5);
        c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
        ASSERT_EQ(c.result().n_chars, 100);
        ASSERT_EQ(c.result().img_w, 312);
    }
    TempDir dir;
    fs::path png;
    Converter c;
};

TEST_F(PrgNarrow, FileIsTheTemplateOutsideThePatchedAreas) {
    const Bytes prg = prg_of(c, dir / "out.prg", 9);
    const Bytes tpl = tessel::Resources::build_prg_bytes();
    ASSERT_EQ(prg.size(), PRG_SIZE);
    ASSERT_EQ(tpl.size(), PRG_SIZE);
    // Inclusive ranges that are exactly the gaps between the patched areas: parameters 17 to 22,
    // screen 257 to 1256, colours 1281 to 2280, characters 2305 to 4352. Moving an area means
    // changing these bounds along with the constants at the top.
    const std::pair<int, int> fixed[] = {
        {0, 16}, {23, 256}, {1257, 1280}, {2281, 2304}, {4353, 4559}};
    for (auto [from, to] : fixed)
        for (int i = from; i <= to; ++i)
            EXPECT_EQ(prg[i], tpl[i]) << "offset " << i;
    EXPECT_EQ(Bytes(prg.begin(), prg.begin() + 14),
              (Bytes{0x01, 0x08, 0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x36, 0x34, 0x30, 0x30, 0x00, 0x00,
                     0x00}));
    EXPECT_EQ(prg[4353], 0x78);  // the viewer routine starts with SEI
}

TEST_F(PrgNarrow, LastColumnShowsTheFirstFreeSlotWithColourZero) {
    const Bytes prg = prg_of(c, dir / "out.prg");
    for (int row = 0; row < 25; ++row) {
        // 100 characters occupy slots 0 to 99, so the filler is slot 100.
        EXPECT_EQ(screen_cell(prg, 39, row), 100) << "row " << row;
        EXPECT_EQ(colram_cell(prg, 39, row), 0) << "row " << row;
    }
    EXPECT_EQ(colram_cell(prg, 0, 0), 5);
    expect_screen(prg, c, 100, [](int, int) { return true; });
    expect_charset_slots(prg, c);
}

// ---- Parameter bytes ----

TEST(PrgParameters, BytesFollowTheMode) {
    struct Case {
        tessel::ConversionSettings settings;
        Bytes params;  // $D021, $D022, $D023, $D024, mode switch
    };
    // The same mc0 and mc1 are set in all three cases to show when they count: HI writes zeros for
    // them, MC writes them to the second and third colour, and ECM takes all four colours from
    // ecm_bgs instead.
    const std::vector<Case> cases = {
        {{.mode = ScreenMode::HI, .bg = 6, .mc0 = 2, .mc1 = 5}, {6, 0, 0, 0, 0}},
        {{.mode = ScreenMode::MC, .bg = 6, .mc0 = 2, .mc1 = 5}, {6, 2, 5, 0, 1}},
        {{.mode = ScreenMode::ECM,
          .bg = 3,
          .mc0 = 2,
          .mc1 = 5,
          .ecm_bgs = tessel::EcmBackgrounds{3, 4, 13, 14}},
         {3, 4, 13, 14, 2}},
    };
    TempDir dir;
    const fs::path png = tessel::test::write_png(
        dir / "p.png",
        tessel::test::make_palette_image(16, 16, [](int x, int y) { return (x ^ y) & 1 ? 1 : 0; }));
    for (const auto& tc : cases) {
        SCOPED_TRACE(tessel::screen_mode_name(tc.settings.mode));
        Converter c;
        c.adopt(Converter::build(png, tc.settings));
        const Bytes prg = prg_of(c, dir / "out.prg", 11);
        EXPECT_EQ(
            Bytes(prg.begin() + PARAMS, prg.begin() + PARAMS + 6),
            (Bytes{11, tc.params[0], tc.params[1], tc.params[2], tc.params[3], tc.params[4]}));
    }
}

TEST(PrgParameters, BorderColourIsClampedToThePalette) {
    TempDir dir;
    const fs::path png = draw_blocks(dir / "p.png", 1, 1, solid_pattern);
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
    // Values outside 0 to 15 move to the nearest end, so 20 becomes 15 and not 4, as masking to
    // four bits would give.
    const std::pair<int, int> cases[] = {{20, 15}, {-3, 0}, {0, 0}, {15, 15}, {7, 7}};
    for (auto [given, written] : cases) {
        EXPECT_EQ(prg_of(c, dir / "out.prg", given)[PARAMS], written) << "border " << given;
    }
}

// ---- A whole screen of 256 characters ----

// 40 x 25 blocks, block b showing pattern (b + 7) mod 256: character k is pattern k + 7, and
// in the sparse family the blank pattern 0 is character 249.
class PrgFullSet : public ::testing::Test {
  protected:
    // Characters are numbered by first appearance: block 0 shows pattern 7 and becomes character
    // 0, and block 249 shows (249 + 7) % 256 = 0. The 1000 blocks go through all 256 patterns, so
    // no slot stays free.
    void convert(const std::function<Pattern(int)>& family) {
        const fs::path png =
            draw_blocks(dir / "full.png", 40, 25, [&](int b) { return family((b + 7) % 256); });
        c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
        ASSERT_EQ(c.result().n_chars, 256);
        ASSERT_EQ(c.result().chars_x, 40);
        ASSERT_EQ(c.result().chars_y, 25);
    }
    TempDir dir;
    Converter c;
};

TEST_F(PrgFullSet, NoBlankIsFineWithoutCropOrWithTheWholePictureAsCrop) {
    convert(solid_pattern);
    // The crop 0..39 by 0..24 covers each block, so it masks nothing and needs no filler, even
    // though the set is full.
    for (const std::optional<CropRect>& crop :
         {std::optional<CropRect>{}, std::optional<CropRect>{CropRect{0, 39, 0, 24}}}) {
        const Bytes prg = prg_of(c, dir / "out.prg", 0, crop);
        // A filler of -1 can never equal a byte, so a cell wrongly treated as masked would fail
        // here.
        expect_screen(prg, c, -1, [](int, int) { return true; });
        expect_charset_slots(prg, c);
    }
}

TEST_F(PrgFullSet, ActiveCropWithoutBlankIsRefusedAndLeavesTheTargetAlone) {
    convert(solid_pattern);
    const fs::path target = dir / "out.prg";
    // Existing content makes a partial or truncating write visible, which a missing file would
    // not.
    tessel::test::write_bytes(target, {1, 2, 3});
    try {
        // Masks just column 0, which is enough to need a filler; the picture itself fills the
        // screen and needs no padding.
        c.save_prg(target, 0, CropRect{1, 39, 0, 24});
        FAIL() << "no ConversionError";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "PRG export: the image needs padding or crop masking but the charset is "
                     "full (256 characters) with no blank character available.");
    }
    EXPECT_EQ(tessel::test::read_bytes(target), (Bytes{1, 2, 3}));
}

TEST_F(PrgFullSet, ActiveCropFillsWithTheLowestBlankCharacter) {
    convert(sparse_pattern);
    ASSERT_EQ(c.result().charset[249], Pattern{});
    // The bounds are left, right, top, bottom, all inclusive: columns 2 to 30 and rows 3 to 20
    // stay.
    const CropRect crop{2, 30, 3, 20};
    const Bytes prg = prg_of(c, dir / "out.prg", 0, crop);
    expect_screen(prg, c, 249, [&](int col, int row) {
        return col >= crop.left && col <= crop.right && row >= crop.top && row <= crop.bottom;
    });
    expect_charset_slots(prg, c);
}

// ---- Crop masking with free slots ----

TEST(PrgCrop, BoundsAreComparedWithoutClamping) {
    // The picture fills the screen, so filler cells here come from the crop alone. With 50
    // characters in use, slot 50 is free and serves as the filler.
    TempDir dir;
    const fs::path png =
        draw_blocks(dir / "p.png", 40, 25, [](int b) { return solid_pattern(b % 50); });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
    ASSERT_EQ(c.result().n_chars, 50);
    const std::vector<CropRect> crops = {
        {30, 45, 2, 20},   // right bound beyond the picture: active, keeps columns 30..39
        {-4, 10, -1, 30},  // bounds beyond every edge: keeps columns 0..10
        {41, 50, 0, 24},   // encloses no block: the whole screen is blank
        {5, 4, 0, 24},     // empty range
        {0, 39, 24, 24},   // only the last row
    };
    for (const CropRect& crop : crops) {
        SCOPED_TRACE(::testing::Message() << crop.left << ".." << crop.right << " x " << crop.top
                                          << ".." << crop.bottom);
        const Bytes prg = prg_of(c, dir / "out.prg", 0, crop);
        // expect_screen combines this test with the picture's own bounds, so a right bound of 45
        // still ends at column 39. For 5..4 the condition is never true and all 1000 cells must
        // hold the filler.
        expect_screen(prg, c, 50, [&](int col, int row) {
            return col >= crop.left && col <= crop.right && row >= crop.top && row <= crop.bottom;
        });
    }
}

// ---- ECM: the set is full at 64 ----

TEST(PrgEcm, FullSetOf64FillsWithTheLowestBlankNever64) {
    // In ECM the top two bits of a screen code select the background, leaving six bits for the
    // character. Code 64 would show character 0 on background 1 rather than an empty slot, so a
    // full set has to reuse a blank character it already contains.
    TempDir dir;
    // 8 x 8 blocks; block b shows pattern (b + 4) mod 64, so the blank pattern 0 is character
    // 60 (an even block, on BG0).
    const fs::path png = draw_blocks(
        dir / "ecm.png", 8, 8, [](int b) { return sparse_pattern((b + 4) % 64); },
        [](int b) { return b % 2 ? 2 : 6; });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::ECM,
                                   .bg = 6,
                                   .max_chars = 256,
                                   .ecm_bgs = tessel::EcmBackgrounds{6, 2, 0, 0}}));
    ASSERT_EQ(c.result().n_chars, 64);
    ASSERT_EQ(c.result().charset[60], Pattern{});

    const Bytes prg = prg_of(c, dir / "out.prg");
    EXPECT_EQ(prg[PARAMS + 5], 2);
    // The first cell to the right of the picture, and below it the first cell underneath: both
    // kinds of padding use character 60 with selector 0.
    EXPECT_EQ(screen_cell(prg, 8, 0), 60);
    EXPECT_EQ(screen_cell(prg, 0, 8), 60);
    EXPECT_EQ(screen_cell(prg, 1, 0), 64 + 1);  // selector 1 on block 1
    expect_screen(prg, c, 60, [](int, int) { return true; });
}

TEST(PrgEcm, FullSetOf64WithoutBlankIsRefused) {
    TempDir dir;
    // No crop is given; an 8 x 8 picture needs padding anyway, and with solid patterns none of the
    // 64 characters is blank.
    const fs::path png = draw_blocks(dir / "ecm.png", 8, 8, [](int b) { return solid_pattern(b); });
    Converter c;
    c.adopt(Converter::build(
        png,
        {.mode = ScreenMode::ECM, .max_chars = 64, .ecm_bgs = tessel::EcmBackgrounds{0, 2, 5, 6}}));
    ASSERT_EQ(c.result().n_chars, 64);
    EXPECT_THROW(c.save_prg(dir / "out.prg"), ConversionError);
    EXPECT_FALSE(fs::exists(dir / "out.prg"));
}

TEST(PrgEcm, SetBelow64UsesTheFirstFreeSlot) {
    TempDir dir;
    const fs::path png = draw_blocks(dir / "ecm.png", 4, 2, [](int b) { return solid_pattern(b); });
    Converter c;
    c.adopt(Converter::build(
        png,
        {.mode = ScreenMode::ECM, .max_chars = 64, .ecm_bgs = tessel::EcmBackgrounds{0, 2, 5, 6}}));
    // 4 x 2 blocks with distinct patterns give characters 0 to 7, so slot 8 is the filler. It is
    // below 64 and therefore carries no selector bits.
    ASSERT_EQ(c.result().n_chars, 8);
    expect_screen(prg_of(c, dir / "out.prg"), c, 8, [](int, int) { return true; });
}

// ---- Refusals ----

TEST(PrgRefusals, MessagesInOrderAndNothingWritten) {
    struct Case {
        const char* name;
        int cols, rows;   // blocks, all with distinct patterns
        int extra_width;  // pixels added to the right
        std::string message;
    };
    // Sizes in the messages are rounded up to whole blocks: 40 x 8 + 1 = 321 pixels is reported as
    // 328. The 20 x 15 case fits the screen, so its 300 characters are what gets refused. The last
    // case breaks both limits with 328 characters at 328 pixels, and fixes the order of the
    // checks.
    const std::vector<Case> cases = {
        {"one pixel too wide", 40, 1, 1,
         "PRG export requires an image no larger than 320×200 (current: 328×8)."},
        {"too high", 1, 26, 0,
         "PRG export requires an image no larger than 320×200 (current: 8×208)."},
        {"too many characters", 20, 15, 0,
         "PRG export supports up to 256 unique characters (current: 300)."},
        {"both: size first", 41, 8, 0,
         "PRG export requires an image no larger than 320×200 (current: 328×64)."},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        TempDir dir;
        const int w = tc.cols * 8 + tc.extra_width;
        const fs::path png = tessel::test::write_png(
            dir / "p.png", tessel::test::make_palette_image(w, tc.rows * 8, [&](int x, int y) {
                if (x >= tc.cols * 8) return 0;
                const int b = (y / 8) * tc.cols + x / 8;
                // The block number is split over two rows because it goes past 255: block 256
                // gives rows 0 and 1, block 0 gives 0 and 0. The constant third row keeps block 0
                // from being blank.
                const Pattern p{static_cast<std::uint8_t>(b & 0xFF),
                                static_cast<std::uint8_t>(b >> 8),
                                0x66,
                                0,
                                0,
                                0,
                                0,
                                0};
                // The highest bit is the leftmost pixel. The shift binds tighter than the &, so
                // this picks a single bit.
                return p[y % 8] >> (7 - x % 8) & 1;
            }));
        Converter c;
        // The limit of 2048 lets all 300 or 328 patterns through the conversion, so that the
        // export is what meets the excess.
        c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 2048}));
        const fs::path target = dir / "out.prg";
        tessel::test::write_bytes(target, {9, 9});
        try {
            c.save_prg(target);
            ADD_FAILURE() << "no ConversionError";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), tc.message);
        }
        EXPECT_EQ(tessel::test::read_bytes(target), (Bytes{9, 9}));
        // Counting the directory entries also catches a temporary file left behind by a refused
        // export, which comparing the target alone would miss.
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
            ++entries;
        EXPECT_EQ(entries, 2);  // the picture and the untouched target
    }
}

}  // namespace
