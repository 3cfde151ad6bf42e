// SPDX-License-Identifier: MIT
// The C64 program (.prg) of pictures sharing one character set: what it takes of a
// conversion's results, and the choice between the viewer of one picture (viewer_prg.cpp)
// and the player of several (player_prg.cpp).

#include "tessel/c64_program.h"

#include <algorithm>
#include <string>

#include "prg_build.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace tessel {

// Splits each conversion result into a part all pictures must share (mode, backgrounds, character
// set and its planned slots) and a part of its own (name, sizes, screen codes, colours), then
// hands both to one of two program builders. The overload taking results checks the sharing and
// ends in the overload taking prepared parts; saving writes the bytes of the former to a file.
PrgDisplay prg_display_of(const ConversionResult& result) {
    PrgDisplay display;
    display.mode = result.mode;
    display.backgrounds = result.vic_backgrounds();
    display.charset = result.charset;
    // Slots that were never planned leave the display's default in place.
    if (result.charset_slots.planned()) display.charset_slots = result.charset_slots;
    return display;
}

PrgPicture prg_picture_of(const ConversionResult& result, std::string name) {
    PrgPicture picture;
    picture.name = std::move(name);
    picture.img_w = result.img_w;
    picture.img_h = result.img_h;
    picture.chars_x = result.chars_x;
    picture.chars_y = result.chars_y;
    picture.screen_codes = result.encoded_char_map();
    picture.colours = result.exported_d800_map();
    return picture;
}

std::vector<std::uint8_t> c64_program_bytes(const PrgDisplay& display,
                                            std::span<const PrgPicture> pictures,
                                            const PrgOptions& options) {
    if (pictures.empty()) throw ConversionError("PRG export: no pictures.");
    if (pictures.size() == 1) return prg::viewer_prg_bytes(display, pictures.front(), options);
    return prg::player_prg_bytes(display, pictures, options);
}

std::vector<std::uint8_t> c64_program_bytes(std::span<const ConversionResult> results,
                                            const PrgOptions& options,
                                            std::span<const std::string> names) {
    // Has to come before front() below, which needs at least one result; the same check in the
    // other overload would be too late.
    if (results.empty()) throw ConversionError("PRG export: no pictures.");
    const PrgDisplay display = prg_display_of(results.front());
    std::vector<PrgPicture> pictures;
    for (std::size_t k = 0; k < results.size(); ++k) {
        if (prg_display_of(results[k]) != display)
            throw ConversionError(
                "PRG export: the pictures do not share one character set and its colours.");
        // Names go by position: three results with one name give that name, "picture 2" and
        // "picture 3". A lone unnamed picture gets an empty name, and surplus names are ignored.
        std::string name = k < names.size()     ? names[k]
                           : results.size() > 1 ? "picture " + std::to_string(k + 1)
                                                : std::string();
        pictures.push_back(prg_picture_of(results[k], std::move(name)));
    }
    return c64_program_bytes(display, pictures, options);
}

void save_c64_program(const std::filesystem::path& path, std::span<const ConversionResult> results,
                      const PrgOptions& options, std::span<const std::string> names) {
    // The bytes are complete before writing starts, so a failed export throws without reaching the
    // file.
    write_file_atomic(path, c64_program_bytes(results, options, names));
}

}  // namespace tessel
