// SPDX-License-Identifier: MIT

// The window's memory over a day's work: a picture opened through the open dialog, as a user
// opens it (the name typed into the dialog's file name field, Return), and converted, over
// and over, two 320x200 pictures taking turns.
//
//   tessel_bench_window_memory [cycles]        (default 200)
//
// Each cycle reads the accessibility tree of the open dialog and of the window, as a screen
// reader does. Runs on the platform and with the accessibility bridge the environment gives;
// prints the resident memory (VmRSS), the number of widgets and of objects in the window's
// accessibility tree every 20 cycles, and the memory's growth from cycle 20 to the last one
// (target: at most 5 %). bench/window_memory.sh runs it on a private X display with the
// accessibility bridge on and off.

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/png.h"
#include "gui/app.h"
#include "gui/qt_bridge.h"
#include "gui/settings_panel.h"
#include "window_bench_support.h"

namespace {

using tessel::gui::App;

constexpr int REPORT_EVERY = 20;

// The process's resident memory in MiB (VmRSS).
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return -1;
}

// A 320x200 picture with smooth shading and grain, different for each seed.
tessel::RgbImage picture(int seed) {
    tessel::RgbImage image(320, 200);
    std::uint32_t state = 977u * static_cast<std::uint32_t>(seed) + 1;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 28) - 8;
            const double u = x / 320.0, v = y / 200.0;
            const double shades[] = {128 + 100 * std::sin(5 * u + 3 * v + seed),
                                     128 + 90 * std::cos(4 * v - 2 * u * seed),
                                     128 + 80 * std::sin(7 * u * v + seed)};
            std::uint8_t* pixel = image.at(x, y);
            for (const double shade : shades)
                *pixel++ = static_cast<std::uint8_t>(std::clamp(shade + grain, 0.0, 255.0));
        }
    }
    return image;
}

// Reads every object of the accessibility tree below interface, as a screen reader looking
// for a control does; returns how many there are.
int read_accessibility_tree(QAccessibleInterface* interface) {
    if (interface == nullptr || !interface->isValid()) return 0;
    int count = 1;
    (void)interface->text(QAccessible::Name);
    (void)interface->role();
    for (int i = 0; i < interface->childCount(); ++i)
        count += read_accessibility_tree(interface->child(i));
    return count;
}

// The widget a key typed now goes to: the completion list while it shows (it passes the keys
// on to the field), else the field.
QWidget* key_target(QWidget* field) {
    QWidget* popup = QApplication::activePopupWidget();
    return popup != nullptr ? popup : field;
}

// Answers the open dialog as a user does: the name typed key by key into its file name field,
// each key meeting the completion list as it comes and goes, then Return. The answering
// stops when the returned timer goes.
std::unique_ptr<QTimer> answer_open_dialog(const QString& file) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(5);
    QObject::connect(poll.get(), &QTimer::timeout, [timer = poll.get(), file] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        timer->stop();
        read_accessibility_tree(QAccessible::queryAccessibleInterface(dialog));
        for (const QChar key : file) {
            QTest::keyClicks(key_target(name), QString(key));
            QApplication::processEvents();  // the completion list follows each key
        }
        QTest::keyClick(key_target(name), Qt::Key_Return);
        // Return on the completion list takes its entry; a second one opens the file.
        if (QApplication::activeModalWidget() == dialog && dialog->isVisible())
            QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start();
    return poll;
}

QPushButton* button(App& app, const QString& text) {
    for (QPushButton* candidate : app.findChildren<QPushButton*>())
        if (candidate->text() == text) return candidate;
    std::fprintf(stderr, "no button %s\n", qPrintable(text));
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(REPORT_EVERY, std::atoi(argv[1])) : 200;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QTemporaryDir folder;
    const QString files[] = {folder.filePath("first.png"), folder.filePath("second.png")};
    for (int i = 0; i < 2; ++i)
        tessel::save_png(picture(i + 1), tessel::gui::to_path(files[i]));

    QApplication application(argc, argv);
    tessel::bench::hold_back_placement_messages();
    App app;
    app.show();
    if (!QTest::qWaitForWindowExposed(&app)) return 1;
    QPushButton* open = button(app, QStringLiteral("Open PNG…"));
    QPushButton* convert = button(app, QStringLiteral("Convert"));

    std::printf("open and convert, two 320x200 pictures (%s, accessibility bridge %s)\n",
                qPrintable(QApplication::platformName()), QAccessible::isActive() ? "on" : "off");
    std::printf("%8s %12s %10s %16s\n", "cycle", "RSS MiB", "widgets", "window a11y tree");
    std::printf("%8d %12.1f %10lld\n", 0, resident_mib(),
                static_cast<long long>(QApplication::allWidgets().size()));
    std::fflush(stdout);
    double at_first_report = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        const QString& file = files[cycle % 2];
        {
            const std::unique_ptr<QTimer> answering = answer_open_dialog(file);
            open->click();  // returns once the dialog has been answered and the picture loaded
        }
        if (tessel::gui::to_qstring(app.state().image()) != file) {
            std::fprintf(stderr, "cycle %d: the picture was not opened\n", cycle);
            return 1;
        }
        convert->click();
        if (!QTest::qWaitFor([&app] { return !app._converting(); }, 60000) || !app.shows_result()) {
            std::fprintf(stderr, "cycle %d: the conversion did not end\n", cycle);
            return 1;
        }
        const int objects = read_accessibility_tree(QAccessible::queryAccessibleInterface(&app));
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (cycle % REPORT_EVERY == 0) {
            const double rss = resident_mib();
            if (cycle == REPORT_EVERY) at_first_report = rss;
            std::printf("%8d %12.1f %10lld %16d\n", cycle, rss,
                        static_cast<long long>(QApplication::allWidgets().size()), objects);
            std::fflush(stdout);
        }
    }
    const double growth = 100.0 * (resident_mib() / at_first_report - 1.0);
    std::printf("growth from cycle %d to %d: %+.1f %% (target at most +5 %%)\n", REPORT_EVERY,
                cycles, growth);
    return 0;
}
