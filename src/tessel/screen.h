#pragma once

namespace tessel {

// The C64 screen and the preview geometry, named once.
class ScreenSpec {
  public:
    static constexpr int WIDTH_MAX = 320;   // 40 characters
    static constexpr int HEIGHT_MAX = 200;  // 25 characters
    static constexpr int SHEET_COLS = 40;   // characters per row of the character sheet
    static constexpr int PREVIEW_SCALE = 2;
    static constexpr int VIEW_W = 320;
    static constexpr int VIEW_H = 200;
};

}  // namespace tessel
