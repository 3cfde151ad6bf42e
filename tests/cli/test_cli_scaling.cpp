// SPDX-License-Identifier: MIT

// Scaling on the command line (-fit, -size, -aspect, -filter), through the real tesselrun:
// where the picture lands, what its pixels become, and what the run says. The refusals are
// in test_cli.cpp's validation table.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/palette.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

DecodedPng read_picture(const fs::path& path) {
    return decode_png_rgb(read_bytes(path));
}

int colour_at(const DecodedPng& picture, int x, int y) {
    const std::uint8_t* px = &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 3];
    return tessel::test::DEFAULT_PALETTE.nearest({float(px[0]), float(px[1]), float(px[2])});
}

DecodedPng enlarged(const RgbImage& image, int factor) {
    DecodedPng out{image.width * factor, image.height * factor, 3, {}};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.insert(out.pixels.end(), image.at(x / factor, y / factor),
                              image.at(x / factor, y / factor) + 3);
    return out;
}

// The smallest rectangle holding every pixel of colour, as {left, right, top, bottom}.
std::array<int, 4> box_of(const DecodedPng& picture, int colour) {
    std::array<int, 4> box{picture.width, -1, picture.height, -1};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (colour_at(picture, x, y) == colour)
                box = {std::min(box[0], x), std::max(box[1], x), std::min(box[2], y),
                       std::max(box[3], y)};
    return box;
}

TEST(CliScaling, ThePictureLandsWhereFitSizeAndAspectSay) {
    // A white 4:3 picture on a red background: the white box is the scaled picture, the red
    // around it the bands (or, without scaling, the padding to whole blocks). White is MC0 in
    // MC, the foreground elsewhere.
    struct Case {
        const char* mode;
        Args args;
        int width, height;
        std::array<int, 4> white;  // left, right, top, bottom
        std::string line;          // what the run says of the scaling
    };
    const std::vector<Case> cases = {
        {"hi", {}, 600, 456, {0, 599, 0, 449}, ""},
        {"hi",
         {"-size", "160x160", "-aspect", "pal"},
         600,
         456,
         {0, 599, 0, 449},
         "  note: -size, -aspect and -filter have no effect with -fit none\n"},
        {"hi",
         {"-fit", "fit"},
         320,
         200,
         {26, 292, 0, 199},
         "Scaling to 320×200 (fit, square pixels, smooth)…\n"
         "  600×450 → 267×200, centred in 320×200\n"},
        {"mc", {"-fit", "FIT"}, 320, 200, {26, 291, 0, 199}, "  600×450 → 266×200, centred in"},
        {"hi", {"-fit", "fit", "-aspect", "pal"}, 320, 200, {17, 301, 0, 199}, "(fit, PAL pixels"},
        {"hi",
         {"-fit", "fit", "-aspect", "NTSC"},
         320,
         200,
         {0, 319, 10, 189},
         "  600×450 → 320×180"},
        {"hi",
         {"-fit", "fit", "-size", "160x160"},
         160,
         160,
         {0, 159, 20, 139},
         "Scaling to 160×160"},
        {"hi",
         {"-fit", "fill", "-filter", "nearest"},
         320,
         200,
         {0, 319, 0, 199},
         "(fill, square pixels, nearest)…\n  600×450 → 320×200, the overflow cut\n"},
        {"ecm",
         {"-fit", "stretch", "-size", "64X24"},
         64,
         24,
         {0, 63, 0, 23},
         "  600×450 → 64×24\n"},
    };
    TempDir dir;
    write_png(dir / "pic.png", make_palette_image(600, 450, [](int, int) { return 1; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = run_tesselrun(
            concat({"-i", "pic.png", "-s", c.mode, "-g", "false", "-bg", "2", "-mc0", "1", "-img"},
                   c.args),
            dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        const DecodedPng output = read_picture(dir / "pic_output.png");
        ASSERT_EQ(output.width, c.width);
        ASSERT_EQ(output.height, c.height);
        EXPECT_EQ(box_of(output, 1), c.white);
        // Everything else is the background.
        int white = 0;
        for (int y = 0; y < output.height; ++y)
            for (int x = 0; x < output.width; ++x)
                white += colour_at(output, x, y) == 1;
        EXPECT_EQ(white, (c.white[1] - c.white[0] + 1) * (c.white[3] - c.white[2] + 1));
    }
}

TEST(CliScaling, FitTurnsAnyPhotoIntoARunnablePrg) {
    TempDir dir;
    write_png(dir / "photo.png", make_image(600, 450, [](int x, int y) {
                  return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x * 255 / 599),
                                                     static_cast<std::uint8_t>(y * 255 / 449),
                                                     static_cast<std::uint8_t>((x ^ y) & 0xFF)};
              }));
    const RunResult refused = run_tesselrun({"-i", "photo.png", "-c64"}, dir.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "photo.prg"));

    const RunResult r = run_tesselrun({"-i", "photo.png", "-fit", "fit", "-c64"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(
        r.out.starts_with("Scaling to 320×200 (fit, square pixels, smooth)…\n"
                          "  600×450 → 266×200, centred in 320×200\n"
                          "Guessing colours for MC mode…\n"))
        << r.out;
    EXPECT_NE(r.out.find(", 320×200\n"), std::string::npos) << r.out;
    EXPECT_TRUE(r.out.ends_with("  Saved: photo.prg\nDone.\n")) << r.out;
    EXPECT_EQ(read_bytes(dir / "photo.prg").size(), 4560u);
}

TEST(CliScaling, NearestEnlargesPixelArtIntoExactBlocks) {
    // 160x100 pixel art of 4x4 cells, each a sparse pattern in one colour on black: twice
    // as large, every cell is one block of two colours, which HI shows exactly.
    const RgbImage art = make_palette_image(160, 100, [](int x, int y) {
        const int cx = x / 4, cy = y / 4, bit = (y % 4) * 4 + x % 4;
        const int pattern = 1 + (cx + 3 * cy) % 15;  // bits 0-3 of the cell's first row
        const bool set = bit < 4 ? (pattern >> bit & 1) : bit == 5 + cx % 11;
        return set ? 1 + (cx * 3 + cy) % 15 : 0;
    });
    TempDir dir;
    write_png(dir / "art.png", art);
    const RunResult r = run_tesselrun(
        {"-i", "art.png", "-s", "hi", "-fit", "fit", "-filter", "nearest", "-img"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const DecodedPng output = read_picture(dir / "art_output.png");
    const DecodedPng expected = enlarged(art, 2);
    ASSERT_EQ(output.width, expected.width);
    ASSERT_EQ(output.height, expected.height);
    EXPECT_TRUE(output.pixels == expected.pixels);
}

TEST(CliScaling, SmoothScalingMixesLightNotNumbers) {
    // Black and white pixels averaged as light are light grey (sRGB 188, palette 15); as
    // numbers they would be 128, nearest to grey (12).
    struct Case {
        const char* what;
        RgbImage picture;
        Args args;
        int colour;
    };
    const std::vector<Case> cases = {
        {"a checkerboard halved",
         make_palette_image(64, 32, [](int x, int y) { return (x + y) % 2; }),
         {"-s", "hi", "-fit", "stretch", "-size", "32x16"},
         15},
        {"MC pairs of black and white",
         make_palette_image(32, 16, [](int x, int) { return x % 2; }),
         {"-fit", "stretch", "-size", "32x16"},
         15},
        // Without scaling an MC pixel is the left one of its pair.
        {"MC pairs unscaled", make_palette_image(32, 16, [](int x, int) { return x % 2; }), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        write_png(dir / "pic.png", c.picture);
        const RunResult r = run_tesselrun(concat({"-i", "pic.png", "-img"}, c.args), dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The edge pixels repeat beyond the picture, which tints the outermost ones.
        const DecodedPng output = read_picture(dir / "pic_output.png");
        for (int y = 1; y + 1 < output.height; ++y)
            for (int x = 1; x + 1 < output.width; ++x)
                ASSERT_EQ(colour_at(output, x, y), c.colour) << x << "," << y;
    }
}

TEST(CliScaling, ColourGuessReadsThePictureWithoutItsBands) {
    // A white picture half as wide as the screen: the bands are half the screen, but the
    // guess sees only white, in the 12x25 whole blocks of the scaled picture.
    TempDir dir;
    write_png(dir / "pic.png", make_palette_image(100, 200, [](int, int) { return 1; }));
    const RunResult r =
        run_tesselrun({"-i", "pic.png", "-s", "hi", "-fit", "fit", "-img"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_NE(r.out.find("\n  BG=1  (image fits HI in 300/300 blocks, i.e. having <=2 colours)\n"),
              std::string::npos)
        << r.out;
    const DecodedPng output = read_picture(dir / "pic_output.png");
    EXPECT_EQ(box_of(output, 1), (std::array<int, 4>{0, 319, 0, 199}));  // the bands too
}

TEST(CliScaling, AHiresPictureOfTheTargetSizeIsLeftAsItWas) {
    // Catmull-Rom passes through the source pixels: scaling 320x200 to 320x200 changes no
    // byte of any file, whichever way it fits.
    const fs::path sample = source_dir() / "examples" / "sample.png";
    const char* const files[] = {"_charset.bin", "_charmap.bin", "_d800.bin", "_output.png"};
    TempDir dir;
    for (const char* mode : {"hi", "ecm"}) {
        SCOPED_TRACE(mode);
        const Args common = {"-i", sample.string(), "-s", mode, "-d", "floyd", "-img"};
        ASSERT_EQ(run_tesselrun(concat(common, {"-o", (dir / "none").string()})).exit_code, 0);
        for (const char* fit : {"fit", "fill", "stretch"}) {
            SCOPED_TRACE(fit);
            const RunResult r =
                run_tesselrun(concat(common, {"-fit", fit, "-o", (dir / fit).string()}));
            ASSERT_EQ(r.exit_code, 0) << r.out;
            for (const char* file : files)
                EXPECT_EQ(read_bytes(dir / (std::string(fit) + file)),
                          read_bytes(dir / (std::string("none") + file)))
                    << file;
        }
    }
}

}  // namespace
}  // namespace tessel::test
