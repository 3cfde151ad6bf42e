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
    return test::DEFAULT_PALETTE.nearest({float(px[0]), float(px[1]), float(px[2])});
}

class ConverterTest : public ::testing::Test {
  protected:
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
    for (const Case c : {Case{6, 7}, Case{15, 0}}) {
        converter.convert(picture(make_palette_image(8, 8, [&](int, int) { return c.bg; })),
                          ScreenMode::HI, c.bg, 0, 0, 256, DitherMethod::None);
        EXPECT_EQ(converter.result().block_ci[0].fg, c.expected_fg);
        EXPECT_EQ(converter.result().charset[0], Pattern{});
        EXPECT_EQ(converter.result().d800_map, std::vector<int>{c.expected_fg});
    }
}

TEST_F(ConverterTest, HiForegroundIsTheMostFrequentFirstMetColour) {
    // 20 pixels each of 3 and 9, colour 9 first in row-major order, the rest background 0.
    const auto image = make_palette_image(8, 8, [](int x, int y) {
        const int i = y * 8 + x;
        if (i < 20) return 9;
        if (i < 40) return 3;
        return 0;
    });
    converter.convert(picture(image), ScreenMode::HI, 0, 0, 0, 256, DitherMethod::None);
    EXPECT_EQ(converter.result().block_ci[0].fg, 9);
}

TEST_F(ConverterTest, EcmRepeatedBackgroundsResolveToTheirFirstPosition) {
    // Blocks in many colours: with backgrounds 5, 0, 0, 0 positions 2 and 3 repeat 1.
    const auto image = make_palette_image(64, 16, [](int x, int y) {
        const int block = y / 8 * 8 + x / 8;
        return (x + y) % 3 == 0 ? block % 16 : (block * 7) % 16;
    });
    converter.convert(picture(image), ScreenMode::ECM, 5, 0, 0, 64, DitherMethod::None,
                      Converter::EcmBackgrounds{5, 0, 0, 0});
    bool saw_position_1 = false;
    for (const ColourInfo& ci : converter.result().block_ci) {
        EXPECT_LT(ci.bg_sel, 2);
        EXPECT_EQ(ci.bg, ci.bg_sel == 0 ? 5 : 0);
        saw_position_1 = saw_position_1 || ci.bg_sel == 1;
    }
    EXPECT_TRUE(saw_position_1);
}

TEST_F(ConverterTest, McBackgroundEqualToMc0EncodesAsCode1AndStillShowsBlack) {
    // Left half black, right half colour 5 (mc1).
    const auto image = make_palette_image(8, 8, [](int x, int) { return x < 4 ? 0 : 5; });
    converter.convert(picture(image), ScreenMode::MC, 0, 0, 5, 256, DitherMethod::None);
    for (std::uint8_t row : converter.result().charset[0])
        EXPECT_EQ(row, 0b01'01'10'10);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(colour_at(converter.result().output_img, x, 0), x < 4 ? 0 : 5);
}

TEST_F(ConverterTest, McBlockOfSharedColoursOnlyHasD800Zero) {
    const auto image =
        make_palette_image(8, 8, [](int x, int y) { return (x / 2 + y) % 2 ? 2 : 6; });
    converter.convert(picture(image), ScreenMode::MC, 6, 2, 5, 256, DitherMethod::None);
    EXPECT_EQ(converter.result().block_ci[0].d800, 0);
    EXPECT_EQ(converter.result().d800_map, std::vector<int>{0});
}

TEST_F(ConverterTest, McUsesTheBlocksOwnColourWhenItHelps) {
    // Colour 7 (yellow) is not shared, so it comes from colour RAM and shows in the output.
    const auto image = make_palette_image(8, 8, [](int x, int) { return x < 4 ? 7 : 0; });
    converter.convert(picture(image), ScreenMode::MC, 0, 2, 5, 256, DitherMethod::None);
    EXPECT_EQ(converter.result().block_ci[0].d800, 7);
    EXPECT_EQ(converter.result().charset[0][0], 0b11'11'00'00);
    EXPECT_EQ(colour_at(converter.result().output_img, 1, 3), 7);
}

TEST_F(ConverterTest, McOddColumnsPlayNoPartWithoutDiffusion) {
    // Even columns white, odd columns red: the pairs show white in both pixels.
    const auto image = make_palette_image(8, 8, [](int x, int) { return x % 2 ? 2 : 1; });
    converter.convert(picture(image), ScreenMode::MC, 0, 1, 2, 256, DitherMethod::None);
    for (std::uint8_t row : converter.result().charset[0])
        EXPECT_EQ(row, 0b01'01'01'01);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(colour_at(converter.result().output_img, x, 5), 1);
}

TEST_F(ConverterTest, OneToOneGivesEveryBlockItsOwnCharacter) {
    const auto image = make_palette_image(32, 24, [](int, int) { return 1; });  // 12 blocks
    converter.convert(picture(image), ScreenMode::HI, 0, 0, 0, 12, DitherMethod::None, std::nullopt,
                      false, true);
    EXPECT_EQ(converter.result().n_chars, 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(converter.result().char_map[i], i);

    try {
        converter.convert(picture(image), ScreenMode::HI, 0, 0, 0, 11, DitherMethod::None,
                          std::nullopt, false, true);
        FAIL() << "expected a refusal";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "1:1 conversion needs one character per block — this image has 12 blocks "
                     "(4×3) but max chars is 11.");
    }
}

TEST_F(ConverterTest, OneToOneMessageUsesTheEcmCap) {
    const auto image = make_palette_image(80, 64, [](int, int) { return 1; });  // 10 x 8 blocks
    try {
        converter.convert(picture(image), ScreenMode::ECM, 0, 0, 0, 256, DitherMethod::None,
                          std::nullopt, false, true);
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
        const int bits = ((block >> (row % 4 * 3)) & 7) | (row >= 4 ? 0x80 : 0);
        return (bits >> (7 - col) & 1) ? 1 : 0;
    });
}

TEST_F(ConverterTest, BudgetOfOneMapsEveryBlockToCharacterZero) {
    const fs::path path = picture(distinct_blocks(6, 4));
    for (ScreenMode mode : SCREEN_MODES) {
        for (DitherMethod method : DITHER_METHODS) {
            SCOPED_TRACE(std::string(screen_mode_name(mode)) + " " +
                         std::string(dither_method_name(method)));
            converter.convert(path, mode, 0, 2, 5, 1, method);
            EXPECT_EQ(converter.result().n_chars, 1);
            EXPECT_EQ(converter.result().char_map, std::vector<int>(24, 0));
        }
    }
}

TEST_F(ConverterTest, EcmCapsTheBudgetAt64) {
    converter.convert(picture(distinct_blocks(10, 10)), ScreenMode::ECM, 0, 0, 0, 256,
                      DitherMethod::None);
    EXPECT_EQ(converter.result().n_chars, 64);
}

TEST_F(ConverterTest, BudgetOutsideTheRangeIsRefusedBeforeTheFileIsOpened) {
    for (ScreenMode mode : SCREEN_MODES) {
        for (int budget : {0, 2049, -5}) {
            try {
                converter.convert(dir / "missing.png", mode, 0, 0, 0, budget, DitherMethod::None);
                FAIL() << "expected a refusal";
            } catch (const ConversionError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Max chars must be between 1 and 2048 (8 C64 charsets of 256) — got " +
                              std::to_string(budget) + ".");
            }
        }
    }
}

TEST_F(ConverterTest, ColourOutsideThePaletteIsRefused) {
    const fs::path path = picture(make_palette_image(8, 8, [](int, int) { return 1; }));
    EXPECT_THROW(converter.convert(path, ScreenMode::HI, 16, 0, 0, 256, DitherMethod::None),
                 ConversionError);
    EXPECT_THROW(converter.convert(path, ScreenMode::MC, 0, -1, 0, 256, DitherMethod::None),
                 ConversionError);
    EXPECT_THROW(converter.convert(path, ScreenMode::ECM, 0, 0, 0, 256, DitherMethod::None,
                                   Converter::EcmBackgrounds{0, 0, 0, 99}),
                 ConversionError);
    EXPECT_EQ(parse_screen_mode("hi"), std::nullopt);  // mode names are read exactly
}

TEST_F(ConverterTest, PicturesArePaddedRightAndBelowWithTheFillColour) {
    const auto image = make_palette_image(321, 201, [](int, int) { return 1; });
    const fs::path path = picture(image);
    struct Case {
        ScreenMode mode;
        int bg;
        Converter::EcmBackgrounds ecm;
        int fill;
    };
    for (const Case& c :
         {Case{ScreenMode::HI, 6, {6, 0, 0, 0}, 6}, Case{ScreenMode::ECM, 2, {5, 2, 0, 0}, 5}}) {
        SCOPED_TRACE(std::string(screen_mode_name(c.mode)));
        converter.convert(path, c.mode, c.bg, 0, 0, 256, DitherMethod::None, c.ecm);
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
    converter.convert(dir / "rgba.png", ScreenMode::HI, 6, 0, 0, 256, DitherMethod::None);
    EXPECT_EQ(converter.result().charset[0][0], 0x0F);  // transparent half is background blue
    EXPECT_EQ(colour_at(converter.result().output_img, 0, 0), 6);

    // RGB with a colour key on white: the key colour still counts as white.
    test::RawPng keyed;
    keyed.width = keyed.height = 8;
    keyed.colour_type = 2;
    for (int i = 0; i < 64; ++i)
        keyed.raw.insert(keyed.raw.end(), {255, 255, 255});
    keyed.trns = std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255};
    test::write_bytes(dir / "keyed.png", test::encode_raw_png(keyed));
    converter.convert(dir / "keyed.png", ScreenMode::HI, 6, 0, 0, 256, DitherMethod::None);
    EXPECT_EQ(converter.result().block_ci[0].fg, 1);
    EXPECT_EQ(converter.result().charset[0][0], 0xFF);
}

TEST_F(ConverterTest, ProgressIsReportedAfterEveryBlockAndOnceMoreAtTheEnd) {
    std::vector<std::pair<int, int>> calls;
    converter.convert(picture(distinct_blocks(3, 2)), ScreenMode::HI, 0, 0, 0, 256,
                      DitherMethod::None, std::nullopt, false, false,
                      [&](int done, int total) { calls.emplace_back(done, total); });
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
    converter.convert(picture(image), ScreenMode::HI, 0, 0, 0, 1, DitherMethod::None);
    EXPECT_EQ(converter.result().char_map, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(converter.result().d800_map, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(converter.result().block_ci[2].fg, 2);
    // The output draws character 0's checkerboard in red for the substituted blocks.
    EXPECT_EQ(colour_at(converter.result().output_img, 9, 0), 2);
    EXPECT_EQ(colour_at(converter.result().output_img, 8, 0), 0);
}

TEST_F(ConverterTest, SheetLayouts) {
    converter.convert(picture(distinct_blocks(41, 1)), ScreenMode::HI, 0, 0, 0, 256,
                      DitherMethod::None);
    ASSERT_EQ(converter.result().n_chars, 41);
    EXPECT_EQ(converter.result().charset_img.width, 320);
    EXPECT_EQ(converter.result().charset_img.height, 16);
    for (int x = 8; x < 320; ++x)
        for (int y = 8; y < 16; ++y)
            ASSERT_EQ(colour_at(converter.result().charset_img, x, y), 0);

    const RgbImage row = converter._render_sheet(true);
    EXPECT_EQ(row.width, 328);
    EXPECT_EQ(row.height, 8);

    const RgbImage empty = converter._render_sheet(false, std::set<int>{});
    EXPECT_EQ(empty, RgbImage(8, 8));
}

TEST_F(ConverterTest, FilteredSheetShowsTheChosenCharactersInTheirCreatorsColours) {
    // Eight blocks of different patterns and foregrounds: block i is colour i + 1 on black.
    const auto image = make_palette_image(64, 8, [](int x, int y) {
        const int block = x / 8;
        return (x % 8 <= block && y % 2 == 0) ? block + 1 : 0;
    });
    converter.convert(picture(image), ScreenMode::HI, 0, 0, 0, 256, DitherMethod::None);
    ASSERT_EQ(converter.result().n_chars, 8);
    const RgbImage sheet = converter._render_sheet(false, std::set<int>{7, 3, 99});
    ASSERT_EQ(sheet.width, 16);
    ASSERT_EQ(sheet.height, 8);
    EXPECT_EQ(colour_at(sheet, 0, 0), 4);  // character 3, made by block 3 in colour 4
    EXPECT_EQ(colour_at(sheet, 8, 0), 8);  // character 7, colour 8
    EXPECT_EQ(colour_at(sheet, 15, 0), 8);
    EXPECT_EQ(colour_at(sheet, 8, 1), 0);
}

// ---- One result, replaced whole ----

// Every export and view of a result; each must refuse while there is none.
struct ResultUse {
    const char* name;
    std::function<void(const Converter&, const fs::path&)> use;
};

std::vector<ResultUse> result_uses() {
    const CropRect crop{0, 0, 0, 0};
    return {
        {"save_bin", [](const Converter& c, const fs::path& p) { c.save_bin(p); }},
        {"save_map_bin", [](const Converter& c, const fs::path& p) { c.save_map_bin(p); }},
        {"save_d800_bin", [](const Converter& c, const fs::path& p) { c.save_d800_bin(p); }},
        {"save_charset_asm", [](const Converter& c, const fs::path& p) { c.save_charset_asm(p); }},
        {"save_map_asm", [](const Converter& c, const fs::path& p) { c.save_map_asm(p); }},
        {"save_charset",
         [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Source); }},
        {"save_char_map",
         [=](const Converter& c, const fs::path& p) {
             c.save_char_map(p, ExportFormat::Binary, {.crop = crop});
         }},
        {"save_d800_map",
         [](const Converter& c, const fs::path& p) {
             c.save_d800_map(p, ExportFormat::Binary,
                             {.crop = std::nullopt, .compress_d800 = true});
         }},
        {"save_output_png", [](const Converter& c, const fs::path& p) { c.save_output_png(p); }},
        {"save_sheet_png",
         [](const Converter& c, const fs::path& p) { c.save_sheet_png(p, false); }},
        {"save_prg", [](const Converter& c, const fs::path& p) { c.save_prg(p); }},
        {"get_map_text", [](const Converter& c, const fs::path&) { c.get_map_text(); }},
        {"d800_map_text", [](const Converter& c, const fs::path&) { c.d800_map_text(); }},
        {"_render_sheet", [](const Converter& c, const fs::path&) { c._render_sheet(); }},
        {"cropped_output_img",
         [=](const Converter& c, const fs::path&) { c.cropped_output_img(crop); }},
        {"_decode_char",
         [](const Converter& c, const fs::path&) { c._decode_char(Pattern{}, ColourInfo{}); }},
    };
}

TEST_F(ConverterTest, FailedConversionLeavesNoResultAndEveryExportRefuses) {
    const fs::path good = picture(distinct_blocks(4, 3));  // 12 blocks
    struct Case {
        const char* what;
        std::function<void(Converter&)> convert;
    };
    const Case cases[] = {
        {"budget out of range",
         [&](Converter& c) { c.convert(good, ScreenMode::MC, 0, 2, 5, 0, DitherMethod::None); }},
        {"impossible 1:1",
         [&](Converter& c) {
             c.convert(good, ScreenMode::ECM, 0, 0, 0, 11, DitherMethod::None, std::nullopt, false,
                       true);
         }},
        {"missing file",
         [&](Converter& c) {
             c.convert(dir / "missing.png", ScreenMode::HI, 0, 0, 0, 256, DitherMethod::None);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Converter converter;
        converter.convert(good, ScreenMode::HI, 0, 0, 0, 256, DitherMethod::None);
        ASSERT_TRUE(converter.has_result());
        EXPECT_THROW(c.convert(converter), Error);
        EXPECT_FALSE(converter.has_result());
        for (const ResultUse& use : result_uses()) {
            SCOPED_TRACE(use.name);
            const fs::path target = dir / use.name;
            try {
                use.use(converter, target);
                ADD_FAILURE() << "no refusal";
            } catch (const ConversionError& e) {
                EXPECT_STREQ(e.what(), "No conversion result.");
            }
            EXPECT_FALSE(fs::exists(target));
        }
    }
}

TEST_F(ConverterTest, CancelledConversionLeavesNoResult) {
    const fs::path path = picture(distinct_blocks(3, 2));  // 6 blocks: 7 reports
    for (int stop_at_call : {1, 4, 7}) {
        SCOPED_TRACE(stop_at_call);
        converter.convert(path, ScreenMode::MC, 0, 2, 5, 256, DitherMethod::None);
        ASSERT_TRUE(converter.has_result());
        int calls = 0;
        EXPECT_THROW(converter.convert(path, ScreenMode::MC, 0, 2, 5, 256, DitherMethod::None,
                                       std::nullopt, false, false,
                                       [&](int, int) {
                                           if (++calls == stop_at_call) throw Cancelled();
                                       }),
                     Cancelled);
        EXPECT_EQ(calls, stop_at_call);  // it stopped at once
        EXPECT_FALSE(converter.has_result());
        EXPECT_THROW(converter.save_bin(dir / "charset.bin"), ConversionError);
        EXPECT_FALSE(fs::exists(dir / "charset.bin"));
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
    const std::shared_ptr<const ConversionResult> shown = converter.shared_result();
    ASSERT_EQ(shown->n_chars, 3);

    converter.convert(picture(distinct_blocks(5, 1), "five.png"), settings);
    EXPECT_EQ(converter.result().n_chars, 5);
    EXPECT_EQ(converter.result().chars_x, 5);
    // A holder of the earlier result still sees all of it, unchanged.
    EXPECT_EQ(shown->n_chars, 3);
    EXPECT_EQ(shown->chars_x, 3);
    EXPECT_EQ(shown->char_map, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace tessel
