// SPDX-License-Identifier: MIT
#pragma once

// What a C64 program (.prg) shows, as the VIC-II and the screen hold it: the display every
// picture shares, each picture's screen codes and colours, and the program's options.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/c64.h"
#include "tessel/charset_slots.h"
#include "tessel/crop.h"
#include "tessel/settings.h"

namespace tessel {

// What every picture of the program shares, as the VIC-II holds it.
struct PrgDisplay {
    ScreenMode mode = ScreenMode::HI;
    // $D021-$D024: HI {bg, 0, 0, 0}, MC {bg, mc0, mc1, 0}, ECM its four backgrounds.
    std::array<int, c64::ECM_BACKGROUNDS> backgrounds{};
    std::vector<Pattern> charset;  // in screen-code order
    // What its slots hold; reserved slots stay untouched by the program's filler. Empty:
    // every character of charset is in use.
    CharsetSlots charset_slots;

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

}  // namespace tessel
