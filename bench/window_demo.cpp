// SPDX-License-Identifier: MIT

// Opens the window with a picture loaded, the colours of the selected mode guessed and the
// picture converted, as a user would leave it: for screenshots. Optionally a crop is applied
// (bounds in blocks, inclusive) and the grid shown once the result is there.
//
//   tessel_window_demo picture.png [L,R,T,B] [grid]
//
// docs/window.png was taken under Xvfb with
//   xvfb-run -a -s '-screen 0 1600x1000x24' sh -c 'build/bench/tessel_window_demo
//     examples/sample.png & sleep 5; import -window root shot.png; kill $!'
// (one line) and cut to the window: convert shot.png -crop 1066x830+0+0 +repage -strip.
// docs/window_hover.png likewise from
//   build/bench/tessel_window_demo examples/sample.png 4,29,2,19 grid
// with the pointer moved over a block (xdotool mousemove 585 300) before the shot.

#include <QApplication>
#include <QCheckBox>
#include <QStringList>
#include <QTimer>
#include <iostream>
#include <optional>

#include "gui/app.h"
#include "gui/crop_bar.h"
#include "gui/qt_bridge.h"
#include "gui/window_start.h"
#include "tessel/crop.h"

namespace {

std::optional<tessel::CropRect> parse_crop(const QString& text) {
    const QStringList parts = text.split(',');
    if (parts.size() != 4) return std::nullopt;
    int bounds[4];
    for (int i = 0; i < 4; ++i) {
        bool number = false;
        bounds[i] = parts[i].toInt(&number);
        if (!number) return std::nullopt;
    }
    return tessel::CropRect{bounds[0], bounds[1], bounds[2], bounds[3]};
}

// Once the result is shown: the crop typed into the crop bar and applied, the grid on.
void when_converted(tessel::gui::App& app, std::optional<tessel::CropRect> crop, bool grid) {
    auto* wait = new QTimer(&app);
    QObject::connect(wait, &QTimer::timeout, &app, [&app, wait, crop, grid] {
        if (!app.shows_result()) return;
        wait->stop();
        if (crop) {
            app.preview()->crop_bar()->set_bounds(*crop);
            app._on_crop_change();
            app._apply_crop_commit();
        }
        if (grid) {
            for (QCheckBox* box : app.preview()->widget(0)->findChildren<QCheckBox*>())
                if (box->text() == QLatin1String("Show grid")) box->setChecked(true);
        }
    });
    wait->start(50);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: tessel_window_demo picture.png [L,R,T,B] [grid]\n";
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    std::optional<tessel::CropRect> crop;
    bool grid = false;
    for (int i = 2; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (option == QLatin1String("grid"))
            grid = true;
        else if (!(crop = parse_crop(option))) {
            std::cerr << "tessel_window_demo: not a crop (L,R,T,B) or \"grid\": " << argv[i]
                      << "\n";
            return 2;
        }
    }
    int qt_argc = 1;
    return tessel::gui::run_window(qt_argc, argv, [picture, crop, grid](tessel::gui::App& app) {
        app._load_image_path(tessel::gui::to_path(picture));
        app._guess_colours(tessel::ScreenMode::MC);
        app._convert();
        when_converted(app, crop, grid);
    });
}
