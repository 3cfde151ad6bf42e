// SPDX-License-Identifier: MIT

// The crop rule both front ends share: clamping into the block grid, the cropped maps and
// picture, and the command line giving exactly what the engine's crop operations give.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/file_io.h"
#include "tessel/map_bytes.h"
#include "tessel/palette.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Tests how a crop given in blocks turns into cut maps and pictures on a small grid of 6 by 3
// blocks. One table of requested and expected bounds drives two tests: the first feeds it to the
// free crop functions with synthetic data, the second runs the command-line program and compares
// its files with what a Converter gives for the same crop. The remaining tests cover when a crop
// counts as none and the border around a cropped picture. Crops are passed on as requested, so the
// code under test has to do the clamping itself.
constexpr int COLS = 6;
constexpr int ROWS = 3;

// Bounds are block indices in the order left, right, top, bottom, and both ends are included: {5,
// 5, 2, 2} is a single block.
struct CropCase {
    const char* what;
    CropRect crop;
    CropRect clamped;
};

// The expected bounds are written out by hand rather than computed. A crop beyond an edge
// collapses onto the nearest column or row, and with reversed bounds the right and bottom are
// raised to the left and top, so at least one block remains.
const CropCase CROPS[] = {
    {"inside", {1, 3, 0, 1}, {1, 3, 0, 1}},
    {"one block", {5, 5, 2, 2}, {5, 5, 2, 2}},
    {"whole grid", {0, 5, 0, 2}, {0, 5, 0, 2}},
    {"partly outside", {-2, 9, 1, 5}, {0, 5, 1, 2}},
    {"wholly outside", {8, 12, 4, 7}, {5, 5, 2, 2}},
    {"wholly outside, negative", {-9, -4, -3, -1}, {0, 0, 0, 0}},
    {"reversed bounds", {4, 2, 2, 0}, {4, 4, 2, 2}},
};

// Joins the bounds in the order the -crop argument takes them; also used to label failures.
std::string crop_text(const CropRect& c) {
    return std::to_string(c.left) + "," + std::to_string(c.right) + "," + std::to_string(c.top) +
           "," + std::to_string(c.bottom);
}

TEST(CropRule, ClampsIntoTheGridAndCutsRowByRow) {
    std::vector<int> blocks(COLS * ROWS);
    // Each block holds its own index, so a cut shows exactly where it came from: the crop {1, 3,
    // 0, 1} must give 1, 2, 3, 7, 8, 9.
    for (int i = 0; i < COLS * ROWS; ++i)
        blocks[i] = i;
    // Red and green store the pixel's own x and y, which fit a byte because the picture is only 48
    // by 24. The corner of a cut therefore reveals its origin: left column 1 must show red 8.
    const RgbImage picture = make_image(COLS * 8, ROWS * 8, [](int x, int y) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x),
                                           static_cast<std::uint8_t>(y), 0};
    });
    for (const CropCase& c : CROPS) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clamp_crop(c.crop, COLS, ROWS), c.clamped);
        std::vector<int> expected;
        for (int row = c.clamped.top; row <= c.clamped.bottom; ++row)
            for (int column = c.clamped.left; column <= c.clamped.right; ++column)
                expected.push_back(row * COLS + column);
        EXPECT_EQ(crop_block_values(blocks, c.crop, COLS, ROWS), expected);
        const RgbImage cut = crop_block_picture(picture, c.crop, COLS, ROWS);
        EXPECT_EQ(cut.width, c.clamped.width() * 8);
        EXPECT_EQ(cut.height, c.clamped.height() * 8);
        EXPECT_EQ(cut.at(0, 0)[0], c.clamped.left * 8);
        EXPECT_EQ(cut.at(0, 0)[1], c.clamped.top * 8);
    }
    // Without a crop the map comes back whole and in order.
    EXPECT_EQ(crop_block_values(blocks, std::nullopt, COLS, ROWS), blocks);
}

TEST(CropRule, ACropOfTheWholeGridIsNoCrop) {
    EXPECT_EQ(crop_in_force(whole_grid(COLS, ROWS), COLS, ROWS), std::nullopt);
    EXPECT_EQ(crop_in_force(std::nullopt, COLS, ROWS), std::nullopt);
    // Compared as given: bounds past the grid are a crop, though they clamp to the grid.
    for (const CropRect crop : {CropRect{1, 5, 0, 2}, CropRect{0, 9, 0, 2}, CropRect{0, 5, 0, 1}})
        EXPECT_EQ(crop_in_force(crop, COLS, ROWS), crop) << crop_text(crop);
}

// 6 x 3 blocks, every one a different pattern in its own foreground on black.
fs::path write_grid(const fs::path& path) {
    return write_png(path, make_palette_image(COLS * 8, ROWS * 8, [](int x, int y) {
                         const int k = y / 8 * COLS + x / 8;
                         // Block k gets a rectangle k % 8 + 1 pixels wide and k / 8 + 1 high, so
                         // no two blocks share a shape even where the colour repeats. Block 10 is
                         // 3 by 2 in colour 11.
                         const bool set = x % 8 <= k % 8 && y % 8 <= k / 8;
                         return set ? 1 + k % 15 : 0;
                     }));
}

std::vector<std::uint8_t> bytes_of(const std::vector<int>& values) {
    return {values.begin(), values.end()};
}

std::vector<std::uint8_t> text_bytes(const std::string& text) {
    const std::string file = as_text_file(text);
    return {file.begin(), file.end()};
}

TEST(CropRule, CommandLineWritesWhatTheEngineCrops) {
    TempDir dir;
    const fs::path input = write_grid(dir / "grid.png");
    Converter converter;
    converter.adopt(Converter::build(input, {.mode = ScreenMode::HI, .max_chars = 256}));
    // With fewer characters, different blocks would share a code and a crop taken from the wrong
    // place could still match.
    ASSERT_EQ(converter.result().n_chars, COLS * ROWS);

    for (const CropCase& c : CROPS) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (compress ? ", packed" : ""));
            const std::string prefix = (dir / "out").string();
            // Some crops start with a minus sign, such as -2,9,1,5, so the program must read that
            // as the value of -crop and not as another option.
            Args args = {"-i",    input.string(),    "-s",   "hi",   "-g", "false",
                         "-crop", crop_text(c.crop), "-img", "-c64", "-o", prefix};
            if (compress) args.push_back("-compress");
            const RunResult binary = run_tesselrun(args);
            ASSERT_EQ(binary.exit_code, 0) << binary.out;
            // The second run repeats the first with text output added. Both use one prefix, which
            // every pass of the loops reuses, so the files must be read here before the next pass
            // overwrites them.
            args.insert(args.end(), {"-f", "t"});
            const RunResult text = run_tesselrun(args);
            ASSERT_EQ(text.exit_code, 0) << text.out;

            const ExportOptions options{.crop = c.crop, .compress_d800 = compress};
            EXPECT_EQ(read_bytes(prefix + "_charmap.bin"),
                      map_to_bytes(converter.cropped_char_map(c.crop)));
            EXPECT_EQ(read_bytes(prefix + "_d800.bin"),
                      bytes_of(converter.cropped_d800_map(c.crop, compress)));
            EXPECT_EQ(read_bytes(prefix + "_charmap.asm"),
                      text_bytes(converter.char_map_text(options)));
            EXPECT_EQ(read_bytes(prefix + "_d800.asm"),
                      text_bytes(converter.d800_map_text(options)));
            // Pictures are compared after decoding, so only size and pixels matter, not how the
            // PNG was encoded.
            const DecodedPng output = decode_png_rgb(read_bytes(prefix + "_output.png"));
            const RgbImage expected = converter.cropped_output_img(c.crop);
            EXPECT_EQ(output.width, expected.width);
            EXPECT_EQ(output.height, expected.height);
            EXPECT_EQ(output.pixels, expected.pixels);
            // The .prg takes the crop as typed, unclamped.
            converter.save_prg(dir / "engine.prg", 0, c.crop);
            EXPECT_EQ(read_bytes(prefix + ".prg"), read_bytes(dir / "engine.prg"));
        }
    }
}

TEST(CropRule, BorderedOutputFramesTheCroppedPicture) {
    TempDir dir;
    Converter converter;
    converter.adopt(
        Converter::build(write_grid(dir / "grid.png"), {.mode = ScreenMode::HI, .max_chars = 256}));
    const CropRect crop{1, 3, 0, 1};
    // The unframed cut is the reference for the inside of the frame.
    const RgbImage cut = converter.cropped_output_img(crop);
    // Border colours beyond the palette are pulled into it, as for the .prg.
    for (const auto& [asked, used] : {std::pair{7, 7}, std::pair{99, 15}, std::pair{-3, 0}}) {
        SCOPED_TRACE(asked);
        converter.save_output_png(dir / "framed.png", crop, asked);
        const DecodedPng framed = decode_png_rgb(read_bytes(dir / "framed.png"));
        // The border adds 32 pixels on each side.
        ASSERT_EQ(framed.width, cut.width + 64);
        ASSERT_EQ(framed.height, cut.height + 64);
        for (int y = 0; y < framed.height; ++y) {
            for (int x = 0; x < framed.width; ++x) {
                const std::uint8_t* pixel = &framed.pixels[(y * framed.width + x) * 3];
                // The picture starts at x = 32 and ends before 32 + cut.width, so column 31 is
                // still border; y works the same way.
                const bool inside = x >= 32 && y >= 32 && x < 32 + cut.width && y < 32 + cut.height;
                const std::uint8_t* expected =
                    inside ? cut.at(x - 32, y - 32) : DEFAULT_PALETTE.rgb8(used).data();
                // Stops at the first wrong pixel instead of reporting each one.
                ASSERT_TRUE(std::equal(pixel, pixel + 3, expected)) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace tessel::test
