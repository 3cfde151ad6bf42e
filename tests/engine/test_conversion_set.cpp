// SPDX-License-Identifier: MIT

// A conversion of several pictures in the engine: progress over all of them and cancelling,
// the optimiser over all of them, and the colour guess over all of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/picture_files.h"

namespace {

namespace fs = std::filesystem;
using tessel::ConversionSet;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::RgbImage;
using tessel::SourcePicture;
using tessel::test::TempDir;

// A noisy picture: far more distinct blocks than a small budget.
RgbImage noise(int w, int h, unsigned seed) {
    // The picture depends only on position and seed, so a fixture is the same on each run. The
    // unsigned products may wrap, which is well defined.
    return tessel::test::make_image(w, h, [seed](int x, int y) {
        const unsigned v = (x * 73856093u ^ y * 19349663u ^ seed * 83492791u) * 2654435761u;
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(v >> 24),
                                           static_cast<std::uint8_t>(v >> 16),
                                           static_cast<std::uint8_t>(v >> 8)};
    });
}

std::vector<fs::path> noisy_pictures(const TempDir& dir) {
    // The sizes are whole multiples of 8, so the pictures give 40 + 35 + 16 = 91 blocks with no
    // padding. That is above the budgets of 20, 24 and 60 used below, so blocks have to share
    // characters.
    return {tessel::test::write_png(dir / "a.png", noise(64, 40, 1)),
            tessel::test::write_png(dir / "b.png", noise(40, 56, 2)),
            tessel::test::write_png(dir / "c.png", noise(64, 16, 3))};
}

// Sums the squared channel differences between each source and its output. It pairs pictures[k]
// with paths[k], so the paths must be in the order given to build_set. The loops take the source's
// size, so an output must be at least as large; these fixtures need no padding.
std::int64_t error_of(const ConversionSet& set, const std::vector<fs::path>& paths) {
    std::int64_t error = 0;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const RgbImage source = Converter::load_rgb(paths[k], 0, tessel::test::DEFAULT_PALETTE);
        const RgbImage& out = set.pictures[k].output_img;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width * 3; ++x) {
                // Both bytes are promoted to int, so the difference can be negative: 10 - 250 is
                // -240, which adds 57600.
                const int d = source.at(0, y)[x] - out.at(0, y)[x];
                error += d * d;
            }
    }
    return error;
}

// Runs the same checks with and without the optimiser. The total must be fixed from the first
// report on, the count must not fall, and the last report must reach the total.
TEST(ConversionSet, ProgressCoversEveryPictureAndACancelLeavesNoResult) {
    TempDir dir;
    const std::vector<fs::path> paths = noisy_pictures(dir);
    ConversionSettings settings;
    settings.max_chars = 20;
    for (const bool optimise : {false, true}) {
        SCOPED_TRACE(optimise);
        settings.optimise = optimise;
        std::vector<std::pair<int, int>> heard;
        Converter::build_set(paths, settings,
                             [&](int done, int total) { heard.emplace_back(done, total); });
        ASSERT_FALSE(heard.empty());
        const int total = heard.front().second;
        for (std::size_t i = 0; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].second, total);
            if (i > 0) {
                EXPECT_GE(heard[i].first, heard[i - 1].first);
            }
        }
        EXPECT_EQ(heard.back().first, total);
        // Half way: within the second picture, or the optimiser.
        EXPECT_THROW(Converter::build_set(paths, settings,
                                          [](int done, int total) {
                                              // The exception leaves build_set through the
                                              // callback, so the caller gets no set at all. The
                                              // comparison is strict: with a total of 10 it is
                                              // first true at 6.
                                              if (done * 2 > total) throw tessel::Cancelled();
                                          }),
                     tessel::Cancelled);
    }
}

// Both sets come from the same files and budget; just the optimise flag differs. The error must be
// strictly lower, so an optimiser that returned the first-come set unchanged would fail.
TEST(ConversionSet, OptimisingChoosesOneSetForAllPicturesWithLessError) {
    TempDir dir;
    const std::vector<fs::path> paths = noisy_pictures(dir);
    ConversionSettings settings;
    settings.max_chars = 24;
    const ConversionSet first_come = Converter::build_set(paths, settings);
    settings.optimise = true;
    const ConversionSet optimised = Converter::build_set(paths, settings);
    ASSERT_EQ(optimised.pictures.size(), 3u);
    EXPECT_LE(optimised.n_chars(), 24);
    EXPECT_LT(error_of(optimised, paths), error_of(first_come, paths));
    for (const tessel::ConversionResult& r : optimised.pictures) {
        // Every picture holds the shared set, and its maps draw its output picture.
        EXPECT_EQ(r.charset, optimised.pictures.front().charset);
        EXPECT_EQ(r.output_img, r.render_output());
    }
    // An origin names a picture and a block inside that picture, not a block number over the whole
    // set. The at() call throws if the picture index is out of range.
    for (const tessel::CharacterOrigin& origin : optimised.origins)
        ASSERT_LT(origin.block, optimised.pictures.at(origin.picture).blocks());
}

// Builds each mode and optimiser choice twice, with draw_pictures on and then off, and compares
// the two sets field by field.
TEST(ConversionSet, WithoutPicturesTheDataAreTheSameAndThePicturesEmpty) {
    TempDir dir;
    const std::vector<fs::path> paths = noisy_pictures(dir);
    for (const tessel::ScreenMode mode :
         {tessel::ScreenMode::MC, tessel::ScreenMode::HI, tessel::ScreenMode::ECM}) {
        for (const bool optimise : {false, true}) {
            SCOPED_TRACE(std::string(tessel::screen_mode_name(mode)) +
                         (optimise ? " optimised" : ""));
            ConversionSettings settings;
            settings.mode = mode;
            settings.max_chars = 24;
            settings.optimise = optimise;
            const ConversionSet drawn = Converter::build_set(paths, settings);
            settings.draw_pictures = false;
            const ConversionSet data = Converter::build_set(paths, settings);
            EXPECT_EQ(data.origins, drawn.origins);
            EXPECT_EQ(data.sheet, RgbImage());
            // Shows that draw_pictures made the difference; a build that drew no sheet in either
            // case would pass the line above.
            EXPECT_NE(drawn.sheet, RgbImage());
            // The loop indexes both vectors with one k, so unequal sizes must end the test here.
            ASSERT_EQ(data.pictures.size(), drawn.pictures.size());
            for (std::size_t k = 0; k < data.pictures.size(); ++k) {
                const tessel::ConversionResult &a = data.pictures[k], &b = drawn.pictures[k];
                EXPECT_EQ(a.charset, b.charset);
                EXPECT_EQ(a.n_chars, b.n_chars);
                EXPECT_EQ(a.char_map, b.char_map);
                EXPECT_EQ(a.d800_map, b.d800_map);
                EXPECT_EQ(a.block_ci, b.block_ci);
                EXPECT_EQ(a.first_block, b.first_block);
                EXPECT_EQ(a.output_img, RgbImage());
                // What was left out can still be drawn from the data.
                EXPECT_EQ(a.render_output(), b.output_img);
            }
        }
    }
}

// The census comes from two files, the stacked guess from one file with the same blocks: 18 + 24 =
// 42. The heights 24 and 32 matter, as an upper height that is no multiple of 8 would shift the
// lower picture off the block grid.
TEST(ConversionSet, TheColourGuessCountsTheBlocksOfEveryPicture) {
    // Two pictures of the same width guess as the one picture they make stacked.
    TempDir dir;
    const RgbImage top = noise(48, 24, 7), bottom = noise(48, 32, 8);
    RgbImage both(48, 56);
    // Rows are stored one after another, so with equal widths stacking is plain appending.
    // std::copy does not grow its target, so the target needs its full size beforehand.
    std::copy(top.pixels.begin(), top.pixels.end(), both.pixels.begin());
    std::copy(bottom.pixels.begin(), bottom.pixels.end(), both.pixels.begin() + top.pixels.size());
    const std::vector<fs::path> paths = {tessel::test::write_png(dir / "t.png", top),
                                         tessel::test::write_png(dir / "b.png", bottom)};
    const SourcePicture stacked =
        SourcePicture::load(tessel::test::write_png(dir / "both.png", both),
                            SourcePicture::Extras::PaletteIndices, tessel::test::DEFAULT_PALETTE);
    const tessel::ColourCensus census =
        Converter::load_with_census(paths, ConversionSettings{}).census;
    const auto mc = Converter::guess_mc_colours(census),
               mc_one = Converter::guess_mc_colours(stacked, tessel::test::DEFAULT_PALETTE);
    // Score and total are compared as well as the colours, so a census that missed some blocks can
    // show up even if the same colours win.
    EXPECT_EQ(std::tie(mc.bg, mc.mc0, mc.mc1, mc.score, mc.total),
              std::tie(mc_one.bg, mc_one.mc0, mc_one.mc1, mc_one.score, mc_one.total));
    const auto hi = Converter::guess_hi_colours(census),
               hi_one = Converter::guess_hi_colours(stacked, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ(std::tie(hi.bg, hi.score, hi.total), std::tie(hi_one.bg, hi_one.score, hi_one.total));
    const auto ecm = Converter::guess_ecm_colours(census),
               ecm_one = Converter::guess_ecm_colours(stacked, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ(std::tie(ecm.bg0, ecm.bg1, ecm.bg2, ecm.bg3, ecm.score),
              std::tie(ecm_one.bg0, ecm_one.bg1, ecm_one.bg2, ecm_one.bg3, ecm_one.score));
}

TEST(ConversionSet, TheSheetDrawsAgainInEitherShape) {
    TempDir dir;
    const std::vector<fs::path> paths = noisy_pictures(dir);
    ConversionSettings settings;
    settings.max_chars = 60;
    const ConversionSet rows = Converter::build_set(paths, settings);
    settings.inline_sheet = true;
    const ConversionSet inline_set = Converter::build_set(paths, settings);
    EXPECT_EQ(rows.render_sheet(false).pixels, rows.sheet.pixels);
    EXPECT_EQ(inline_set.render_sheet(true).pixels, inline_set.sheet.pixels);
    // The same characters in the same colours, only laid out otherwise.
    EXPECT_EQ(inline_set.render_sheet(false).pixels, rows.sheet.pixels);
    // Equal pixel data do not fix the shape, since 16 by 8 and 8 by 16 hold equally many pixels,
    // so the width is checked too.
    EXPECT_EQ(inline_set.render_sheet(false).width, rows.sheet.width);
}

// Both front ends name one picture's files of several by this number.
TEST(PictureFiles, NumberedAsTheCommandLineNumbers) {
    struct Case {
        std::size_t index, count;
        const char* chosen;
        const char* number;
        const char* file;
    };
    // The number has as many digits as the highest index, count - 1, and at least two: 99 of 100
    // gives 99, but 7 of 101 gives 007. It goes before the last extension, so a dot in a folder
    // name or earlier in the file name does not count. Without an extension it goes at the end.
    const Case cases[] = {
        {0, 2, "out/title.bin", "00", "out/title_00.bin"},
        {1, 3, "title.bin", "01", "title_01.bin"},
        {9, 10, "a.b/title.asm", "09", "a.b/title_09.asm"},
        {99, 100, "frames.v2.png", "99", "frames.v2_99.png"},
        {100, 101, "frames.png", "100", "frames_100.png"},
        {7, 101, "title", "007", "title_007"},
        {1000, 1001, "t.ctm", "1000", "t_1000.ctm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tessel::picture_number(c.index, c.count), c.number) << c.chosen;
        EXPECT_EQ(tessel::numbered_file(c.chosen, c.index, c.count), fs::path(c.file));
    }
}

}  // namespace
