// SPDX-License-Identifier: MIT
// The C64 program of one picture: the embedded viewer with the picture patched in.

#include <algorithm>
#include <string>

#include "prg_build.h"
#include "tessel/errors.h"
#include "tessel/resources.h"
#include "tessel/screen.h"

namespace tessel::prg {

// Copies the embedded program template and overwrites four areas at fixed offsets: parameters,
// screen, colour RAM and character set. All other bytes stay as the template has them. The checks
// on the picture and the display run before any of it.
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

    check_size(picture);
    check_charset(display);
    check_maps(picture);

    std::vector<std::uint8_t> prg = Resources::build_prg_bytes();
    // The writes below use fixed offsets without bounds checks of their own, so the template must
    // have exactly the expected size before the first one.
    if (prg.size() != c64::PRG_FILE_SIZE)
        throw Error("PRG export: the embedded program template is damaged (" +
                    std::to_string(prg.size()) + " bytes instead of " +
                    std::to_string(c64::PRG_FILE_SIZE) + ").");

    std::uint8_t* params = &prg[PARAMS_OFFSET];
    // A border colour out of range is pulled to the nearest end instead of refused: -1 becomes 0.
    params[0] = static_cast<std::uint8_t>(std::clamp(options.border_colour, 0, c64::LAST_COLOUR));
    // The backgrounds start at byte 1 and the mode goes to byte 5, so there is room for four of
    // them.
    for (int i = 0; i < c64::ECM_BACKGROUNDS; ++i)
        params[1 + i] = static_cast<std::uint8_t>(display.backgrounds[i]);
    params[5] = display.mode == ScreenMode::ECM  ? MODE_ECM
                : display.mode == ScreenMode::MC ? MODE_MC
                                                 : MODE_HI;

    const int filler = needs_filler(picture, options.crop) ? filler_character(display, {}) : 0;

    // Kept blocks stay in place; the other cells show the filler on the screen and colour 0
    // in colour RAM.
    std::fill_n(prg.begin() + SCREEN_OFFSET, c64::SCREEN_CELLS, static_cast<std::uint8_t>(filler));
    std::fill_n(prg.begin() + COLRAM_OFFSET, c64::SCREEN_CELLS, std::uint8_t{0});
    // The fills above must come before this loop, or they would wipe the kept blocks. The bounds
    // are inclusive on all four sides.
    const CropRect shown = shown_blocks(picture, options.crop);
    for (int row = shown.top; row <= shown.bottom; ++row) {
        for (int column = shown.left; column <= shown.right; ++column) {
            // The picture's rows are chars_x blocks long, the screen's rows SCREEN_COLUMNS cells,
            // so one position needs two indexes. In a picture 10 blocks wide, row 2, column 3 is
            // block 23 but, on the C64's 40 columns, cell 83.
            const std::size_t block = static_cast<std::size_t>(row) * picture.chars_x + column;
            const std::size_t cell = static_cast<std::size_t>(row) * c64::SCREEN_COLUMNS + column;
            prg[SCREEN_OFFSET + cell] = static_cast<std::uint8_t>(picture.screen_codes[block]);
            prg[COLRAM_OFFSET + cell] = static_cast<std::uint8_t>(picture.colours[block]);
        }
    }

    // Clearing the whole area first leaves the characters past the end of the display's set blank
    // instead of holding template bytes. Character k then starts k * BLOCK_SIZE bytes in, where
    // its screen code looks for it.
    std::fill_n(prg.begin() + CHARSET_OFFSET, c64::CHARSET_BYTES, std::uint8_t{0});
    for (std::size_t k = 0; k < display.charset.size(); ++k)
        std::copy(display.charset[k].begin(), display.charset[k].end(),
                  prg.begin() + CHARSET_OFFSET + k * BLOCK_SIZE);
    return prg;
}

}  // namespace tessel::prg
