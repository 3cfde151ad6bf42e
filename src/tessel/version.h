#pragma once

namespace tessel {

// Shown by the help text, the window title and the About dialog.
inline constexpr const char* VERSION = "1.0";

}  // namespace tessel
