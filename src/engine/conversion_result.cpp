// SPDX-License-Identifier: MIT

// The views of a finished conversion: decoded characters, the reconstructed picture, the
// character sheet and the values the C64 screen and colour RAM hold.

#include "tessel/conversion_result.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "character_sheet.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"
#include "tessel/screen.h"

namespace tessel {

// Compares the size after padding to whole blocks, so with 8-pixel blocks a picture 313 pixels
// wide counts as 320; both limits are inclusive.
bool ConversionResult::fits_c64_screen() const {
    return img_w <= c64::SCREEN_WIDTH && img_h <= c64::SCREEN_HEIGHT;
}

// In MC the order is that of pixel-pair codes 0, 1 and 2; code 3 takes its colour from colour RAM
// and has no entry here. Backgrounds a mode does not use are 0.
std::array<int, c64::ECM_BACKGROUNDS> ConversionResult::vic_backgrounds() const {
    switch (mode) {
        case ScreenMode::HI:
            return {bg, 0, 0, 0};
        case ScreenMode::MC:
            return {bg, mc0, mc1, 0};
        case ScreenMode::ECM:
            break;
    }
    return ecm_bgs;
}

// n_chars is set by finish_set to the span of slots up to the highest fixed or new one, so gaps
// below that slot count too.
bool ConversionResult::fits_prg() const {
    return fits_c64_screen() && n_chars <= c64::CHARS_PER_SET;
}

// Numbers outside first_block, which is empty until finish_set fills it, fall back to block 0.
int ConversionResult::first_block_of(int char_number) const {
    return char_number >= 0 && char_number < static_cast<int>(first_block.size())
               ? first_block[char_number]
               : 0;
}

IndexBlock ConversionResult::decode_char(const Pattern& pattern, const ColourInfo& ci) const {
    return decode_character(mode, pattern, ci);
}

RgbImage ConversionResult::render_output() const {
    return render_output(RgbImage());
}

RgbImage ConversionResult::render_output(RgbImage canvas) const {
    // A canvas of the right size gives its memory to the result, as convert does with the padded
    // source; any other size is dropped for a new image.
    RgbImage image = canvas.width == img_w && canvas.height == img_h ? std::move(canvas)
                                                                     : RgbImage(img_w, img_h);
    for (int i = 0; i < static_cast<int>(char_map.size()); ++i) {
        // Blocks run row by row: with chars_x 40, block 83 is column 3, row 2, drawn from pixel
        // (24, 16).
        draw_character(image, (i % chars_x) * BLOCK_SIZE, (i / chars_x) * BLOCK_SIZE, palette, mode,
                       charset[char_map[i]], block_ci[i]);
    }
    return image;
}

RgbImage ConversionResult::render_sheet(bool inline_sheet,
                                        const std::optional<std::set<int>>& only_indices) const {
    std::vector<Pattern> shown;
    std::vector<ColourInfo> colours;
    const auto show = [&](int number) {
        shown.push_back(charset[number]);
        // A character that no block draws still needs colours and borrows those of block 0.
        colours.push_back(block_ci[first_block_of(number)]);
    };
    if (only_indices) {
        for (int number : *only_indices)  // a set iterates in ascending order
            if (number >= 0 && number < n_chars) show(number);
    } else {
        for (int number = 0; number < n_chars; ++number)
            show(number);
    }
    return draw_character_sheet(mode, palette, shown, colours, inline_sheet);
}

std::vector<int> ConversionResult::encoded_char_map() const {
    std::vector<int> encoded(char_map);
    // Character 5 with selector 2 becomes 5 + 2 * 64 = 133.
    if (mode == ScreenMode::ECM) {
        // The selector sits above the ECM_MAX_CHARS character numbers.
        for (std::size_t i = 0; i < encoded.size() && i < block_ci.size(); ++i)
            encoded[i] += block_ci[i].bg_sel * c64::ECM_MAX_CHARS;
    }
    return encoded;
}

std::vector<int> ConversionResult::exported_d800_map() const {
    std::vector<int> exported;
    exported.reserve(d800_map.size());
    for (int colour : d800_map)
        exported.push_back(colour_ram_value(mode, colour));
    return exported;
}

std::vector<int> ConversionResult::exported_char_colours() const {
    std::vector<int> exported;
    exported.reserve(char_colours.size());
    // A negative colour marks a slot without one; it is caught before the MC flag is added, which
    // would turn it into a valid-looking value.
    for (int colour : char_colours)
        exported.push_back(colour < 0 ? 0 : colour_ram_value(mode, colour));
    return exported;
}

int colour_ram_colour(ScreenMode mode, const ColourInfo& ci) {
    return mode == ScreenMode::MC ? ci.d800 : ci.fg;
}

// On the C64 bit 3 of a colour-RAM value switches that character to multicolour, which leaves
// three bits for the colour, 0 to 7.
int colour_ram_value(ScreenMode mode, int colour) {
    return mode == ScreenMode::MC ? colour + c64::MC_COLOUR_RAM_FLAG : colour;
}

// Where no pixel pair shows the colour-RAM colour the choice has no visible effect, so 0 is
// recorded whatever was chosen.
int recorded_d800(const Pattern& character, int chosen) {
    return CharacterCodec::mc_uses_colour_ram(character) ? chosen : 0;
}

}  // namespace tessel
