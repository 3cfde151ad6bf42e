// SPDX-License-Identifier: MIT

#pragma once

// Comparing what a test C64 shows with the picture it should show.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tessel/image.h"

namespace tessel::test {

struct ScreenDiff {
    int count = 0;
    int x = -1, y = -1;  // the first differing pixel
};
ScreenDiff diff_screens(const RgbImage& actual, const RgbImage& expected);

// "r,g,b" of one pixel.
std::string rgb_text(const RgbImage& image, int x, int y);

// Pixel for pixel; on a difference both screens are saved as PNGs (in a folder named after
// the running test, kept after it) and named in the message.
::testing::AssertionResult same_screen(const RgbImage& actual, const RgbImage& expected,
                                       const std::string& label);

// Block (column, row) of the picture is shown on the screen.
using KeepBlock = std::function<bool(int col, int row)>;

// The 320 x 200 screen a program should show: the background colour everywhere, and the
// picture's kept blocks at their own place from the top-left corner.
RgbImage expected_screen(
    const RgbImage& picture, int background, const KeepBlock& keep = [](int, int) { return true; });

}  // namespace tessel::test
