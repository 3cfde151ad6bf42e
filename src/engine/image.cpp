// SPDX-License-Identifier: MIT

#include "tessel/image.h"

#include <algorithm>

namespace tessel {

// Copies pixel rectangles row by row, three bytes per pixel; the crop excludes x1 and y1, and its
// rectangle must lie inside the image.
RgbImage crop_image(const RgbImage& image, int x0, int y0, int x1, int y1) {
    RgbImage out(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::copy_n(image.at(x0, y), out.width * 3, out.at(0, y - y0));
    return out;
}

RgbImage framed_image(const RgbImage& image, int margin,
                      const std::array<std::uint8_t, 3>& colour) {
    RgbImage out(image.width + 2 * margin, image.height + 2 * margin);
    // The whole canvas is painted first, then the image covers all but the margin, so this order
    // matters.
    for (std::size_t i = 0; i < out.pixels.size(); i += 3)
        std::copy(colour.begin(), colour.end(),
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.at(0, y), image.width * 3, out.at(margin, margin + y));
    return out;
}

}  // namespace tessel
