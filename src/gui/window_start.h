// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

namespace tessel::gui {

class App;

// The one line the window prints after "Error: " when no window can be opened (no X11 or
// Wayland display), before the program ends with 1.
inline constexpr const char* NO_DISPLAY_MESSAGE =
    "No display found to open the window on. Use command-line mode (-h for help).";

// True when a window can be shown: on Windows and macOS always; elsewhere when the Qt
// platform chosen by QT_QPA_PLATFORM needs no display server (offscreen, vnc, eglfs, ...) or
// an X11 or Wayland display is named.
bool display_found();

// The event loop ends, with code 0, as soon as window has accepted a close request, whatever
// other windows are shown meanwhile.
void end_program_on_close(App& window);

// Starts the toolkit, shows the main window and runs until it closes; returns the exit code.
// Without a display it prints the launcher's one-line error and returns 1. when_shown, if
// given, runs once after the window has first been painted on screen.
int run_window(int argc, char** argv, const std::function<void(App&)>& when_shown = {});

}  // namespace tessel::gui
