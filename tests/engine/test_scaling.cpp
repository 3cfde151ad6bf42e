// SPDX-License-Identifier: MIT

// The scaling step: where a picture lands on the target, which part of it is kept, how its
// pixels are resampled, and the conversion's bands around it.

#include <gtest/gtest.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/parallel.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/palette.h"
#include "tessel/scaled_picture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

SourcePicture picture_of(const RgbImage& image) {
    return SourcePicture::from_pixels(image.width, image.height, false, image.pixels);
}

// Each pixel names its own place: red is its column, green its row.
SourcePicture coordinates(int w, int h) {
    return picture_of(test::make_image(w, h, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x),
                                           static_cast<std::uint8_t>(y), 0};
    }));
}

const std::uint8_t* pixel(const SourcePicture& picture, int x, int y) {
    const int channels = picture.transparent() ? 4 : 3;
    return &picture.pixels()[(static_cast<std::size_t>(y) * picture.width() + x) * channels];
}

Scaling scaling_of(FitMode fit, int w, int h, PixelShape shape = PixelShape::Square,
                   ScaleFilter filter = ScaleFilter::Smooth) {
    return Scaling{fit, w, h, shape, filter};
}

struct LayoutCase {
    const char* what;
    int source_w, source_h;
    ScreenMode mode;
    FitMode fit;
    PixelShape shape;
    // The whole picture, and the content's place and size in it.
    int width, height, left, top, content_w, content_h;
    // The source columns and rows under the content's first and last pixels.
    int first_col, last_col, first_row, last_row;
};

// Pictures wider, taller, of the same proportions, smaller than a 64x32 target, a single
// pixel and an odd size, in HI and MC (MC scales in cells two pixels wide), each way of
// fitting, and the two C64 pixel shapes. Nearest shows which source pixel each lands on, so
// the spans show which part of the source is kept: all of it, or its middle (the first and
// last columns or rows kept lie as far from the source's edges).
const LayoutCase LAYOUTS[] = {
    // what            source    mode            fit               shape
    //                 size, content place/size  source span
    {"wider fit", 200, 20, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 0, 13, 64, 6,
     1, 198, 1, 18},
    {"wider fit MC", 200, 20, ScreenMode::MC, FitMode::Fit, PixelShape::Square, 64, 32, 0, 13, 64,
     6, 3, 196, 1, 18},
    {"wider fill", 200, 20, ScreenMode::HI, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64, 32,
     80, 119, 0, 19},
    {"wider fill MC", 200, 20, ScreenMode::MC, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 80, 119, 0, 19},
    {"wider stretch", 200, 20, ScreenMode::HI, FitMode::Stretch, PixelShape::Square, 64, 32, 0, 0,
     64, 32, 1, 198, 0, 19},
    {"wider none", 200, 20, ScreenMode::HI, FitMode::None, PixelShape::Square, 200, 20, 0, 0, 200,
     20, 0, 199, 0, 19},
    {"taller fit", 20, 200, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 30, 0, 3, 32,
     3, 16, 3, 196},
    {"taller fit MC", 20, 200, ScreenMode::MC, FitMode::Fit, PixelShape::Square, 64, 32, 30, 0, 4,
     32, 5, 15, 3, 196},
    {"taller fill", 20, 200, ScreenMode::HI, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 0, 19, 95, 104},
    {"taller fill MC", 20, 200, ScreenMode::MC, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 0, 19, 95, 104},
    {"taller stretch MC", 20, 200, ScreenMode::MC, FitMode::Stretch, PixelShape::Square, 64, 32, 0,
     0, 64, 32, 0, 19, 3, 196},
    {"same fit", 128, 64, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 0, 0, 64, 32, 1,
     127, 1, 63},
    {"same fill MC", 128, 64, ScreenMode::MC, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 2, 126, 1, 63},
    {"same fit PAL", 128, 64, ScreenMode::HI, FitMode::Fit, PixelShape::Pal, 64, 32, 0, 1, 64, 30,
     1, 127, 1, 62},
    {"same fit NTSC", 128, 64, ScreenMode::HI, FitMode::Fit, PixelShape::Ntsc, 64, 32, 0, 4, 64, 24,
     1, 127, 1, 62},
    {"same fit NTSC MC", 128, 64, ScreenMode::MC, FitMode::Fit, PixelShape::Ntsc, 64, 32, 0, 4, 64,
     24, 2, 126, 1, 62},
    {"same fill NTSC", 128, 64, ScreenMode::HI, FitMode::Fill, PixelShape::Ntsc, 64, 32, 0, 0, 64,
     32, 16, 111, 1, 63},
    {"smaller fit", 16, 8, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 0, 0, 64, 32,
     0, 15, 0, 7},
    {"smaller fit MC", 16, 8, ScreenMode::MC, FitMode::Fit, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 0, 15, 0, 7},
    {"one pixel fit", 1, 1, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 16, 0, 32, 32,
     0, 0, 0, 0},
    {"one pixel fit MC", 1, 1, ScreenMode::MC, FitMode::Fit, PixelShape::Square, 64, 32, 16, 0, 32,
     32, 0, 0, 0, 0},
    {"one pixel fill", 1, 1, ScreenMode::HI, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 0, 0, 0, 0},
    {"one pixel none", 1, 1, ScreenMode::MC, FitMode::None, PixelShape::Square, 1, 1, 0, 0, 1, 1, 0,
     0, 0, 0},
    {"odd fit", 37, 23, ScreenMode::HI, FitMode::Fit, PixelShape::Square, 64, 32, 6, 0, 51, 32, 0,
     36, 0, 22},
    {"odd fit MC", 37, 23, ScreenMode::MC, FitMode::Fit, PixelShape::Square, 64, 32, 6, 0, 52, 32,
     0, 36, 0, 22},
    {"odd fill", 37, 23, ScreenMode::HI, FitMode::Fill, PixelShape::Square, 64, 32, 0, 0, 64, 32, 0,
     36, 2, 20},
    {"odd stretch", 37, 23, ScreenMode::HI, FitMode::Stretch, PixelShape::Square, 64, 32, 0, 0, 64,
     32, 0, 36, 0, 22},
};

TEST(Scaling, PicturesLandWhereTheirFitModeSays) {
    for (const LayoutCase& c : LAYOUTS) {
        SCOPED_TRACE(c.what);
        const ScaledPicture scaled =
            scale_picture(coordinates(c.source_w, c.source_h),
                          scaling_of(c.fit, 64, 32, c.shape, ScaleFilter::Nearest), c.mode);
        EXPECT_EQ(scaled.width, c.width);
        EXPECT_EQ(scaled.height, c.height);
        EXPECT_EQ(scaled.left, c.left);
        EXPECT_EQ(scaled.top, c.top);
        const SourcePicture& content = scaled.content;
        ASSERT_EQ(content.width(), c.content_w);
        ASSERT_EQ(content.height(), c.content_h);
        const int last_x = content.width() - 1, last_y = content.height() - 1;
        EXPECT_EQ(pixel(content, 0, 0)[0], c.first_col);
        EXPECT_EQ(pixel(content, last_x, 0)[0], c.last_col);
        EXPECT_EQ(pixel(content, 0, 0)[1], c.first_row);
        EXPECT_EQ(pixel(content, 0, last_y)[1], c.last_row);
        // MC's cells are pairs of equal pixels.
        if (c.mode != ScreenMode::MC || c.fit == FitMode::None) continue;
        for (int y = 0; y < content.height(); ++y) {
            for (int x = 0; x < content.width(); x += 2) {
                ASSERT_TRUE(std::equal(pixel(content, x, y), pixel(content, x, y) + 3,
                                       pixel(content, x + 1, y)))
                    << x << "," << y;
            }
        }
    }
}

// The bands take the fill colour: the background, in ECM BG0; the content keeps its own.
TEST(Scaling, BandsAroundAFittedPictureTakeTheFillColour) {
    struct Case {
        ScreenMode mode;
        int bg;
        std::optional<EcmBackgrounds> ecm;
        int fill;
    };
    const RgbImage white = test::make_palette_image(40, 8, [](int, int) { return 1; });
    for (const Case& c : {Case{ScreenMode::HI, 2, {}, 2}, Case{ScreenMode::MC, 6, {}, 6},
                          Case{ScreenMode::ECM, 0, EcmBackgrounds{5, 2, 3, 4}, 5}}) {
        SCOPED_TRACE(std::string(screen_mode_name(c.mode)));
        ConversionSettings settings;
        settings.mode = c.mode;
        settings.bg = c.bg;
        settings.mc0 = 1;
        settings.ecm_bgs = c.ecm;
        settings.scaling = scaling_of(FitMode::Fit, 40, 40);
        const ConversionResult r = Converter::build(picture_of(white), settings);
        ASSERT_EQ(r.output_img.width, 40);
        ASSERT_EQ(r.output_img.height, 40);
        for (int y = 0; y < 40; ++y) {
            const bool band = y < 16 || y >= 24;
            const Rgb8& expected = tessel::test::DEFAULT_PALETTE.rgb8(band ? c.fill : 1);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), r.output_img.at(20, y)))
                << "row " << y;
        }
    }
}

TEST(Scaling, McCellsAreTheAverageOfTheirPairInLinearLight) {
    // Pairs of black and white, then pairs of white: half the light (sRGB 188) and white, each
    // cell the average of its own pair only, whatever its neighbours.
    const RgbImage stripes =
        test::make_palette_image(16, 8, [](int x, int) { return x % 4 == 0 ? 0 : 1; });
    const ScaledPicture scaled =
        scale_picture(picture_of(stripes), scaling_of(FitMode::Stretch, 16, 8), ScreenMode::MC);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_NEAR(pixel(scaled.content, x, y)[ch], x % 4 < 2 ? 188 : 255, 1)
                    << x << "," << y;
}

TEST(Scaling, TransparentPixelsLendNoColourToTheirNeighbours) {
    // Opaque white on the left, fully transparent red on the right: the red is hidden, and
    // halving the picture must not tint the pixels where the two meet.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            rgba.insert(rgba.end(), x < 8 ? std::initializer_list<std::uint8_t>{255, 255, 255, 255}
                                          : std::initializer_list<std::uint8_t>{255, 0, 0, 0});
    const ScaledPicture scaled = scale_picture(SourcePicture::from_pixels(16, 8, true, rgba),
                                               scaling_of(FitMode::Stretch, 8, 8), ScreenMode::HI);
    ASSERT_TRUE(scaled.content.transparent());
    for (int x = 0; x < 8; ++x) {
        const std::uint8_t* px = pixel(scaled.content, x, 4);
        if (px[3] == 0) continue;  // no colour to see
        EXPECT_EQ(px[1], px[0]) << "column " << x;
        EXPECT_EQ(px[2], px[0]) << "column " << x;
    }
    // Over the background the edge falls from white to it, as the conversion composites.
    const RgbImage over_black = scaled.content.rgb(0, test::DEFAULT_PALETTE);
    EXPECT_EQ(over_black.at(0, 4)[0], 255);
    EXPECT_EQ(over_black.at(7, 4)[0], 0);
}

class ScalingBands : public ::testing::Test {
  protected:
    void TearDown() override { parallel::set_thread_count(0); }
};

TEST_F(ScalingBands, ABandedScalingIsOnePictureWhoeverScalesItAndWhenever) {
    // 256x4096: red is noise, green rises 1 step every 16 rows. Scaled into 8x64, the part
    // kept is cut into bands of rows that are scaled apart. The file read while it is
    // decoded must give the pixels of the picture decoded first, on one thread or several;
    // those must be one resampling of the whole part kept, without seams between bands; and
    // each row must show the source's rows under it.
    std::mt19937 rng(20);
    const RgbImage image = test::make_image(256, 4096, [&](int, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(rng()),
                                           static_cast<std::uint8_t>(y / 16), 0};
    });
    test::TempDir dir;
    const fs::path path = test::write_png(dir / "ramp.png", image);
    struct Case {
        FitMode fit;
        float first_row, rows;  // the source rows kept
    };
    for (const Case& c : {Case{FitMode::Fill, 1024, 2048}, Case{FitMode::Stretch, 0, 4096}}) {
        SCOPED_TRACE(std::string(fit_mode_info(c.fit).word));
        const Scaling scaling = scaling_of(c.fit, 8, 64);
        std::vector<std::vector<std::uint8_t>> results;
        for (int threads : {1, 3}) {
            parallel::set_thread_count(threads);
            for (const ScaledPicture& scaled :
                 {scale_picture(SourcePicture::load(path, SourcePicture::Extras::PaletteIndices,
                                                    tessel::test::DEFAULT_PALETTE),
                                scaling, ScreenMode::HI),
                  load_scaled_picture(path, scaling, ScreenMode::HI,
                                      tessel::test::DEFAULT_PALETTE)})
                results.emplace_back(scaled.content.pixels().begin(),
                                     scaled.content.pixels().end());
        }
        for (const auto& result : results)
            ASSERT_EQ(result, results.front());

        std::vector<std::uint8_t> whole(8 * 64 * 3);
        const float x_scale = 8.0f / 256, y_scale = 64 / c.rows;
        ASSERT_TRUE(stbir_resize_subpixel(image.pixels.data(), 256, 4096, 0, whole.data(), 8, 64, 0,
                                          STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0,
                                          STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL,
                                          STBIR_FILTER_MITCHELL, STBIR_COLORSPACE_SRGB, nullptr,
                                          x_scale, y_scale, 0.0f, c.first_row * y_scale));
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(results.front()[i], whole[i], 1) << "byte " << i;

        const SourcePicture picture = SourcePicture::from_pixels(8, 64, false, results.front());
        for (int y = 0; y < 64; ++y) {
            const double middle = c.first_row + (y + 0.5) * c.rows / 64;
            EXPECT_NEAR(pixel(picture, 4, y)[1], middle / 16, 1.0) << "row " << y;
        }
    }
}

TEST(Scaling, RefusesTargetsOutsideTheRulesAndPicturesScaledForOtherSettings) {
    const SourcePicture source = coordinates(16, 8);
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{
             {0, 200}, {321, 200}, {320, -8}, {320, 4}, {20000, 8000}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ConversionSettings settings;
        settings.scaling = scaling_of(FitMode::Fit, w, h);
        EXPECT_THROW(Converter::build(SourcePicture(source), settings), ConversionError);
        EXPECT_THROW(scale_picture(source, settings.scaling, ScreenMode::MC), ConversionError);
    }

    ConversionSettings mc;
    mc.mode = ScreenMode::MC;
    mc.scaling = scaling_of(FitMode::Fit, 32, 16);
    ConversionSettings hi = mc;
    hi.mode = ScreenMode::HI;
    ConversionSettings other_size = mc;
    other_size.scaling.width = 64;
    ConversionSettings unscaled = mc;
    unscaled.scaling.fit = FitMode::None;
    const ScaledPicture for_mc = scale_picture(source, mc.scaling, ScreenMode::MC);
    EXPECT_NO_THROW(Converter::build(for_mc, mc));
    for (const ConversionSettings& settings : {hi, other_size, unscaled})
        EXPECT_THROW(Converter::build(for_mc, settings), ConversionError);
}

}  // namespace
}  // namespace tessel
