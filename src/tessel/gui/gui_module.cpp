// The module's exported entry point; the launcher finds it by name.

#include "tessel/gui/gui_module.h"

#include "tessel/gui/window_start.h"

TESSEL_GUI_EXPORT int tessel_gui_main(int argc, char** argv) {
    return tessel::gui::run_window(argc, argv);
}
