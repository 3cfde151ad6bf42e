// SPDX-License-Identifier: MIT

#pragma once

// The desktop window lives in a shared library of its own, loaded by the launcher at run
// time. A system without the GUI toolkit simply fails to load it, and the command line keeps
// working there. The launcher and the module share only what this header declares.

#if defined(_WIN32)
#define TESSEL_GUI_EXPORT extern "C" __declspec(dllexport)
#else
#define TESSEL_GUI_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace tessel::gui {

// The toolkit the window is built on, named in the launcher's message when it is missing.
inline constexpr const char* TOOLKIT_NAME = "Qt";

// The module's file name. The launcher loads it by absolute path from beside its own
// executable or from the installed layout's folder relative to it, never through a library
// search path or the current directory.
#if defined(_WIN32)
inline constexpr const char* MODULE_FILE_NAME = "tessel_gui.dll";
#elif defined(__APPLE__)
inline constexpr const char* MODULE_FILE_NAME = "libtessel_gui.dylib";
#else
inline constexpr const char* MODULE_FILE_NAME = "libtessel_gui.so";
#endif

// The exported name of the module's entry point (below).
inline constexpr const char* ENTRY_POINT_NAME = "tessel_gui_main";

// argc and argv: the program name followed by nothing (the launcher opens the window only
// when no argument is left); both stay valid until the call returns. The entry point creates
// the main window, runs the event loop and returns the exit code, 0 when the window closes;
// without a display it prints one line, "Error: " and what to do instead, and returns 1.
using EntryPoint = int (*)(int argc, char** argv);

}  // namespace tessel::gui

// The entry point, defined by the module. The launcher never links against it: it looks the
// symbol up by ENTRY_POINT_NAME and calls it through an EntryPoint.
TESSEL_GUI_EXPORT int tessel_gui_main(int argc, char** argv);
