#include "tessel/palette.h"

#include <cstdio>

namespace tessel {

const std::array<std::string, Palette::SIZE> Palette::COMBO = [] {
    std::array<std::string, SIZE> labels;
    for (int i = 0; i < SIZE; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d: ", i);
        labels[i] = number + std::string(NAMES[i]);
    }
    return labels;
}();

RgbBlock8 Palette::block_to_rgb(const IndexBlock& block) {
    RgbBlock8 rgb{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            for (int ch = 0; ch < 3; ++ch)
                rgb[r][c][ch] = static_cast<std::uint8_t>(RGB[block[r][c]][ch]);
    return rgb;
}

int Palette::nearest(const std::array<float, 3>& rgb, std::span<const int> allowed) {
    static constexpr std::array<int, SIZE> ALL{0, 1, 2,  3,  4,  5,  6,  7,
                                               8, 9, 10, 11, 12, 13, 14, 15};
    if (allowed.empty()) allowed = ALL;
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

}  // namespace tessel
