#pragma once

#include "tessel/c64.h"

namespace tessel {

// The C64 screen as the previews and the .prg export see it.
class ScreenSpec {
  public:
    // Characters per row of the character sheet: as many as a screen row holds.
    static constexpr int SHEET_COLS = c64::SCREEN_COLUMNS;
    static constexpr int PREVIEW_SCALE = 2;
    // The border drawn around the screen, on every side, in C64 pixels.
    static constexpr int BORDER = 32;
};

}  // namespace tessel
