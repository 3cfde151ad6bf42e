// SPDX-License-Identifier: MIT

#pragma once

// The C64 program (.prg) of pictures that share one character set: one picture is shown by
// the fixed viewer (the bytes `-c64` has always written), two or more by the player, which
// shows them in turn and loops.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/c64.h"
#include "tessel/conversion_result.h"
#include "tessel/crop.h"
#include "tessel/settings.h"

namespace tessel {

// What every picture of the program shares, as the VIC-II holds it.
struct PrgDisplay {
    ScreenMode mode = ScreenMode::HI;
    // $D021-$D024: HI {bg, 0, 0, 0}, MC {bg, mc0, mc1, 0}, ECM its four backgrounds.
    std::array<int, c64::ECM_BACKGROUNDS> backgrounds{};
    std::vector<Pattern> charset;  // in screen-code order

    friend bool operator==(const PrgDisplay&, const PrgDisplay&) = default;
};

// One picture: its screen codes and colour-RAM values on its grid of blocks, row by row.
struct PrgPicture {
    std::string name;  // starts the messages about this picture; none when empty
    int img_w = 0;     // padded to whole blocks
    int img_h = 0;
    int chars_x = 0;
    int chars_y = 0;
    std::vector<int> screen_codes;  // with ECM's background selector in bits 6-7
    std::vector<int> colours;       // with MC's multicolour flag
};

struct PrgOptions {
    int border_colour = 0;  // clamped to the palette
    // Frames (fiftieths of a second) each picture shows, 0 to PLAYER_MAX_DELAY; 0: until a
    // key goes down. Only the player has it.
    int delay = 0;
    // Applied to every picture as given, not clamped: the kept blocks stay in place, the
    // rest of the screen shows the filler character.
    std::optional<CropRect> crop;
};

PrgDisplay prg_display_of(const ConversionResult& result);
PrgPicture prg_picture_of(const ConversionResult& result, std::string name = {});

// The program's bytes, without writing anything: a caller that has several files to write
// makes these first and so writes none when the program is refused. Throws ConversionError
// for no pictures, a picture larger than the screen (its name first), a set of more than
// CHARS_PER_SET characters, a map of the wrong size, a crop or smaller picture when the full
// set has no blank character to fill the screen with, a delay out of range, and pictures
// that do not fit in the C64's memory (saying how many of them do).
std::vector<std::uint8_t> c64_program_bytes(const PrgDisplay& display,
                                            std::span<const PrgPicture> pictures,
                                            const PrgOptions& options);
// The same for conversion results that share their character set and colours, as the
// pictures of one conversion do; anything else is refused. Two or more pictures are named
// "picture 1", "picture 2", ... in messages unless names are given.
std::vector<std::uint8_t> c64_program_bytes(std::span<const ConversionResult> results,
                                            const PrgOptions& options,
                                            std::span<const std::string> names = {});
// Writes those bytes whole or not at all.
void save_c64_program(const std::filesystem::path& path, std::span<const ConversionResult> results,
                      const PrgOptions& options, std::span<const std::string> names = {});

}  // namespace tessel
