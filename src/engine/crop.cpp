// SPDX-License-Identifier: MIT

#include "tessel/crop.h"

#include <algorithm>

#include "tessel/c64.h"

namespace tessel {

// Cuts block values and pictures down to a rectangle of blocks whose right and bottom edges are
// inclusive: a 40x25 grid spans 0 to 39 and 0 to 24. No crop means the whole grid, and the cutting
// functions clamp a given crop first, so the grid needs at least one column and row.
CropRect whole_grid(int chars_x, int chars_y) {
    return {0, chars_x - 1, 0, chars_y - 1};
}

std::optional<CropRect> crop_in_force(const std::optional<CropRect>& crop, int chars_x,
                                      int chars_y) {
    // Compared unclamped, so a crop larger than the grid is returned as it stands.
    if (crop && *crop == whole_grid(chars_x, chars_y)) return std::nullopt;
    return crop;
}

CropRect clamp_crop(const CropRect& crop, int chars_x, int chars_y) {
    CropRect clamped;
    clamped.left = std::clamp(crop.left, 0, chars_x - 1);
    // Clamping from the new left edge keeps at least one column: on 40 columns, 50 to 60 becomes
    // 39 to 39.
    clamped.right = std::clamp(crop.right, clamped.left, chars_x - 1);
    clamped.top = std::clamp(crop.top, 0, chars_y - 1);
    clamped.bottom = std::clamp(crop.bottom, clamped.top, chars_y - 1);
    return clamped;
}

CropRect kept_blocks(const std::optional<CropRect>& crop, int chars_x, int chars_y) {
    return crop ? clamp_crop(*crop, chars_x, chars_y) : whole_grid(chars_x, chars_y);
}

std::vector<int> crop_block_values(std::span<const int> values, const std::optional<CropRect>& crop,
                                   int chars_x, int chars_y) {
    if (!crop) return {values.begin(), values.end()};
    const CropRect c = clamp_crop(*crop, chars_x, chars_y);
    std::vector<int> kept;
    kept.reserve(static_cast<std::size_t>(c.width()) * c.height());
    for (int row = c.top; row <= c.bottom; ++row) {
        const auto start = values.begin() + static_cast<std::ptrdiff_t>(row) * chars_x;
        // The extra one includes the right edge, as insert stops before its end.
        kept.insert(kept.end(), start + c.left, start + c.right + 1);
    }
    return kept;
}

RgbImage crop_block_picture(const RgbImage& picture, const std::optional<CropRect>& crop,
                            int chars_x, int chars_y) {
    if (!crop) return picture;
    const CropRect c = clamp_crop(*crop, chars_x, chars_y);
    constexpr int B = c64::BLOCK_SIZE;
    return crop_image(picture, c.left * B, c.top * B, (c.right + 1) * B, (c.bottom + 1) * B);
}

}  // namespace tessel
