// SPDX-License-Identifier: MIT

// The conversion pipeline, run on small fixture pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/encoding.h"
#include "tessel/errors.h"
#include "tessel/palette.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::make_palette_image;
using test::TempDir;

// The palette colour of an output pixel (the output only ever holds palette colours).
int colour_at(const RgbImage& image, int x, int y) {
    const std::uint8_t* px = image.at(x, y);
    // Maps an RGB value back to its palette index. For a colour exactly in the palette the nearest
    // entry is that colour, so the tests can compare indices.
    return test::DEFAULT_PALETTE.nearest({float(px[0]), float(px[1]), float(px[2])});
}

class ConverterTest : public ::testing::Test {
  protected:
    // Calls that keep the default name write the same in.png, so a test that needs two pictures at
    // once has to give them names.
    fs::path picture(const RgbImage& image, const std::string& name = "in.png") {
        return test::write_png(dir / name, image);
    }

    TempDir dir;
    Converter converter;
};

TEST_F(ConverterTest, HiBlockAllBackgroundTakesTheNextColourAsForeground) {
    struct Case {
        int bg, expected_fg;
    };
    // With no other colour in the block, the foreground is (bg + 1) mod 16: 6 gives 7 and 15 wraps
    // round to 0.
    for (const Case c : {Case{6, 7}, Case{15, 0}}) {
        converter.adopt(
            Converter::build(picture(make_palette_image(8, 8, [&](int, int) { return c.bg; })),
                             {.mode = ScreenMode::HI, .bg = c.bg, .max_chars = 256}));
        EXPECT_EQ(converter.result().block_ci[0].fg, c.expected_fg);
        // Background pixels are 0 bits, so the pattern is empty, and the chosen foreground shows
        // just in the colour data.
        EXPECT_EQ(converter.result().charset[0], Pattern{});
        EXPECT_EQ(converter.result().d800_map, std::vector<int>{c.expected_fg});
    }
}

TEST_F(ConverterTest, HiForegroundIsTheMostFrequentFirstMetColour) {
    // 20 pixels each of 3 and 9, colour 9 first in row-major order, the rest background 0.
    const auto image = make_palette_image(8, 8, [](int x, int y) {
        // The row-major index: 9 fills rows 0 and 1 and half of row 2, then 3 takes the next 20
        // pixels, which leaves 24 for the background.
        const int i = y * 8 + x;
        if (i < 20) return 9;
        if (i < 40) return 3;
        return 0;
    });
    converter.adopt(Converter::build(picture(image), {.mode = ScreenMode::HI, .max_chars = 256}));
    // The background has the most pixels but is not a candidate. The 20 to 20 tie goes to 9
    // because it is met first; choosing the lower index would give 3.
    EXPECT_EQ(converter.result().block_ci[0].fg, 9);
}

TEST_F(ConverterTest, EcmRepeatedBackgroundsResolveToTheirFirstPosition) {
    // Blocks in many colours: with backgrounds 5, 0, 0, 0 positions 2 and 3 repeat 1.
    const auto image = make_palette_image(64, 16, [](int x, int y) {
        // Blocks are numbered 0 to 15, eight to a row. Block 3 mixes colours 3 and 21 % 16 = 5,
        // while block 0 is all 0, so both distinct backgrounds occur.
        const int block = y / 8 * 8 + x / 8;
        return (x + y) % 3 == 0 ? block % 16 : (block * 7) % 16;
    });
    converter.adopt(
        Converter::build(picture(image), {.mode = ScreenMode::ECM,
                                          .bg = 5,
                                          .max_chars = 64,
                                          .ecm_bgs = tessel::EcmBackgrounds{5, 0, 0, 0}}));
    bool saw_position_1 = false;
    for (const ColourInfo& ci : converter.result().block_ci) {
        EXPECT_LT(ci.bg_sel, 2);
        EXPECT_EQ(ci.bg, ci.bg_sel == 0 ? 5 : 0);
        saw_position_1 = saw_position_1 || ci.bg_sel == 1;
    }
    // Guards the loop above, which would also pass if each block had picked position 0.
    EXPECT_TRUE(saw_position_1);
}

TEST_F(ConverterTest, McBackgroundEqualToMc0EncodesAsCode1AndStillShowsBlack) {
    // Left half black, right half colour 5 (mc1).
    const auto image = make_palette_image(8, 8, [](int x, int) { return x < 4 ? 0 : 5; });
    converter.adopt(
        Converter::build(picture(image), {.mode = ScreenMode::MC, .mc1 = 5, .max_chars = 256}));
    // Each row has four two-bit codes. Black matches both the background (00) and mc0 (01) and
    // must come out as 01; colour 5 is mc1, code 10.
    for (std::uint8_t row : converter.result().charset[0])
        EXPECT_EQ(row, 0b01'01'10'10);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(colour_at(converter.result().output_img, x, 0), x < 4 ? 0 : 5);
}

TEST_F(ConverterTest, McBlockOfSharedColoursOnlyHasD800Zero) {
    // Each pixel pair has one colour, because x / 2 is the same for both columns. Colours 6 and 2
    // are the background and mc0, so no pair needs a colour of the block's own and its entry must
    // be 0.
    const auto image =
        make_palette_image(8, 8, [](int x, int y) { return (x / 2 + y) % 2 ? 2 : 6; });
    converter.adopt(Converter::build(
        picture(image), {.mode = ScreenMode::MC, .bg = 6, .mc0 = 2, .mc1 = 5, .max_chars = 256}));
    EXPECT_EQ(converter.result().block_ci[0].d800, 0);
    EXPECT_EQ(converter.result().d800_map, std::vector<int>{0});
}

TEST_F(ConverterTest, McUsesTheBlocksOwnColourWhenItHelps) {
    // Colour 7 (yellow) is not shared, so it comes from colour RAM and shows in the output.
    const auto image = make_palette_image(8, 8, [](int x, int) { return x < 4 ? 7 : 0; });
    converter.adopt(Converter::build(
        picture(image), {.mode = ScreenMode::MC, .mc0 = 2, .mc1 = 5, .max_chars = 256}));
    EXPECT_EQ(converter.result().block_ci[0].d800, 7);
    // Colour 7 is code 11, the block's own colour. Black is 00 here and not 01, because mc0 is 2
    // and leaves black to the background.
    EXPECT_EQ(converter.result().charset[0][0], 0b11'11'00'00);
    EXPECT_EQ(colour_at(converter.result().output_img, 1, 3), 7);
}

TEST_F(ConverterTest, McOddColumnsPlayNoPartWithoutDiffusion) {
    // Even columns white, odd columns red: the pairs show white in both pixels.
    const auto image = make_palette_image(8, 8, [](int x, int) { return x % 2 ? 2 : 1; });
    converter.adopt(Converter::build(
        picture(image), {.mode = ScreenMode::MC, .mc0 = 1, .mc1 = 2, .max_chars = 256}));
    // A multicolour pixel covers two columns, and the even one alone decides. White is mc0, so
    // each pair is 01; red, which is mc1, must not appear.
    for (std::uint8_t row : converter.result().charset[0])
        EXPECT_EQ(row, 0b01'01'01'01);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(colour_at(converter.result().output_img, x, 5), 1);
}

// All 12 blocks are the same, so they could share one character. Here block i must get character
// i, and a budget of exactly 12 is enough while 11 is refused.
TEST_F(ConverterTest, OneToOneGivesEveryBlockItsOwnCharacter) {
    const auto image = make_palette_image(32, 24, [](int, int) { return 1; });  // 12 blocks
    converter.adopt(Converter::build(
        picture(image), {.mode = ScreenMode::HI, .max_chars = 12, .one_to_one = true}));
    EXPECT_EQ(converter.result().n_chars, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(converter.result().char_map[i], i);

    try {
        converter.adopt(Converter::build(
            picture(image), {.mode = ScreenMode::HI, .max_chars = 11, .one_to_one = true}));
        FAIL() << "expected a refusal";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "1:1 conversion needs one character per block — this image has 12 blocks "
                     "(4×3) but max chars is 11.");
    }
}

TEST_F(ConverterTest, OneToOneMessageUsesTheEcmCap) {
    // 80 blocks fit the 256 asked for, so the refusal has to come from the ECM limit of 64, which
    // the message must name instead of the requested budget.
    const auto image = make_palette_image(80, 64, [](int, int) { return 1; });  // 10 x 8 blocks
    try {
        converter.adopt(Converter::build(
            picture(image), {.mode = ScreenMode::ECM, .max_chars = 256, .one_to_one = true}));
        FAIL() << "expected a refusal";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "1:1 conversion needs one character per block — this image has 80 blocks "
                     "(10×8) but max chars is 64.");
    }
}

// A picture of distinct blocks: block i shows the bits of i + 1 as white rows on black.
RgbImage distinct_blocks(int blocks_x, int blocks_y) {
    return make_palette_image(blocks_x * 8, blocks_y * 8, [&](int x, int y) {
        const int block = y / 8 * blocks_x + x / 8 + 1;
        const int row = y % 8, col = x % 8;
        // Rows 0 to 3 show three bits of the number each, in columns 5 to 7; rows 4 to 7 repeat
        // them with column 0 set. Number 10 is binary 1010, so row 0 shows 2 (column 6) and row 1
        // shows 1 (column 7). Twelve bits keep the blocks distinct up to number 4095.
        const int bits = ((block >> (row % 4 * 3)) & 7) | (row >= 4 ? 0x80 : 0);
        return (bits >> (7 - col) & 1) ? 1 : 0;
    });
}

// A budget of 1 for 24 different blocks leaves no choice of character, so each screen mode and
// dither method must give a map of zeros.
TEST_F(ConverterTest, BudgetOfOneMapsEveryBlockToCharacterZero) {
    const fs::path path = picture(distinct_blocks(6, 4));
    for (ScreenMode mode : SCREEN_MODES) {
        for (const DitherMethodInfo& method : DITHER_METHODS) {
            SCOPED_TRACE(std::string(screen_mode_name(mode)) + " " + std::string(method.name));
            const ConversionResult r = Converter::build(
                path, {.mode = mode, .mc0 = 2, .mc1 = 5, .max_chars = 1, .dither = method.method});
            EXPECT_EQ(r.n_chars, 1);
            EXPECT_EQ(r.char_map, std::vector<int>(24, 0));
        }
    }
}

// In ECM two bits of the screen code select the background, which leaves six bits for the
// character, so 64 values. The 100 blocks and the budget of 256 both exceed that.
TEST_F(ConverterTest, EcmCapsTheBudgetAt64) {
    converter.adopt(Converter::build(picture(distinct_blocks(10, 10)),
                                     {.mode = ScreenMode::ECM, .max_chars = 256}));
    EXPECT_EQ(converter.result().n_chars, 64);
}

// The picture does not exist, so the budget message can appear only if the check comes before the
// file is opened. The budgets lie on both sides of the range: 0 and 2049 are the nearest refused
// values.
TEST_F(ConverterTest, BudgetOutsideTheRangeIsRefusedBeforeTheFileIsOpened) {
    for (ScreenMode mode : SCREEN_MODES) {
        for (int budget : {0, 2049, -5}) {
            try {
                converter.adopt(
                    Converter::build(dir / "missing.png", {.mode = mode, .max_chars = budget}));
                FAIL() << "expected a refusal";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Max chars must be between 1 and 2048 (8 C64 charsets of 256) — got " +
                              std::to_string(budget) + ".");
            }
        }
    }
}

// The picture itself is valid, so each refusal comes from the settings. Palette indices run from 0
// to 15: the cases are one above, one below, and a bad entry in the last ECM position.
TEST_F(ConverterTest, ColourOutsideThePaletteIsRefused) {
    const fs::path path = picture(make_palette_image(8, 8, [](int, int) { return 1; }));
    EXPECT_THROW(converter.adopt(
                     Converter::build(path, {.mode = ScreenMode::HI, .bg = 16, .max_chars = 256})),
                 ConversionError);
    EXPECT_THROW(converter.adopt(
                     Converter::build(path, {.mode = ScreenMode::MC, .mc0 = -1, .max_chars = 256})),
                 ConversionError);
    EXPECT_THROW(
        converter.adopt(Converter::build(path, {.mode = ScreenMode::ECM,
                                                .max_chars = 256,
                                                .ecm_bgs = tessel::EcmBackgrounds{0, 0, 0, 99}})),
        ConversionError);
    EXPECT_EQ(parse_screen_mode("hi"), std::nullopt);  // mode names are read exactly
}

// Sizes are rounded up to whole blocks: 321 gives 41 blocks or 328 pixels, 201 gives 26 blocks or
// 208. That leaves seven padded columns and seven padded rows.
TEST_F(ConverterTest, PicturesArePaddedRightAndBelowWithTheFillColour) {
    const auto image = make_palette_image(321, 201, [](int, int) { return 1; });
    const fs::path path = picture(image);
    struct Case {
        ScreenMode mode;
        int bg;
        tessel::EcmBackgrounds ecm;
        int fill;
    };
    // HI fills with bg. ECM fills with the first entry of ecm_bgs, and since bg is 2 there while
    // that entry is 5, a mix-up would show.
    for (const Case& c :
         {Case{ScreenMode::HI, 6, {6, 0, 0, 0}, 6}, Case{ScreenMode::ECM, 2, {5, 2, 0, 0}, 5}}) {
        SCOPED_TRACE(std::string(screen_mode_name(c.mode)));
        converter.adopt(Converter::build(
            path, {.mode = c.mode, .bg = c.bg, .max_chars = 256, .ecm_bgs = c.ecm}));
        EXPECT_EQ(converter.result().img_w, 328);
        EXPECT_EQ(converter.result().img_h, 208);
        EXPECT_EQ(converter.result().chars_x, 41);
        EXPECT_EQ(converter.result().chars_y, 26);
        EXPECT_EQ(colour_at(converter.result().output_img, 320, 0), 1);
        EXPECT_EQ(colour_at(converter.result().output_img, 321, 0), c.fill);
        EXPECT_EQ(colour_at(converter.result().output_img, 327, 207), c.fill);
        EXPECT_EQ(colour_at(converter.result().output_img, 0, 201), c.fill);
    }
}

TEST_F(ConverterTest, TransparentPixelsTakeTheFillColourButAColourKeyIsUsedAsStored) {
    // RGBA: left half fully transparent with stray red values, right half opaque white.
    test::RawPng rgba;
    rgba.width = rgba.height = 8;
    rgba.colour_type = 6;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool clear = x < 4;
            rgba.raw.insert(rgba.raw.end(),
                            {std::uint8_t(clear ? 200 : 255), std::uint8_t(clear ? 10 : 255),
                             std::uint8_t(clear ? 10 : 255), std::uint8_t(clear ? 0 : 255)});
        }
    test::write_bytes(dir / "rgba.png", test::encode_raw_png(rgba));
    converter.adopt(
        Converter::build(dir / "rgba.png", {.mode = ScreenMode::HI, .bg = 6, .max_chars = 256}));
    EXPECT_EQ(converter.result().charset[0][0], 0x0F);  // transparent half is background blue
    EXPECT_EQ(colour_at(converter.result().output_img, 0, 0), 6);

    // RGB with a colour key on white: the key colour still counts as white.
    test::RawPng keyed;
    keyed.width = keyed.height = 8;
    keyed.colour_type = 2;
    for (int i = 0; i < 64; ++i)
        keyed.raw.insert(keyed.raw.end(), {255, 255, 255});
    // For colour type 2 the tRNS chunk holds one RGB colour as three 16-bit values, high byte
    // first; 0, 255 three times is white.
    keyed.trns = std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255};
    test::write_bytes(dir / "keyed.png", test::encode_raw_png(keyed));
    converter.adopt(
        Converter::build(dir / "keyed.png", {.mode = ScreenMode::HI, .bg = 6, .max_chars = 256}));
    // If the key were applied, the block would be all background 6, with foreground 7 and an empty
    // pattern. Foreground 1 and full rows show that white was kept.
    EXPECT_EQ(converter.result().block_ci[0].fg, 1);
    EXPECT_EQ(converter.result().charset[0][0], 0xFF);
}

TEST_F(ConverterTest, ProgressIsReportedAfterEveryBlockAndOnceMoreAtTheEnd) {
    std::vector<std::pair<int, int>> calls;
    converter.adopt(
        Converter::build(picture(distinct_blocks(3, 2)), {.mode = ScreenMode::HI, .max_chars = 256},
                         [&](int done, int total) { calls.emplace_back(done, total); }));
    // One report follows each of the six blocks, and the closing one repeats 6 of 6, so there are
    // seven calls. The exact list also fixes their order.
    const std::vector<std::pair<int, int>> expected{{1, 6}, {2, 6}, {3, 6}, {4, 6},
                                                    {5, 6}, {6, 6}, {6, 6}};
    EXPECT_EQ(calls, expected);
}

TEST_F(ConverterTest, SubstitutedBlocksKeepTheirOwnColoursAndAreNotRemembered) {
    // Block 0 white on black creates character 0; blocks 1 and 2 hold the same new pattern in
    // red, so with a budget of 1 both are substituted by character 0 in their own colours.
    const auto image = make_palette_image(24, 8, [](int x, int y) {
        if (x < 8) return (x + y) % 2 ? 1 : 0;
        return x % 8 < 4 ? 2 : 0;
    });
    converter.adopt(Converter::build(picture(image), {.mode = ScreenMode::HI, .max_chars = 1}));
    EXPECT_EQ(converter.result().char_map, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(converter.result().d800_map, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(converter.result().block_ci[2].fg, 2);
    // The output draws character 0's checkerboard in red for the substituted blocks.
    EXPECT_EQ(colour_at(converter.result().output_img, 9, 0), 2);
    // Column 8 is red in the source, but column 0 of the checkerboard is clear in row 0, so the
    // background here shows that the character's pattern is drawn.
    EXPECT_EQ(colour_at(converter.result().output_img, 8, 0), 0);
}

// The normal layout has 40 characters a row, 320 pixels, so the 41st starts a second row and the
// height is 16.
TEST_F(ConverterTest, SheetLayouts) {
    converter.adopt(Converter::build(picture(distinct_blocks(41, 1)),
                                     {.mode = ScreenMode::HI, .max_chars = 256}));
    ASSERT_EQ(converter.result().n_chars, 41);
    EXPECT_EQ(converter.result().charset_img.width, 320);
    EXPECT_EQ(converter.result().charset_img.height, 16);
    // The second row has just character 40, in columns 0 to 7; the unused cells must be black.
    for (int x = 8; x < 320; ++x)
        for (int y = 8; y < 16; ++y)
            ASSERT_EQ(colour_at(converter.result().charset_img, x, y), 0);

    const RgbImage row = converter.result().render_sheet(true);
    EXPECT_EQ(row.width, 328);
    EXPECT_EQ(row.height, 8);

    // An empty selection is not the same as no selection: it gives one blank 8 by 8 cell, not a
    // picture of size zero.
    const RgbImage empty = converter.result().render_sheet(false, std::set<int>{});
    EXPECT_EQ(empty, RgbImage(8, 8));
}

TEST_F(ConverterTest, FilteredSheetShowsTheChosenCharactersInTheirCreatorsColours) {
    // Eight blocks of different patterns and foregrounds: block i is colour i + 1 on black.
    const auto image = make_palette_image(64, 8, [](int x, int y) {
        const int block = x / 8;
        return (x % 8 <= block && y % 2 == 0) ? block + 1 : 0;
    });
    converter.adopt(Converter::build(picture(image), {.mode = ScreenMode::HI, .max_chars = 256}));
    ASSERT_EQ(converter.result().n_chars, 8);
    // Character 99 does not exist and is skipped, which leaves two cells. The set is sorted, so 3
    // comes before 7 although 7 is written first.
    const RgbImage sheet = converter.result().render_sheet(false, std::set<int>{7, 3, 99});
    ASSERT_EQ(sheet.width, 16);
    ASSERT_EQ(sheet.height, 8);
    EXPECT_EQ(colour_at(sheet, 0, 0), 4);  // character 3, made by block 3 in colour 4
    EXPECT_EQ(colour_at(sheet, 8, 0), 8);  // character 7, colour 8
    EXPECT_EQ(colour_at(sheet, 15, 0), 8);
    EXPECT_EQ(colour_at(sheet, 8, 1), 0);
}

// ---- One result, replaced whole ----

// Every export and view of a Converter; each must refuse while it holds no result.
struct ResultUse {
    const char* name;
    std::function<void(const Converter&, const fs::path&)> use;
};

std::vector<ResultUse> result_uses() {
    // The lambdas capture crop by value because they are called after this function has returned.
    const CropRect crop{0, 0, 0, 0};
    return {
        {"save_charset binary",
         [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Binary); }},
        {"save_charset source",
         [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Source); }},
        {"save_char_map binary",
         [=](const Converter& c, const fs::path& p) {
             c.save_char_map(p, ExportFormat::Binary, {.crop = crop});
         }},
        {"save_char_map source",
         [](const Converter& c, const fs::path& p) { c.save_char_map(p, ExportFormat::Source); }},
        {"save_d800_map binary",
         [](const Converter& c, const fs::path& p) {
             c.save_d800_map(p, ExportFormat::Binary,
                             {.crop = std::nullopt, .compress_d800 = true});
         }},
        {"save_d800_map source",
         [](const Converter& c, const fs::path& p) { c.save_d800_map(p, ExportFormat::Source); }},
        {"save_output_png", [](const Converter& c, const fs::path& p) { c.save_output_png(p); }},
        {"save_sheet_png",
         [](const Converter& c, const fs::path& p) { c.save_sheet_png(p, false); }},
        {"save_prg", [](const Converter& c, const fs::path& p) { c.save_prg(p); }},
        {"char_map_text", [](const Converter& c, const fs::path&) { c.char_map_text(); }},
        {"d800_map_text", [](const Converter& c, const fs::path&) { c.d800_map_text(); }},
        {"cropped_char_map",
         [=](const Converter& c, const fs::path&) { c.cropped_char_map(crop); }},
        {"cropped_d800_map",
         [=](const Converter& c, const fs::path&) { c.cropped_d800_map(crop, false); }},
        {"cropped_output_img",
         [=](const Converter& c, const fs::path&) { c.cropped_output_img(crop); }},
        {"cropped_char_indices",
         [=](const Converter& c, const fs::path&) { c.cropped_char_indices(crop); }},
        {"two_byte_map_note",
         [](const Converter& c, const fs::path&) { c.two_byte_map_note(std::nullopt); }},
        {"result", [](const Converter& c, const fs::path&) { c.result(); }},
    };
}

TEST_F(ConverterTest, WithoutAResultEveryExportRefusesAndWritesNothing) {
    const fs::path good = picture(distinct_blocks(4, 3));
    for (const bool cleared : {false, true}) {
        SCOPED_TRACE(cleared ? "cleared" : "new");
        // Hides the fixture's converter, so each round starts with a new one; after clear() it
        // must behave just like one that never held a result.
        Converter converter;
        if (cleared) {
            converter.adopt(Converter::build(good, {.mode = ScreenMode::HI}));
            converter.clear();
        }
        EXPECT_FALSE(converter.has_result());
        EXPECT_EQ(converter.shared_result(), nullptr);
        for (const ResultUse& use : result_uses()) {
            SCOPED_TRACE(use.name);
            const fs::path target = dir / use.name;
            try {
                use.use(converter, target);
                // ADD_FAILURE lets the loop go on to the remaining uses, where FAIL would end the
                // test.
                ADD_FAILURE() << "no refusal";
            } catch (const ConversionError& e) {
                EXPECT_STREQ(e.what(), "No conversion result.");
            }
            // The refusal must come before the file is created, or an empty file would be left
            // behind.
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

// The static build returns a result or throws, and adopt is the step that puts a result into a
// Converter. The three cases fail for different reasons, so the test asks for Error and not a
// narrower type.
TEST_F(ConverterTest, FailedBuildThrowsAndLeavesTheHeldResultAlone) {
    const fs::path good = picture(distinct_blocks(4, 3));  // 12 blocks
    struct Case {
        const char* what;
        ConversionSettings settings;
        fs::path picture;
    };
    const Case cases[] = {
        {"budget out of range", {.mode = ScreenMode::MC, .mc0 = 2, .mc1 = 5, .max_chars = 0}, good},
        {"impossible 1:1", {.mode = ScreenMode::ECM, .max_chars = 11, .one_to_one = true}, good},
        {"missing file", {.mode = ScreenMode::HI}, dir / "missing.png"},
    };
    converter.adopt(Converter::build(good, {.mode = ScreenMode::HI}));
    const std::shared_ptr<const ConversionResult> held = converter.shared_result();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Converter::build(c.picture, c.settings), Error);
        // Compares the pointers, so even an equal result put in place of the old one would fail.
        EXPECT_EQ(converter.shared_result(), held);
    }
}

TEST_F(ConverterTest, CancelledBuildStopsAtOnce) {
    const fs::path path = picture(distinct_blocks(3, 2));  // 6 blocks: 7 reports
    // Cancels at the first report, in the middle and at the closing one. Even at call 7, with all
    // six blocks done, the exception must reach the caller and no result is returned.
    for (int stop_at_call : {1, 4, 7}) {
        SCOPED_TRACE(stop_at_call);
        int calls = 0;
        EXPECT_THROW(Converter::build(path, {.mode = ScreenMode::MC, .mc0 = 2, .mc1 = 5},
                                      [&](int, int) {
                                          if (++calls == stop_at_call) throw Cancelled();
                                      }),
                     Cancelled);
        EXPECT_EQ(calls, stop_at_call);  // it stopped at once
    }
}

TEST_F(ConverterTest, ResultIsBuiltApartAndTakenOverWhole) {
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    ConversionResult built =
        Converter::build(picture(distinct_blocks(3, 1), "three.png"), settings);
    EXPECT_EQ(built.n_chars, 3);
    EXPECT_FALSE(converter.has_result());  // building touched no Converter
    converter.adopt(std::move(built));
    // This shared pointer keeps the three-block result alive when the next adopt replaces it in
    // the converter, so its holder does not see a mix of two results.
    const std::shared_ptr<const ConversionResult> shown = converter.shared_result();
    ASSERT_EQ(shown->n_chars, 3);

    converter.adopt(Converter::build(picture(distinct_blocks(5, 1), "five.png"), settings));
    EXPECT_EQ(converter.result().n_chars, 5);
    EXPECT_EQ(converter.result().chars_x, 5);
    // A holder of the earlier result still sees all of it, unchanged.
    EXPECT_EQ(shown->n_chars, 3);
    EXPECT_EQ(shown->chars_x, 3);
    EXPECT_EQ(shown->char_map, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace tessel
