// SPDX-License-Identifier: MIT

#pragma once

#include "tessel/c64.h"

namespace tessel {

// How a result's pictures are laid out and shown: the character sheet, the window's
// previews and the border around the screen.
class ScreenSpec {
  public:
    // Characters per row of the character sheet: as many as a screen row holds.
    static constexpr int SHEET_COLS = c64::SCREEN_COLUMNS;
    // The window shows the output picture at this many screen pixels per C64 pixel.
    static constexpr int PREVIEW_SCALE = 2;
    // The border drawn around the screen, on every side, in C64 pixels.
    static constexpr int BORDER = 32;
};

}  // namespace tessel
