// SPDX-License-Identifier: MIT

// Opens the window with a picture loaded, the colours of the selected mode guessed and the
// picture converted, as a user would leave it: for screenshots. Optionally a crop is applied
// (bounds in blocks, inclusive) and the grid shown once the result is there. Several pictures
// are dropped onto the window together and converted into one set; "show=N" then selects
// picture N (from 0) once the result is there.
//
//   tessel_window_demo picture.png... [L,R,T,B] [grid] [show=N]
//
// docs/window.png was taken under Xvfb with
//   xvfb-run -a -s '-screen 0 1600x1000x24' sh -c 'build/bench/tessel_window_demo
//     examples/sample.png & sleep 5; import -window root shot.png; kill $!'
// (one line) and cut to the window: convert shot.png -trim +repage -strip.
// docs/window_hover.png likewise from
//   build/bench/tessel_window_demo examples/sample.png 4,29,2,19 grid
// with the pointer moved over a block (xdotool mousemove 643 300) before the shot.
// docs/window_pictures.png likewise from three frames of a pan across the sample,
//   convert examples/sample.png pan_1.png
//   convert examples/sample.png -roll +16+0 pan_2.png
//   convert examples/sample.png -roll +32+0 pan_3.png
//   build/bench/tessel_window_demo pan_1.png pan_2.png pan_3.png show=1
// cut to the window as above.

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QUrl>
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

// Once the result is shown: the crop typed into the crop bar and applied, the grid on, the
// picture chosen shown.
void when_converted(tessel::gui::App& app, std::optional<tessel::CropRect> crop, bool grid,
                    int show) {
    auto* wait = new QTimer(&app);
    QObject::connect(wait, &QTimer::timeout, &app, [&app, wait, crop, grid, show] {
        if (!app.shows_result()) return;
        wait->stop();
        app._select_picture(show);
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
    QList<QUrl> pictures;
    std::optional<tessel::CropRect> crop;
    bool grid = false;
    int show = 0;
    for (int i = 1; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (option == QLatin1String("grid"))
            grid = true;
        else if (option.startsWith(QLatin1String("show=")))
            show = option.mid(5).toInt();
        else if (option.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            pictures << QUrl::fromLocalFile(QFileInfo(option).absoluteFilePath());
        else if (!(crop = parse_crop(option))) {
            std::cerr << "tessel_window_demo: not a picture, a crop (L,R,T,B), \"grid\" or "
                         "\"show=N\": "
                      << argv[i] << "\n";
            return 2;
        }
    }
    if (pictures.isEmpty()) {
        std::cerr << "usage: tessel_window_demo picture.png... [L,R,T,B] [grid] [show=N]\n";
        return 2;
    }
    int qt_argc = 1;
    return tessel::gui::run_window(qt_argc, argv,
                                   [pictures, crop, grid, show](tessel::gui::App& app) {
                                       app._on_drop(pictures);
                                       app._guess_colours(tessel::ScreenMode::MC);
                                       app._convert();
                                       when_converted(app, crop, grid, show);
                                   });
}
