// SPDX-License-Identifier: MIT

#pragma once

namespace tessel {

// Shown by the help text, the window title and the About dialog.
inline constexpr const char* VERSION = "1.0";

// The project's web site, linked from the About dialog.
inline constexpr const char* HOME_PAGE = "https://karvo-mosaikon.example.org/";

}  // namespace tessel
