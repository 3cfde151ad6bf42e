// SPDX-License-Identifier: MIT

// The rules of a picture on the C64's screen that the viewer of one picture and the player
// of several share.

#include "prg_build.h"

#include <algorithm>
#include <string>

#include "tessel/errors.h"

namespace tessel {

namespace prg {

namespace {

// Checks that a picture, its maps and its character set fit the screen, works out which blocks a
// crop leaves visible, and picks the character for the cells around them. The checks throw
// ConversionError and change nothing. crop_applies decides whether a crop counts, and both
// shown_blocks and needs_filler ask it, so they agree. filler_character is for pictures where
// needs_filler is true, since it throws when the set has no slot to spare.
bool is_empty_pattern(const Pattern& pattern) {
    return std::all_of(pattern.begin(), pattern.end(), [](std::uint8_t row) { return row == 0; });
}

// player_prg_bytes indexes the maps by row * chars_x + column without a bounds test, so a map
// shorter than the grid would be read past its end.
void check_map_size(const PrgPicture& picture, const char* what, const std::vector<int>& map) {
    const int expected = picture.chars_x * picture.chars_y;
    if (static_cast<int>(map.size()) != expected)
        throw ConversionError(named(picture.name, "PRG export: the " + std::string(what) + " has " +
                                                      std::to_string(map.size()) +
                                                      " entries but the image has " +
                                                      std::to_string(expected) + " blocks."));
}

}  // namespace

void check_size(const PrgPicture& picture) {
    if (picture.img_w > c64::SCREEN_WIDTH || picture.img_h > c64::SCREEN_HEIGHT)
        throw ConversionError(named(
            picture.name,
            "PRG export requires an image no larger than " + std::to_string(c64::SCREEN_WIDTH) +
                "\u00d7" + std::to_string(c64::SCREEN_HEIGHT) + " (current: " +
                std::to_string(picture.img_w) + "\u00d7" + std::to_string(picture.img_h) + ")."));
}

void check_maps(const PrgPicture& picture) {
    check_map_size(picture, "screen map", picture.screen_codes);
    check_map_size(picture, "colour-RAM map", picture.colours);
}

void check_charset(const PrgDisplay& display) {
    if (display.charset.size() > static_cast<std::size_t>(c64::CHARS_PER_SET))
        throw ConversionError(
            "PRG export supports up to " + std::to_string(c64::CHARS_PER_SET) +
            " unique characters (current: " + std::to_string(display.charset.size()) + ").");
}

bool crop_applies(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    return crop_in_force(crop, picture.chars_x, picture.chars_y).has_value();
}

// The result can be empty, so test it with is_empty before using its size. On a grid whose last
// column is 39, a crop of columns 35 to 45 gives 35 to 39, while one of 45 to 50 gives 45 to 39,
// which is empty.
CropRect shown_blocks(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    const CropRect grid = whole_grid(picture.chars_x, picture.chars_y);
    if (!crop_applies(picture, crop)) return grid;
    return {std::max(crop->left, grid.left), std::min(crop->right, grid.right),
            std::max(crop->top, grid.top), std::min(crop->bottom, grid.bottom)};
}

// Both bounds belong to the rectangle: left equal to right is still one column.
bool is_empty(const CropRect& blocks) {
    return blocks.left > blocks.right || blocks.top > blocks.bottom;
}

bool needs_filler(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    return picture.chars_x < c64::SCREEN_COLUMNS || picture.chars_y < c64::SCREEN_ROWS ||
           crop_applies(picture, crop);
}

// Unused slots are tried before blank characters. With 100 characters and no free or reserved
// slots the answer is 100, one past the set, and the caller must then store a zero pattern there,
// as player_prg_bytes does by enlarging the set.
int filler_character(const PrgDisplay& display, const std::string& name) {
    const bool ecm = display.mode == ScreenMode::ECM;
    // ECM spends two bits of each screen code on the background, which leaves fewer characters to
    // name.
    const int capacity = ecm ? c64::ECM_MAX_CHARS : c64::CHARS_PER_SET;
    const std::vector<Pattern>& charset = display.charset;
    const int held = static_cast<int>(charset.size());
    const CharsetSlots& slots = display.charset_slots;
    // A slot no character is in (a free one, or past the set) is left zero; a reserved
    // slot is the user's, and no screen code points there.
    for (int slot = 0; slot < capacity; ++slot)
        if (!slots.is(slot, SlotUse::Reserved) &&
            (slot >= held || (slot < slots.size() && slots.is(slot, SlotUse::Free))))
            return slot;
    // The slot number comes from the element's address, so the lambda must take the pattern by
    // reference; a copy would give a meaningless index. Reserved slots are passed over even when
    // blank.
    const auto blank = std::find_if(charset.begin(), charset.end(), [&](const Pattern& pattern) {
        return !slots.is(static_cast<int>(&pattern - charset.data()), SlotUse::Reserved) &&
               is_empty_pattern(pattern);
    });
    if (blank == charset.end()) {
        throw ConversionError(named(
            name, std::string("PRG export: the image needs padding or crop masking but the ") +
                      (ecm ? "ECM charset" : "charset") + " is full (" + std::to_string(capacity) +
                      " characters) with no blank character available."));
    }
    return static_cast<int>(blank - charset.begin());
}

}  // namespace prg

}  // namespace tessel
