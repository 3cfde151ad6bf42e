// SPDX-License-Identifier: MIT

// The module's exported entry point; the launcher finds it by name.

#include "gui_module.h"

#include "window_start.h"

TESSEL_GUI_EXPORT int tessel_gui_main(int argc, char** argv) {
    return tessel::gui::run_window(argc, argv);
}
