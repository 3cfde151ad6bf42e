// SPDX-License-Identifier: MIT

#include "window_start.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app.h"

namespace tessel::gui {

namespace {

bool env_set(const char* name) {
    return !qEnvironmentVariableIsEmpty(name);
}

void print_no_display() {
    std::cout << "Error: " << NO_DISPLAY_MESSAGE << std::endl;
}

// While the application object starts, Qt ends the process (a fatal message, then abort)
// when its platform cannot connect to the display it was given, e.g. DISPLAY names no running
// X server. A fatal message at that point becomes the one-line error and exit code 1 instead
// of a core dump. Other messages wait and are passed on once the start has succeeded, so a
// failed start prints nothing but the error.
class PlatformStartGuard {
  public:
    PlatformStartGuard() : _previous(qInstallMessageHandler(&PlatformStartGuard::handle)) {}
    ~PlatformStartGuard() {
        qInstallMessageHandler(_previous);
        for (const Held& message : held()) {
            const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
            if (_previous) _previous(message.type, context, message.text);
        }
        held().clear();
    }
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;

  private:
    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };
    static std::vector<Held>& held() {
        static std::vector<Held> messages;
        return messages;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            print_no_display();
            std::_Exit(1);
        }
        held().push_back({type, context.category ? context.category : "", text});
    }

    QtMessageHandler _previous;
};

// Runs a callback once, after the first frame of a window has been painted.
class FirstFrame : public QObject {
  public:
    FirstFrame(App& app, std::function<void(App&)> callback)
        : _app(app), _callback(std::move(callback)) {
        _app.windowHandle()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && _callback && _app.windowHandle()->isExposed()) {
            // The expose paints the window before control returns to the event loop.
            QTimer::singleShot(0, this,
                               [this, callback = std::exchange(_callback, {})] { callback(_app); });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    App& _app;
    std::function<void(App&)> _callback;
};

}  // namespace

bool display_found() {
#if defined(_WIN32) || defined(__APPLE__)
    return true;
#else
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.trimmed().isEmpty()) return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY");
    // A list of platforms tried in order, each possibly with options after a colon.
    for (const QByteArray& entry : chosen.split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (name.isEmpty()) continue;
        if (name == "xcb") {
            if (env_set("DISPLAY")) return true;
        } else if (name.startsWith("wayland")) {
            if (env_set("WAYLAND_DISPLAY")) return true;
        } else {
            return true;
        }
    }
    return false;
#endif
}

// Qt's own end after the last window has closed is a posted event, and showing any window
// before it is delivered takes it back (the hover tooltip, a popup): the program would run
// on with nothing on screen. The window's close ends the loop itself.
void end_program_on_close(App& window) {
    QObject::connect(&window, &App::closed, &window, [] { QCoreApplication::exit(0); });
}

int run_window(int argc, char** argv, const std::function<void(App&)>& when_shown) {
    if (!display_found()) {
        print_no_display();
        return 1;
    }
    std::optional<QApplication> application;
    {
        const PlatformStartGuard guard;
        application.emplace(argc, argv);
    }
    // Desktops match the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESSEL_DESKTOP_FILE_NAME));
    App window;
    end_program_on_close(window);
    // All of the window on the screen: the settings column scrolls where the screen is short.
    if (const QScreen* display = window.screen())
        window.resize(window.sizeHint().boundedTo(display->availableGeometry().size()));
    window.show();
    std::optional<FirstFrame> first_frame;
    if (when_shown) first_frame.emplace(window, when_shown);
    return QApplication::exec();
}

}  // namespace tessel::gui
