// Opens the window with a picture loaded, the colours of the selected mode guessed and the
// picture converted, as a user would leave it: for screenshots.
//
//   tessel_window_demo picture.png
//
// docs/window.png was taken under Xvfb with
//   xvfb-run -a -s '-screen 0 1600x1000x24' sh -c 'build/bench/tessel_window_demo
//     examples/sample.png & sleep 5; import -window root shot.png; kill $!'
// (one line) and cut to the window: convert shot.png -crop 1061x676+0+0 +repage -strip.

#include <QApplication>
#include <iostream>

#include "tessel/gui/app.h"
#include "tessel/gui/qt_bridge.h"
#include "tessel/gui/window_start.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: tessel_window_demo picture.png\n";
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    int qt_argc = 1;
    return tessel::gui::run_window(qt_argc, argv, [picture](tessel::gui::App& app) {
        app._load_image_path(tessel::gui::to_path(picture));
        app._guess_mc();
        app._convert();
    });
}
