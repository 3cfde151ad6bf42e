#pragma once

#include "tessel/c64.h"

namespace tessel {

// The C64 screen as the previews and the .prg export see it.
class ScreenSpec {
  public:
    static constexpr int WIDTH_MAX = c64::SCREEN_WIDTH;
    static constexpr int HEIGHT_MAX = c64::SCREEN_HEIGHT;
    static constexpr int SHEET_COLS = c64::SCREEN_COLUMNS;  // characters per sheet row
    static constexpr int PREVIEW_SCALE = 2;
    static constexpr int VIEW_W = c64::SCREEN_WIDTH;
    static constexpr int VIEW_H = c64::SCREEN_HEIGHT;
    // The border drawn around the screen, on every side, in C64 pixels.
    static constexpr int BORDER = 32;
};

}  // namespace tessel
