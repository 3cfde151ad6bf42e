// SPDX-License-Identifier: MIT

#include "tessel/palette.h"

#include <algorithm>
#include <cstdio>

#include "tessel/choice_table.h"
#include "tessel/errors.h"

namespace tessel {

namespace {

// Keeps a palette's colours both as 8-bit values and as floats, and translates between colour
// indices and RGB. The constructor fills both copies together: hex and block_to_rgb read the 8-bit
// one, nearest the floats. The first entry of NAMED_PALETTES is the default, so that list must not
// be empty. hex, block_to_rgb and nearest use indices unchecked, while check_index is there to
// reject a bad one with an error.
const NamedPalette& default_palette() {
    return NAMED_PALETTES.front();
}

}  // namespace

const std::array<std::string, c64::COLOURS> Palette::COMBO = [] {
    std::array<std::string, c64::COLOURS> labels;
    for (int i = 0; i < c64::COLOURS; ++i) {
        char number[8];
        // Padding the number to two places keeps the names aligned: " 7: " is as wide as "12: ".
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

Palette::Palette() : Palette(default_palette().colours, std::string(default_palette().name)) {}

Palette::Palette(const Colours& colours, std::string name, std::filesystem::path file)
    : _colours(colours), _name(std::move(name)), _file(std::move(file)) {
    for (int k = 0; k < c64::COLOURS; ++k)
        for (int ch = 0; ch < 3; ++ch)
            _rgb[k][ch] = _colours[k][ch];
}

std::string Palette::hex(int index) const {
    // Exactly enough for "#", six digits and the closing null.
    char text[8];
    const Rgb8& c = _colours[index];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c[0], c[1], c[2]);
    return text;
}

bool Palette::is_default() const {
    // Name and file do not count: a palette loaded from a file with the same colours is also the
    // default.
    return _colours == default_palette().colours;
}

RgbBlock8 Palette::block_to_rgb(const IndexBlock& block) const {
    RgbBlock8 rgb{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            rgb[r][c] = _colours[block[r][c]];
    return rgb;
}

int Palette::nearest(const std::array<float, 3>& rgb, std::span<const int> allowed) const {
    // An empty list stands for all colours.
    if (allowed.empty()) allowed = INDICES;
    int best = allowed[0];
    float best_distance = 0;
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        const auto& colour = _rgb[allowed[i]];
        const float dr = rgb[0] - colour[0];
        const float dg = rgb[1] - colour[1];
        const float db = rgb[2] - colour[2];
        const float distance = dr * dr + dg * dg + db * db;
        // The first candidate is taken unconditionally, so the starting distance of 0 is never
        // compared. The strict comparison lets the earliest entry of allowed win a tie: with 7, 2
        // equally far, the result is 7.
        if (i == 0 || distance < best_distance) {
            best = allowed[i];
            best_distance = distance;
        }
    }
    return best;
}

std::optional<Palette> named_palette(std::string_view name) {
    if (const NamedPalette* named = find_word(NAMED_PALETTES, name, &NamedPalette::name))
        return Palette(named->colours, std::string(named->name));
    return std::nullopt;
}

}  // namespace tessel
