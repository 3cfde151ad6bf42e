// SPDX-License-Identifier: MIT

// The window with a large result: a 3840x2160 photo-like picture loaded, converted and shown
// in the real window (offscreen when there is no display).
//
//   tessel_bench_window [runs]
//
// Converts runs / 3 times and redraws `runs` times (default 10), and prints against their
// targets:
//   - the longest stall of the UI thread while a conversion runs: the longest gap between
//     the ticks of a 5 ms timer, from Convert until the worker has ended;
//   - the display refresh after a conversion: the poll that takes the result over and
//     refreshes the display, then the painting of each of the four tabs;
//   - one redraw of the output canvas without hover (rebuild and paint), all layers shown,
//     and, for information, with a layer hidden;
//   - reading the result: one pointer motion over the output canvas (highlight and tooltip
//     moved, repainted), on average; "Show grid" switched on or off; one live crop edit; and
//     one scroll step with grid and crop shading shown, each with the canvas repainted;
//   - the peak memory of the process, measured from the window's start (the picture is made
//     before), with the result shown in all four tabs.

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/png.h"
#include "gui/app.h"
#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "gui/qt_bridge.h"
#include "window_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using tessel::bench::ms_since;
using tessel::gui::App;

constexpr int WIDTH = 3840;
constexpr int HEIGHT = 2160;

// Smooth shading, a few hard-edged shapes and fine grain, as a photograph has.
tessel::RgbImage photo_like() {
    tessel::RgbImage image(WIDTH, HEIGHT);
    std::uint32_t seed = 12345;
    const auto grain = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 28) - 8;
    };
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const double u = x / double(WIDTH), v = y / double(HEIGHT);
            double r = 120 + 90 * std::sin(6 * u + 2 * v) + 30 * std::cos(17 * v);
            double g = 110 + 80 * std::sin(4 * v - 3 * u) + 25 * std::sin(23 * u * v);
            double b = 140 + 70 * std::cos(5 * u + 4 * v);
            const double dx = u - 0.6, dy = v - 0.45;
            if (dx * dx + dy * dy < 0.04) r = 230, g = 190 - 120 * v, b = 60;      // a sun
            if (v > 0.75 + 0.05 * std::sin(20 * u)) r *= 0.4, g *= 0.7, b *= 0.3;  // a hill
            std::uint8_t* pixel = image.at(x, y);
            for (const double value : {r, g, b})
                *pixel++ = static_cast<std::uint8_t>(std::clamp(value + grain(), 0.0, 255.0));
        }
    }
    return image;
}

// The process's peak resident memory in MB (VmHWM), and a way to start counting afresh.
double peak_memory_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

bool reset_peak_memory() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
    return static_cast<bool>(clear_refs.flush());
}

struct Timing {
    std::vector<double> ms;
    double fastest() const { return *std::min_element(ms.begin(), ms.end()); }
    double mean() const {
        double sum = 0;
        for (const double value : ms)
            sum += value;
        return sum / static_cast<double>(ms.size());
    }
    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

Timing time_runs(int runs, const std::function<void()>& step) {
    Timing timing;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        step();
        timing.ms.push_back(ms_since(start));
    }
    return timing;
}

// Paints every tab of the notebook at once, as a user flipping through them sees it.
void paint_all_tabs(App& app) {
    tessel::gui::PreviewNotebook* preview = app.preview();
    for (int i = 0; i < preview->count(); ++i) {
        preview->setCurrentIndex(i);
        app.repaint();
    }
    preview->setCurrentIndex(0);
}

struct ConversionRun {
    double stall = 0;    // longest gap between timer ticks while the worker ran
    double refresh = 0;  // the poll that took the result over and showed it, all tabs painted
    double total = 0;    // Convert to the result shown
};

// One conversion, with the event loop running as in the window; a 5 ms timer ticks on the
// UI thread meanwhile. The gap in which the conversion ended holds the poll that takes the
// result over and refreshes the display: it is timed as the refresh, with the painting of
// all four tabs after it.
ConversionRun convert_once(App& app) {
    ConversionRun run;
    const auto start = Clock::now();
    app._convert();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    auto last = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!app._converting()) {
            run.refresh = ms_since(last);
            loop.quit();
            return;
        }
        run.stall = std::max(run.stall, ms_since(last));
        last = Clock::now();
    });
    tick.start();
    loop.exec();
    const auto paint_start = Clock::now();
    paint_all_tabs(app);
    run.refresh += ms_since(paint_start);
    run.total = ms_since(start);
    return run;
}

void report(const char* what, const Timing& timing, double target) {
    std::printf("%-44s fastest %7.1f ms, median %7.1f ms", what, timing.fastest(), timing.median());
    if (target > 0) std::printf(" (target < %.0f ms)", target);
    std::printf("\n");
}

struct Inspection {
    Timing motion, grid, crop, scroll;
};

// The pointer moved over the output canvas to pos, everything it asked to repaint painted.
void move_pointer(tessel::gui::PictureCanvas* canvas, QPoint pos) {
    QMouseEvent motion(QEvent::MouseMove, QPointF(pos), QPointF(canvas->mapToGlobal(pos)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &motion);
    QApplication::processEvents();
}

// Reading the result on the output canvas, as a user does: the pointer crossing blocks, the
// grid switched, a crop bound stepped, the view scrolled with grid and shading on.
Inspection inspect(App& app, int runs) {
    Inspection timings;
    tessel::gui::PictureCanvas* canvas = app.preview()->output_canvas();
    tessel::gui::CanvasView* view = app.preview()->output_view();
    const QRect visible = view->viewport()->rect();
    constexpr int MOTIONS = 500;
    for (int i = 0; i < MOTIONS; ++i) {
        // Diagonal steps of 3 pixels: a new block every few motions, as a moving hand gives.
        const QPoint pos(3 * i % visible.width(), 2 * i % visible.height());
        const auto start = Clock::now();
        move_pointer(canvas, pos);
        timings.motion.ms.push_back(ms_since(start));
    }
    app._hide_tooltip();

    QCheckBox* grid = nullptr;
    for (QCheckBox* box : app.preview()->widget(0)->findChildren<QCheckBox*>())
        if (box->text() == QLatin1String("Show grid")) grid = box;
    timings.grid = time_runs(2 * runs, [grid, canvas] {
        grid->click();
        canvas->repaint();
    });
    if (!grid->isChecked()) grid->click();

    auto* left = app.preview()->crop_bar()->findChild<QSpinBox*>();
    timings.crop = time_runs(runs, [&app, left, canvas] {
        left->stepBy(1);  // as the arrow does: the live edit runs at once
        canvas->repaint();
    });

    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);
    timings.scroll = time_runs(runs, [bar, view] {
        bar->setValue(bar->value() + bar->singleStep());
        view->viewport()->repaint();
    });
    return timings;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const int conversion_runs = std::max(1, runs / 3);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QTemporaryDir folder;
    const std::filesystem::path picture = tessel::gui::to_path(folder.filePath("photo.png"));
    tessel::save_png(photo_like(), picture);
    const bool peak_from_start = reset_peak_memory();

    QApplication application(argc, argv);
    tessel::bench::hold_back_placement_messages();
    App app;
    app.show();
    QApplication::processEvents();

    const auto load_start = Clock::now();
    app._load_image_path(picture);
    const double load_ms = ms_since(load_start);

    std::vector<ConversionRun> conversions;
    double peak = 0;
    for (int i = 0; i < conversion_runs; ++i) {
        conversions.push_back(convert_once(app));
        if (!app.shows_result()) {
            std::fprintf(stderr, "the conversion failed\n");
            return 1;
        }
        if (i == 0) peak = peak_memory_mb();
    }
    Timing refresh, total;
    double stall = 0;
    for (const ConversionRun& run : conversions) {
        refresh.ms.push_back(run.refresh);
        total.ms.push_back(run.total);
        stall = std::max(stall, run.stall);
    }
    tessel::gui::PictureCanvas* canvas = app.preview()->output_canvas();
    const Timing redraw = time_runs(runs, [&app, canvas] {
        app._refresh_output_canvas();
        canvas->repaint();
    });
    QCheckBox* layer = app.preview()->layer_toggle(tessel::gui::Layer::Mc0);
    layer->setChecked(false);
    const Timing layered = time_runs(runs, [&app, canvas] {
        app._refresh_output_canvas();
        canvas->repaint();
    });
    layer->setChecked(true);
    const Inspection inspection = inspect(app, runs);

    const auto& result = app.converter().result();
    std::printf(
        "window with a %dx%d photo-like picture (%s, MC, %d chars; %d conversions, %d "
        "redraws)\n",
        WIDTH, HEIGHT, qPrintable(QApplication::platformName()), result.n_chars, conversion_runs,
        runs);
    std::printf("%-44s %7.1f ms\n", "load (check and thumbnail)", load_ms);
    report("conversion, Convert to result shown", total, 0);
    std::printf("%-44s %7.1f ms (target < 100 ms)\n", "longest UI stall during the conversions",
                stall);
    report("display refresh after a conversion, 4 tabs", refresh, 150);
    report("output canvas redraw", redraw, 30);
    report("output canvas redraw, a layer hidden", layered, 30);
    std::printf("%-44s %7.2f ms on average, slowest %.2f ms (target < 2 ms)\n",
                "pointer motion (highlight and tooltip)", inspection.motion.mean(),
                *std::max_element(inspection.motion.ms.begin(), inspection.motion.ms.end()));
    report("\"Show grid\" on or off, canvas repainted", inspection.grid, 30);
    report("live crop edit, canvas repainted", inspection.crop, 30);
    report("scroll step with grid and crop shown", inspection.scroll, 16);
    std::printf("%-44s %7.1f MB (target < 350 MB)%s\n", "peak memory with the result shown", peak,
                peak_from_start ? "" : " [includes making the picture]");
    return 0;
}
