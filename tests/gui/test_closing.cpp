// SPDX-License-Identifier: MIT

// A close request ends the program, wherever a conversion stands: before it starts, at 0 %,
// midway, while the result is taken over and the previews refresh, and just after; also
// after the road on which such a request was once ignored (dialogs opened and answered, an
// "Invalid image" box dismissed, settings toggled through the accessibility interface, a
// large photo whose path has a blank converted without a budget).
//
// The window runs in the application's own event loop, which ends the way the program does:
// on the window's close, also when another window is shown between the close and Qt's own
// end after the last window (which that show takes back). The request is delivered as the
// window system delivers a window manager's, as a close event to the window's native window,
// queued behind what the window is doing.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>

#if defined(TESSEL_TEST_XCB)
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#endif

#include "gui/block_tooltip.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui/window_start.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

constexpr int END_WITHIN_MS = 1000;

// Where the close request comes.
enum class Moment { BeforeStart, AtZero, Midway, WhileShowing, JustAfter };

// The accessibility action on a control, as a screen reader calls it.
void act(QAbstractButton* button, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
    accessible->actionInterface()->doAction(action);
}

// Watches the window for what would keep a close request from it: being blocked by a modal
// window.
class BlockWatch : public QObject {
  public:
    bool blocked = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowBlocked) blocked = true;
        if (event->type() == QEvent::WindowUnblocked) blocked = false;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the application's event loop until the program would end, wired as the program wires
// it. arm starts what the window does and calls close_request when the
// moment has come. Returns the milliseconds from the request to the loop's end, or -1 when
// it did not end within END_WITHIN_MS.
qint64 ms_to_end(App& app, const std::function<void(std::function<void()>)>& arm) {
    end_program_on_close(app);
    QElapsedTimer since_request;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    const auto close_request = [&app, &since_request, &deadline] {
        since_request.start();
        deadline.start(END_WITHIN_MS);
        QCoreApplication::postEvent(app.windowHandle(), new QCloseEvent);
    };
    QTimer::singleShot(0, &app, [&arm, close_request] { arm(close_request); });
    const int code = QCoreApplication::exec();
    return code == 0 ? since_request.elapsed() : -1;
}

// Calls then once condition holds: at once when it holds already (a conversion can end
// before the first look), else looking every millisecond while the event loop runs.
void when(QObject* context, const std::function<bool()>& condition,
          const std::function<void()>& then) {
    if (condition()) return then();
    auto* poll = new QTimer(context);
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, condition, then] {
        if (!condition()) return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start();
}

// Arms the close request at a moment of the conversion started by convert.
void close_at(App& app, Moment moment, const std::function<void()>& convert,
              const std::function<void()>& close_request) {
    QProgressBar* progress = app.settings()->progress();
    switch (moment) {
        case Moment::BeforeStart:
            return close_request();
        case Moment::AtZero:
            convert();
            return when(
                &app, [&app] { return app._converting(); }, close_request);
        case Moment::Midway:
            convert();
            return when(
                &app,
                [progress] {
                    return progress->maximum() > 1 && 2 * progress->value() >= progress->maximum();
                },
                close_request);
        case Moment::WhileShowing: {
            // The output canvas takes the new picture while the result is taken over; the
            // request then waits behind the rest of the refresh.
            auto* refresh = new QObject(&app);
            QObject::connect(app.preview()->output_canvas(), &PictureCanvas::content_changed,
                             refresh, [refresh, close_request] {
                                 refresh->deleteLater();
                                 close_request();
                             });
            return convert();
        }
        case Moment::JustAfter:
            convert();
            return when(
                &app, [&app] { return !app._converting(); }, close_request);
    }
}

// What is shown after the window has accepted the close and before Qt's own end would come.
enum class Shown { HoverTooltip, ToolWindow, PlainWindow };

void add_moments() {
    QTest::addColumn<Moment>("moment");
    QTest::newRow("before it starts") << Moment::BeforeStart;
    QTest::newRow("at 0 %") << Moment::AtZero;
    QTest::newRow("midway") << Moment::Midway;
    QTest::newRow("while the result is taken over") << Moment::WhileShowing;
    QTest::newRow("just after") << Moment::JustAfter;
}

// Answers the next file dialog with file, as a user does: the name in its field, then Open.
void answer_file_dialog(QObject* context, const QString& file) {
    when(
        context,
        [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        },
        [file] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
}

// Dismisses the next message box through the accessibility action on its button.
void dismiss_message_box(QObject* context) {
    when(
        context,
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr && box->isVisible();
        },
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            act(box->buttons().first(), QAccessibleActionInterface::pressAction());
        });
}

#if defined(TESSEL_TEST_XCB)
// An X display of the test's own, and a connection to it.
class PrivateDisplay {
  public:
    PrivateDisplay() {
        _server.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
                      {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        // The server writes its display number once it takes connections.
        if (!_server.waitForStarted() ||
            !QTest::qWaitFor([this] { return _server.canReadLine(); }, 30000))
            return;
        _name = ":" + QString::fromLatin1(_server.readLine().trimmed());
        _connection = xcb_connect(qPrintable(_name), nullptr);
    }
    ~PrivateDisplay() {
        if (_connection) xcb_disconnect(_connection);
        _server.terminate();
        _server.waitForFinished();
    }

    bool ready() const { return _connection && !xcb_connection_has_error(_connection); }
    const QString& name() const { return _name; }

    // The top-level window with this title, or none.
    xcb_window_t window_titled(const QByteArray& title) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(_connection)).data->root;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(_connection, xcb_query_tree(_connection, root), nullptr);
        if (!tree) return XCB_NONE;
        xcb_window_t found = XCB_NONE;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_property_reply_t* name =
                xcb_get_property_reply(_connection,
                                       xcb_get_property(_connection, 0, children[i],
                                                        XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256),
                                       nullptr);
            if (!name) continue;
            const QByteArray text(static_cast<const char*>(xcb_get_property_value(name)),
                                  xcb_get_property_value_length(name));
            if (text == title) found = children[i];
            free(name);
        }
        free(tree);
        return found;
    }

    // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
    void ask_to_close(xcb_window_t window) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom("WM_PROTOCOLS");
        message.data.data32[0] = atom("WM_DELETE_WINDOW");
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(_connection);
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            _connection,
            xcb_intern_atom(_connection, 0, static_cast<std::uint16_t>(strlen(name)), name),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        free(reply);
        return value;
    }

    QProcess _server;
    QString _name;
    xcb_connection_t* _connection = nullptr;
};
#endif

}  // namespace

class ClosingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void closeRequestEndsTheProgram_data() { add_moments(); }
    void closeRequestEndsTheProgram();
    void closeRequestEndsTheProgramAfterTheRoad_data() { add_moments(); }
    void closeRequestEndsTheProgramAfterTheRoad();
    void closeEndsTheProgramWhileAnotherWindowShows_data();
    void closeEndsTheProgramWhileAnotherWindowShows();
    void closeEndsTheProgramRightAfterAModalBox();
    void windowManagersCloseEndsTheRealProgram();
};

void ClosingTest::closeRequestEndsTheProgram() {
    QFETCH(Moment, moment);
    const Pictures pictures;
    const QString file = pictures.write("noise.png", noise({640, 400}));
    Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    load(app, file);
    by_text(app.settings(), "unrestricted")->click();

    const qint64 ms = ms_to_end(app, [&app, moment](const std::function<void()>& close_request) {
        close_at(
            app, moment, [&app] { app._convert(); }, close_request);
    });
    QVERIFY2(ms >= 0, "the program did not end");
    QVERIFY(!app.isVisible());
    QVERIFY(!app._converting());
}

// The road of the report, worked through the window's real dialogs and message boxes.
void ClosingTest::closeRequestEndsTheProgramAfterTheRoad() {
    QFETCH(Moment, moment);
    const Pictures pictures;
    const QString small = pictures.write("small.png", noise({320, 200}));
    const QString text = pictures.write_bytes(".png", "not a picture\n");
    const QString photo = pictures.write("my photos/large photo.png", noise({2268, 1512}));
    App app;  // with the toolkit's own dialogs
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    BlockWatch blocks;
    app.windowHandle()->installEventFilter(&blocks);
    SettingsPanel* panel = app.settings();
    const auto press = [](QAbstractButton* button) {
        act(button, QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(!button->isDown());  // the animated press has clicked
    };

    answer_file_dialog(&app, small);
    press(by_text(panel, "Open PNG…"));
    QTRY_COMPARE(to_qstring(app.state().image()), small);
    press(by_text(panel, "Guess MC colours"));
    press(panel->convert_button());
    QVERIFY(conversion_ended(app));
    for (const char* mode : {"ECM", "Hi Res", "Multi Colour"})
        act(by_text(panel, mode), QAccessibleActionInterface::toggleAction());
    answer_file_dialog(&app, text);
    dismiss_message_box(&app);
    press(by_text(panel, "Open PNG…"));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(to_qstring(app.state().image()), small);  // refused
    answer_file_dialog(&app, photo);
    press(by_text(panel, "Open PNG…"));
    QTRY_COMPARE(to_qstring(app.state().image()), photo);
    act(by_text(panel, "unrestricted"), QAccessibleActionInterface::toggleAction());
    QVERIFY(!blocks.blocked);

    const qint64 ms = ms_to_end(app, [&, moment](const std::function<void()>& close_request) {
        close_at(
            app, moment,
            [panel] { act(panel->convert_button(), QAccessibleActionInterface::pressAction()); },
            close_request);
    });
    QVERIFY2(ms >= 0, "the program did not end");
    QVERIFY(!app.isVisible());
}

void ClosingTest::closeEndsTheProgramWhileAnotherWindowShows_data() {
    QTest::addColumn<Shown>("shown");
    QTest::newRow("the hover tooltip") << Shown::HoverTooltip;
    QTest::newRow("a tool window") << Shown::ToolWindow;
    QTest::newRow("a window of its own") << Shown::PlainWindow;
}

// Qt ends the program after the last window has closed by a posted event; a window shown
// before that event is delivered takes it back, and a window of its own still on screen makes
// Qt refuse it. The window's close ends the program all the same.
void ClosingTest::closeEndsTheProgramWhileAnotherWindowShows() {
    QFETCH(Shown, shown);
    Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QWidget other(nullptr, shown == Shown::ToolWindow ? Qt::Tool : Qt::Window);
    other.resize(40, 40);
    // Queued behind the close: delivered after Qt's end has been posted, before it arrives.
    QObject::connect(
        qApp, &QGuiApplication::lastWindowClosed, &app,
        [&app, &other, shown] {
            if (shown == Shown::HoverTooltip)
                app.tooltip()->show_block(app.mapToGlobal(QPoint(10, 10)), QStringLiteral("Block"),
                                          {}, RgbBlock8{}, Palette());
            else
                other.show();
        },
        Qt::QueuedConnection);

    const qint64 ms =
        ms_to_end(app, [](const std::function<void()>& close_request) { close_request(); });
    QVERIFY2(ms >= 0, "the program did not end");
    QVERIFY(!app.isVisible());
}

// A modal box answered leaves the window unblocked (a blocked window's close request is
// dropped by Qt unseen), and a close right behind the box's going ends the program.
void ClosingTest::closeEndsTheProgramRightAfterAModalBox() {
    const Pictures pictures;
    const QString text = pictures.write_bytes(".png", "not a picture\n");
    App app;  // with the toolkit's own message boxes
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    BlockWatch blocks;
    app.windowHandle()->installEventFilter(&blocks);
    bool was_blocked = false;

    const qint64 ms = ms_to_end(app, [&](const std::function<void()>& close_request) {
        when(
            &app,
            [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box != nullptr && box->isVisible();
            },
            [&, close_request] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                was_blocked = blocks.blocked;
                QObject::connect(box, &QDialog::finished, &app, close_request,
                                 Qt::QueuedConnection);
                act(box->buttons().first(), QAccessibleActionInterface::pressAction());
            });
        app._load_image_path(to_path(text));  // the "Invalid image" box, answered
        QVERIFY(!blocks.blocked);
    });
    QVERIFY(was_blocked);  // the box did block the window while it was shown
    QVERIFY2(ms >= 0, "the program did not end");
    QVERIFY(!app.isVisible());
}

// tesselrun with its window module, on an X server, asked to close by WM_DELETE_WINDOW as a
// window manager does.
void ClosingTest::windowManagersCloseEndsTheRealProgram() {
#if defined(TESSEL_TEST_XCB)
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed");
    PrivateDisplay display;
    QVERIFY2(display.ready(), "the X server did not start");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display.name());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("WAYLAND_DISPLAY");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(TESSELRUN_PATH, {});
    QVERIFY(program.waitForStarted());
    xcb_window_t window = XCB_NONE;
    QVERIFY(QTest::qWaitFor(
        [&] { return (window = display.window_titled("KARVO - Mosaikon v1.0")) != XCB_NONE; },
        30000));
    display.ask_to_close(window);
    QVERIFY2(program.waitForFinished(END_WITHIN_MS), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
#else
    QSKIP("built without XCB");
#endif
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::ClosingTest)
#include "test_closing.moc"
