// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel {

// The engine's pixel limit: a picture of more pixels is refused from its header, before any
// pixel memory is taken, and no conversion is asked to make one. Loading and converting hold
// up to about 10 bytes per pixel at the peak, so the limit keeps the worst case near a
// gigabyte. Camera pictures of 48 or 64 megapixels and 8K UHD (7680x4320) fit.
inline constexpr std::uint64_t MAX_PICTURE_PIXELS = 100'000'000;

// An 8-bit RGB picture, rows top to bottom, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbImage() = default;
    // A black picture of the given size.
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0) {}

    std::uint8_t* at(int x, int y) { return pixels.data() + offset(x, y); }
    const std::uint8_t* at(int x, int y) const { return pixels.data() + offset(x, y); }

    friend bool operator==(const RgbImage&, const RgbImage&) = default;

  private:
    std::size_t offset(int x, int y) const { return (static_cast<std::size_t>(y) * width + x) * 3; }
};

// The pixels x0 <= x < x1, y0 <= y < y1 of image; the rectangle must lie inside it.
RgbImage crop_image(const RgbImage& image, int x0, int y0, int x1, int y1);

// The picture centred on a solid picture of colour, margin pixels larger on every side.
RgbImage framed_image(const RgbImage& image, int margin, const std::array<std::uint8_t, 3>& colour);

}  // namespace tessel
