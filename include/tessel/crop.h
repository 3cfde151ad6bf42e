// SPDX-License-Identifier: MIT

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "tessel/image.h"

namespace tessel {

// A crop rectangle in blocks; all four bounds are inclusive.
struct CropRect {
    int left = 0, right = 0, top = 0, bottom = 0;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }

    friend bool operator==(const CropRect&, const CropRect&) = default;
};

// The rule both front ends crop by. Crops are whole blocks and apply to output only: the
// maps and the output picture follow a crop, the character set never does.

// The rectangle of every block of a grid of chars_x x chars_y blocks.
CropRect whole_grid(int chars_x, int chars_y);

// The crop that counts: a crop covering the whole grid, compared as given, is no crop.
std::optional<CropRect> crop_in_force(const std::optional<CropRect>& crop, int chars_x,
                                      int chars_y);

// The crop pulled into the grid, in this order: left to 0..chars_x-1, right to
// left..chars_x-1, top to 0..chars_y-1, bottom to top..chars_y-1. So a crop always keeps at
// least one block, and bounds beyond the grid keep everything up to its edge.
CropRect clamp_crop(const CropRect& crop, int chars_x, int chars_y);

// The blocks kept: the clamped crop, or the whole grid without one.
CropRect kept_blocks(const std::optional<CropRect>& crop, int chars_x, int chars_y);

// The values of a per-block list (chars_x per row) inside the clamped crop, rows top to
// bottom and columns left to right; the whole list without a crop.
std::vector<int> crop_block_values(std::span<const int> values, const std::optional<CropRect>& crop,
                                   int chars_x, int chars_y);

// The pixels of the blocks inside the clamped crop; the whole picture without a crop. The
// picture covers the grid of chars_x x chars_y blocks.
RgbImage crop_block_picture(const RgbImage& picture, const std::optional<CropRect>& crop,
                            int chars_x, int chars_y);

}  // namespace tessel
