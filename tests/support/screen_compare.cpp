// SPDX-License-Identifier: MIT

#include "support/screen_compare.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/png.h"
#include "support/c64_parts.h"
#include "support/test_support.h"
#include "tessel/palette.h"

namespace tessel::test {

namespace fs = std::filesystem;

namespace {

// Where the pictures of a failed comparison go; unlike a TempDir it stays after the test.
fs::path failure_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterised tests contain slashes, which would otherwise split the name into
    // nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    const fs::path dir = fs::temp_directory_path() / "tessel-viewer-failures" / name;
    fs::create_directories(dir);
    return dir;
}

}  // namespace

// Reads actual at expected's coordinates, so actual must be at least as large; same_screen checks
// the sizes before calling.
ScreenDiff diff_screens(const RgbImage& actual, const RgbImage& expected) {
    ScreenDiff diff;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            if (!std::equal(expected.at(x, y), expected.at(x, y) + 3, actual.at(x, y))) {
                // The old count is tested, so only the first difference sets x and y. Rows are
                // scanned from the top, which makes it the leftmost one in the topmost differing
                // row.
                if (diff.count++ == 0) {
                    diff.x = x;
                    diff.y = y;
                }
            }
        }
    }
    return diff;
}

std::string rgb_text(const RgbImage& image, int x, int y) {
    const std::uint8_t* p = image.at(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

::testing::AssertionResult same_screen(const RgbImage& actual, const RgbImage& expected,
                                       const std::string& label) {
    // The sizes must agree before the pixel comparison, which takes its bounds from expected
    // alone.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure()
               << label << ": screen is " << actual.width << "x" << actual.height << ", expected "
               << expected.width << "x" << expected.height;
    const ScreenDiff diff = diff_screens(actual, expected);
    if (diff.count == 0) return ::testing::AssertionSuccess();
    // The folder is made only once a difference is known, so passing comparisons leave nothing on
    // disk.
    const fs::path dir = failure_dir();
    // The label becomes part of the file name, so it must be usable as one and differ between
    // comparisons in the same test, or the later pictures replace the earlier.
    const fs::path actual_png = dir / (label + "_actual.png");
    const fs::path expected_png = dir / (label + "_expected.png");
    tessel::save_png(actual, actual_png);
    tessel::save_png(expected, expected_png);
    return ::testing::AssertionFailure()
           << label << ": " << diff.count << " pixels differ; first at (" << diff.x << ", "
           << diff.y << "), cell (" << diff.x / 8 << ", " << diff.y / 8 << "): C64 shows "
           << rgb_text(actual, diff.x, diff.y) << ", expected "
           << rgb_text(expected, diff.x, diff.y) << "\n  actual:   " << actual_png.string()
           << "\n  expected: " << expected_png.string();
}

// Starts from a screen filled with the background and copies the kept blocks over it, so dropped
// blocks and the area beyond a small picture show the background.
RgbImage expected_screen(const RgbImage& picture, int background, const KeepBlock& keep) {
    const Rgb8& rgb = DEFAULT_PALETTE.rgb8(background);
    RgbImage screen = make_image(WINDOW_W, WINDOW_H, [&](int, int) {
        return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(rgb[0]),
                                           static_cast<std::uint8_t>(rgb[1]),
                                           static_cast<std::uint8_t>(rgb[2])};
    });
    // The smaller of the two sizes bounds each loop: a larger picture is cropped. The predicate is
    // asked per pixel, with pixel (17, 9) belonging to column 2, row 1.
    for (int y = 0; y < std::min(picture.height, WINDOW_H); ++y)
        for (int x = 0; x < std::min(picture.width, WINDOW_W); ++x)
            if (keep(x / 8, y / 8)) std::copy_n(picture.at(x, y), 3, screen.at(x, y));
    return screen;
}

}  // namespace tessel::test
