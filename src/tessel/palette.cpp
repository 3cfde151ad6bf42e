/*
 * Builds the numbered colour labels, checks indices, turns index blocks into RGB and finds nearest
 * palette colours by squared distance. nearest takes one colour and may be limited to a list of
 * indices, while nearest_of_pixels handles a run of packed RGB bytes against the whole palette.
 * Both let the earlier colour win a tie, so a change to the comparison in one must be made in the
 * other.
 */
#include "tessel/palette.h"

#include <algorithm>
#include <cstdio>

#include "tessel/errors.h"

namespace tessel {

const std::array<std::string, Palette::SIZE> Palette::COMBO = [] {
    std::array<std::string, SIZE> labels;
    for (int i = 0; i < SIZE; ++i) {
        // Room for two digits, a colon, a space and the closing zero; single digits are padded so
        // that the names line up.
        char number[8];
        std::snprintf(number, sizeof number, "%2d: ", i);
        labels[i] = number + std::string(NAMES[i]);
    }
    return labels;
}();

void Palette::check_index(std::string_view what, int value) {
    if (!is_index(value))
        throw ConversionError(std::string(what) + " must be a colour index 0-" +
                              std::to_string(SIZE - 1) + " — got " + std::to_string(value) + ".");
}

RgbBlock8 Palette::block_to_rgb(const IndexBlock& block) {
    RgbBlock8 rgb{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            for (int ch = 0; ch < 3; ++ch)
                rgb[r][c][ch] = static_cast<std::uint8_t>(RGB[block[r][c]][ch]);
    return rgb;
}

int Palette::nearest(const std::array<float, 3>& rgb, std::span<const int> allowed) {
    // This must come before allowed[0], which needs a list with at least one entry.
    if (allowed.empty()) allowed = INDICES;
    int best = allowed[0];
    float best_distance = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const auto& colour = RGB[allowed[i]];
        const float dr = rgb[0] - colour[0];
        const float dg = rgb[1] - colour[1];
        const float db = rgb[2] - colour[2];
        const float distance = dr * dr + dg * dg + db * db;
        // The first entry sets the distance to beat. Grey 88 lies 20 per channel from both 68
        // (index 11) and 108 (index 12), so the list {11, 12} gives 11 and {12, 11} gives 12.
        if (i == 0 || distance < best_distance) {
            best = allowed[i];
            best_distance = distance;
        }
    }
    return best;
}

void Palette::nearest_of_pixels(std::span<const std::uint8_t> rgb, std::span<std::uint8_t> out) {
    // Pixels in planar chunks, colours outer and pixels inner, so that every pass over a
    // chunk is one vectorised sweep. A later colour takes a pixel only when strictly
    // nearer, as in nearest(); the distances are whole numbers, exact in float32.
    constexpr std::size_t CHUNK = 256;
    std::array<float, CHUNK> r{}, g{}, b{}, best_distance{};
    std::array<std::int32_t, CHUNK> best{};
    // The shorter span decides, and bytes that don't fill a pixel are left out: 10 bytes of rgb
    // give 3 pixels.
    const std::size_t n = std::min(out.size(), rgb.size() / 3);
    for (std::size_t start = 0; start < n; start += CHUNK) {
        const std::size_t count = std::min(CHUNK, n - start);
        const std::uint8_t* px = rgb.data() + start * 3;
        for (std::size_t i = 0; i < count; ++i) {
            r[i] = px[i * 3];
            g[i] = px[i * 3 + 1];
            b[i] = px[i * 3 + 2];
        }
        // This loop and the next run over the full chunk even when the last one is short, so their
        // length is a constant. The slots past count hold old or zero values; their results are
        // not copied out.
        for (std::size_t i = 0; i < CHUNK; ++i) {
            const float dr = r[i] - RGB[0][0], dg = g[i] - RGB[0][1], db = b[i] - RGB[0][2];
            best_distance[i] = dr * dr + dg * dg + db * db;
            best[i] = 0;
        }
        for (int k = 1; k < SIZE; ++k) {
            const float cr = RGB[k][0], cg = RGB[k][1], cb = RGB[k][2];
            for (std::size_t i = 0; i < CHUNK; ++i) {
                const float dr = r[i] - cr, dg = g[i] - cg, db = b[i] - cb;
                const float distance = dr * dr + dg * dg + db * db;
                const bool nearer = distance < best_distance[i];
                // Both values are chosen without a branch, and the distance must be updated after
                // nearer is worked out.
                best_distance[i] = nearer ? distance : best_distance[i];
                best[i] = nearer ? k : best[i];
            }
        }
        for (std::size_t i = 0; i < count; ++i)
            out[start + i] = static_cast<std::uint8_t>(best[i]);
    }
}

}  // namespace tessel
