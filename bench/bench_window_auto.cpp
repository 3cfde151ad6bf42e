// SPDX-License-Identifier: MIT

// Converting automatically: on a 320x200 photo-like picture, the time from the last change of
// a setting to its result shown in the window, beyond the pause the window waits for the
// settings to be still (App::AUTO_CONVERT_DELAY_MS).
//
//   tessel_bench_window_auto [changes]
//
// Each change (default 20) alternates the dithering between none and Floyd-Steinberg; the
// clock runs from the change until the result is shown and nothing waits or runs. Prints the
// fastest, median and slowest time beyond the pause against the 50 ms target, and the
// conversion alone (the engine's build on this thread) for comparison.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/png.h"
#include "gui/app.h"
#include "gui/qt_bridge.h"
#include "gui/settings_panel.h"
#include "window_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessel::bench::ms_since;
using tessel::gui::App;

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr double TARGET_MS = 50;

// Shading, a disc and grain, as a small photograph has.
tessel::RgbImage small_photo() {
    tessel::RgbImage image(WIDTH, HEIGHT);
    std::uint32_t seed = 777;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const double grain = static_cast<int>(seed >> 28) - 8;
            const double u = x / double(WIDTH), v = y / double(HEIGHT);
            const bool disc = (u - 0.4) * (u - 0.4) + (v - 0.5) * (v - 0.5) < 0.05;
            const double values[] = {disc ? 220 : 100 + 90 * std::sin(5 * u + v),
                                     disc ? 170 : 120 + 70 * std::cos(4 * v - 2 * u),
                                     disc ? 60 : 150 + 60 * std::sin(7 * u * v)};
            std::uint8_t* pixel = image.at(x, y);
            for (const double value : values)
                *pixel++ = static_cast<std::uint8_t>(std::clamp(value + grain, 0.0, 255.0));
        }
    }
    return image;
}

bool at_rest(const App& app) {
    return !app._auto_convert_pending() && !app._converting() && app.shows_result();
}

void wait_until_at_rest(const App& app) {
    while (!at_rest(app))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int main(int argc, char** argv) {
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir folder;
    const std::filesystem::path picture = tessel::gui::to_path(folder.filePath("photo.png"));
    tessel::save_png(small_photo(), picture);

    QApplication application(argc, argv);
    tessel::bench::hold_back_placement_messages();
    App app;
    app.show();
    for (QCheckBox* box : app.settings()->findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("Convert automatically")) box->setChecked(true);
    app._load_image_path(picture);
    wait_until_at_rest(app);

    QComboBox* dithering = nullptr;
    for (QComboBox* combo : app.settings()->findChildren<QComboBox*>())
        if (combo->accessibleDescription() == QLatin1String("Dithering")) dithering = combo;
    std::vector<double> beyond;
    std::vector<double> build;
    for (int i = 0; i < changes; ++i) {
        const auto start = Clock::now();
        dithering->setCurrentIndex(1 - dithering->currentIndex());
        wait_until_at_rest(app);
        beyond.push_back(ms_since(start) - App::AUTO_CONVERT_DELAY_MS);
        tessel::ConversionSettings settings;
        settings.dither = app.settings()->dithering();
        const auto build_start = Clock::now();
        (void)tessel::Converter::build(picture, settings);
        build.push_back(ms_since(build_start));
    }
    std::sort(beyond.begin(), beyond.end());
    std::sort(build.begin(), build.end());
    const double median = beyond[beyond.size() / 2];
    std::printf(
        "Convert automatically, %dx%d photo, %d changes (%s):\n"
        "  last change to result shown, beyond the %d ms pause: fastest %.1f ms, median %.1f ms, "
        "slowest %.1f ms (target <= %.0f ms: %s)\n"
        "  the engine's build alone, median: %.1f ms\n",
        WIDTH, HEIGHT, changes, qPrintable(QApplication::platformName()),
        App::AUTO_CONVERT_DELAY_MS, beyond.front(), median, beyond.back(), TARGET_MS,
        median <= TARGET_MS ? "met" : "MISSED", build[build.size() / 2]);
    return 0;
}
