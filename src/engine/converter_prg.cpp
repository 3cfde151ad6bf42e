// SPDX-License-Identifier: MIT

// The C64 executable of one picture: the embedded viewer program with the picture patched
// in; and the rules of a picture on the screen that the player of several shares.

#include <algorithm>
#include <string>

#include "prg_build.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/resources.h"
#include "tessel/screen.h"

namespace tessel {

namespace fs = std::filesystem;

namespace prg {

namespace {

// A pattern is blank when all its rows are zero, so that no pixel of it is set.
bool is_blank(const Pattern& pattern) {
    return std::all_of(pattern.begin(), pattern.end(), [](std::uint8_t row) { return row == 0; });
}

// viewer_prg_bytes indexes the maps by block without bounds checks, so a map must hold exactly
// chars_x times chars_y entries; both a shorter and a longer one are refused.
void check_map_size(const PrgPicture& picture, const char* what, const std::vector<int>& map) {
    const int expected = picture.chars_x * picture.chars_y;
    if (static_cast<int>(map.size()) != expected)
        throw ConversionError(named(picture.name, "PRG export: the " + std::string(what) + " has " +
                                                      std::to_string(map.size()) +
                                                      " entries but the image has " +
                                                      std::to_string(expected) + " blocks."));
}

}  // namespace

// An empty name leaves the message without a prefix, so no stray colon appears.
std::string named(const std::string& name, const std::string& message) {
    return name.empty() ? message : name + ": " + message;
}

// The limits are inclusive and in pixels: a picture that fills the screen exactly passes.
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

// A larger charset would be copied past the end of the charset area in the program.
void check_charset(const PrgDisplay& display) {
    if (display.charset.size() > static_cast<std::size_t>(c64::CHARS_PER_SET))
        throw ConversionError(
            "PRG export supports up to " + std::to_string(c64::CHARS_PER_SET) +
            " unique characters (current: " + std::to_string(display.charset.size()) + ").");
}

// A crop equal to the whole grid counts as no crop, so it does not by itself call for a filler
// character.
bool crop_applies(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    return crop && *crop != whole_grid(picture.chars_x, picture.chars_y);
}

// Bounds are inclusive and cut to the grid. A crop wholly outside comes back inverted: columns 12
// to 15 on a grid of 0 to 9 give left 12 and right 9, which is_empty recognises and a loop from
// left to right skips.
CropRect kept_blocks(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    const CropRect grid = whole_grid(picture.chars_x, picture.chars_y);
    if (!crop_applies(picture, crop)) return grid;
    return {std::max(crop->left, grid.left), std::min(crop->right, grid.right),
            std::max(crop->top, grid.top), std::min(crop->bottom, grid.bottom)};
}

bool is_empty(const CropRect& blocks) {
    return blocks.left > blocks.right || blocks.top > blocks.bottom;
}

// A picture narrower or lower than the screen leaves cells without a block, and so does a crop; a
// full-screen picture without one covers every cell.
bool needs_filler(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    return picture.chars_x < c64::SCREEN_COLUMNS || picture.chars_y < c64::SCREEN_ROWS ||
           crop_applies(picture, crop);
}

// Finds a character that shows as empty. With room left it is the index just past the charset,
// whose bytes the writer must leave zero: 40 characters give filler 40. A full charset can only
// offer a blank character it already has, the first one found, and otherwise this throws.
int filler_character(const PrgDisplay& display, const std::string& name) {
    const bool ecm = display.mode == ScreenMode::ECM;
    // ECM has fewer characters because the top two bits of a screen code select the background.
    const std::size_t capacity = ecm ? c64::ECM_MAX_CHARS : c64::CHARS_PER_SET;
    const std::vector<Pattern>& charset = display.charset;
    if (charset.size() < capacity) return static_cast<int>(charset.size());
    const auto blank = std::find_if(charset.begin(), charset.end(), is_blank);
    if (blank == charset.end()) {
        throw ConversionError(named(
            name, std::string("PRG export: the image needs padding or crop masking but the ") +
                      (ecm ? "ECM charset" : "charset") + " is full (" + std::to_string(capacity) +
                      " characters) with no blank character available."));
    }
    return static_cast<int>(blank - charset.begin());
}

std::vector<std::uint8_t> viewer_prg_bytes(const PrgDisplay& display, const PrgPicture& picture,
                                           const PrgOptions& options) {
    constexpr std::size_t PARAMS_OFFSET = c64::prg_offset(c64::PRG_PARAMS);
    constexpr std::size_t SCREEN_OFFSET = c64::prg_offset(c64::PRG_SCREEN);
    constexpr std::size_t COLRAM_OFFSET = c64::prg_offset(c64::PRG_COLOUR_RAM);
    constexpr std::size_t CHARSET_OFFSET = c64::prg_offset(c64::PRG_CHARSET);
    // The viewer routine's mode switch.
    constexpr std::uint8_t MODE_HI = 0;
    constexpr std::uint8_t MODE_MC = 1;
    constexpr std::uint8_t MODE_ECM = 2;

    // These checks come before any writing, since the copying below relies on the sizes they
    // establish.
    check_size(picture);
    check_charset(display);
    check_maps(picture);

    std::vector<std::uint8_t> prg = Resources::build_prg_bytes();
    // The fixed offsets below are used without bounds checks, so a template of another size must
    // be stopped here.
    if (prg.size() != c64::PRG_FILE_SIZE)
        throw Error("PRG export: the embedded program template is damaged (" +
                    std::to_string(prg.size()) + " bytes instead of " +
                    std::to_string(c64::PRG_FILE_SIZE) + ").");

    // This pointer stays valid because prg is not resized after this point.
    std::uint8_t* params = &prg[PARAMS_OFFSET];
    params[0] = static_cast<std::uint8_t>(std::clamp(options.border_colour, 0, c64::LAST_COLOUR));
    // The parameter block holds the border at 0, the four backgrounds at 1 to 4 and the mode at 5.
    for (int i = 0; i < c64::ECM_BACKGROUNDS; ++i)
        params[1 + i] = static_cast<std::uint8_t>(display.backgrounds[i]);
    params[5] = display.mode == ScreenMode::ECM  ? MODE_ECM
                : display.mode == ScreenMode::MC ? MODE_MC
                                                 : MODE_HI;

    // When no filler is needed, 0 is only a placeholder, as the picture then overwrites every
    // cell.
    const int filler = needs_filler(picture, options.crop) ? filler_character(display, {}) : 0;

    // Kept blocks stay in place; the other cells show the filler on the screen and colour 0
    // in colour RAM.
    std::fill_n(prg.begin() + SCREEN_OFFSET, c64::SCREEN_CELLS, static_cast<std::uint8_t>(filler));
    std::fill_n(prg.begin() + COLRAM_OFFSET, c64::SCREEN_CELLS, std::uint8_t{0});
    // With an empty rectangle the loops do not run and the whole screen stays filler.
    const CropRect kept = kept_blocks(picture, options.crop);
    for (int row = kept.top; row <= kept.bottom; ++row) {
        for (int column = kept.left; column <= kept.right; ++column) {
            // The picture's rows are chars_x long but the screen's are always SCREEN_COLUMNS. In a
            // picture 20 blocks wide, row 2, column 3 is block 43 but, on the 40-column screen,
            // cell 83.
            const std::size_t block = static_cast<std::size_t>(row) * picture.chars_x + column;
            const std::size_t cell = static_cast<std::size_t>(row) * c64::SCREEN_COLUMNS + column;
            prg[SCREEN_OFFSET + cell] = static_cast<std::uint8_t>(picture.screen_codes[block]);
            prg[COLRAM_OFFSET + cell] = static_cast<std::uint8_t>(picture.colours[block]);
        }
    }

    // Clearing the whole area first is what makes a filler index just past the charset a blank
    // character. Character k then starts k * BLOCK_SIZE bytes in.
    std::fill_n(prg.begin() + CHARSET_OFFSET, c64::CHARSET_BYTES, std::uint8_t{0});
    for (std::size_t k = 0; k < display.charset.size(); ++k)
        std::copy(display.charset[k].begin(), display.charset[k].end(),
                  prg.begin() + CHARSET_OFFSET + k * BLOCK_SIZE);
    return prg;
}

}  // namespace prg

void Converter::save_prg(const fs::path& path, int border_colour,
                         const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    PrgOptions options;
    options.border_colour = border_colour;
    options.crop = crop;
    // The program is complete in memory before the file is written, so a failed check throws
    // without touching the path. The border colour is passed on as given and clamped in
    // viewer_prg_bytes.
    write_file_atomic(path, prg::viewer_prg_bytes(prg_display_of(r), prg_picture_of(r), options));
}

}  // namespace tessel
