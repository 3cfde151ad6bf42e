#include "tessel/palette.h"

#include <algorithm>
#include <cstdio>

#include "nearest_colour.h"
#include "tessel/errors.h"

namespace tessel {

const std::array<std::string, c64::COLOURS> Palette::COMBO = [] {
    std::array<std::string, c64::COLOURS> labels;
    for (int i = 0; i < c64::COLOURS; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d: ", i);
        labels[i] = number + std::string(NAMES[i]);
    }
    return labels;
}();

void Palette::check_index(std::string_view what, int value) {
    if (!is_index(value))
        throw ConversionError(std::string(what) + " must be a colour index 0-" +
                              std::to_string(c64::LAST_COLOUR) + " — got " + std::to_string(value) +
                              ".");
}

RgbBlock8 Palette::block_to_rgb(const IndexBlock& block) {
    RgbBlock8 rgb{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            rgb[r][c] = RGB8[block[r][c]];
    return rgb;
}

int Palette::nearest(const std::array<float, 3>& rgb, std::span<const int> allowed) {
    if (allowed.empty()) allowed = INDICES;
    int best = allowed[0];
    float best_distance = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const auto& colour = RGB[allowed[i]];
        const float dr = rgb[0] - colour[0];
        const float dg = rgb[1] - colour[1];
        const float db = rgb[2] - colour[2];
        const float distance = dr * dr + dg * dg + db * db;
        if (i == 0 || distance < best_distance) {
            best = allowed[i];
            best_distance = distance;
        }
    }
    return best;
}

void Palette::nearest_of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out) {
    NearestColour::of_pixels(rgb, out);
}

}  // namespace tessel
