// SPDX-License-Identifier: MIT

// Opens the main window the way tesselrun does and ends as soon as its first frame has been
// painted, printing "shown". Timed from outside by bench_window_start.

#include <QCoreApplication>
#include <iostream>

#include "gui/window_start.h"

int main(int argc, char** argv) {
    return tessel::gui::run_window(argc, argv, [](tessel::gui::App&) {
        std::cout << "shown" << std::endl;
        QCoreApplication::quit();
    });
}
