// SPDX-License-Identifier: MIT

// Every button, check box and radio button of the window and its dialogs has the same effect
// however it is worked: a mouse click, the keyboard, the accessibility action a screen reader
// calls ("Toggle" for check boxes and radio buttons, "Press" for buttons), and so code that
// calls setChecked() or click() as those actions do. The controls are not listed here: each
// scene is built and every button found in it, so a control added later is covered as well.
//
// For each control, one window is clicked with the mouse and a fresh one in the same scene is
// worked the other way; both must end in the same state: the same widgets shown, enabled,
// checked and worded, the same window state, dialogs asked and files written, and the same
// pixels on the screen, which must also be what a fresh paint of the window shows (a change
// that is read when painting but never repainted stays off the screen).

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>
#include <functional>
#include <set>

#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui/thumbnail.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "result_window.h"
#include "worked_controls.h"

namespace tessel::gui::test {

namespace {

// The picture every scene shows, and the one each window's file dialogs answer with (a copy
// of its own, which a save then overwrites).
struct Files {
    Pictures pictures;
    QImage picture = noise({48, 32});
    QImage other = solid({16, 8}, RED);
};

// A window state the controls are worked in. In a dialog scene the controls are the open
// dialog's.
struct Scene {
    const char* name;
    std::function<void(App&, const Files&)> set_up;
    bool in_dialog = false;
};

void show_result(App& app, const Files& files, const QString& mode) {
    QVERIFY(convert_picture(app, files.pictures, files.picture, mode));
    unique_child<QCheckBox>(app.preview()->widget(0), [](const QCheckBox& box) {
        return box.text() == "Show grid";
    })->click();
}

const Scene SCENES[] = {
    {"MC result, crop edited",
     [](App& app, const Files& files) {
         show_result(app, files, "Multi Colour");
         app.preview()->crop_bar()->set_bounds({1, 4, 1, 2});
         app._on_crop_change();
     }},
    {"no picture", [](App&, const Files&) {}},
    {"HI result", [](App& app, const Files& files) { show_result(app, files, "Hi Res"); }},
    {"ECM result, 1:1",
     [](App& app, const Files& files) {
         by_text(app.settings(), "1:1 conversion (no char reuse)")->click();
         show_result(app, files, "ECM");
     }},
    {"Preferences",
     [](App& app, const Files& files) {
         show_result(app, files, "Multi Colour");
         app._show_prefs();
     },
     true},
    {"About", [](App& app, const Files&) { app._show_about(); }, true},
};

// The widgets whose buttons a scene works: the open dialog's, or the window's.
QWidget* root_of(App& app, const Scene& scene) {
    return scene.in_dialog ? static_cast<QWidget*>(app.open_dialog()) : &app;
}

// Brings the tab holding widget to the front, as a user does before reaching it.
void reveal(QWidget* widget) {
    for (QWidget* page = widget; page != nullptr; page = page->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs) tabs->setCurrentWidget(page);
    }
    // Scrolled into sight, as a user scrolls the settings column to a control below its fold.
    for (QWidget* parent = widget->parentWidget(); parent != nullptr;
         parent = parent->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(parent)) area->ensureWidgetVisible(widget);
}

// What a user worked: the button's text, else its accessible name.
QString label_of(const QAbstractButton& button) {
    const QString text = button.text().isEmpty() ? button.accessibleName() : button.text();
    return text.isEmpty() ? QString::fromUtf8(button.metaObject()->className()) : text;
}

// A window in a scene, its dialogs answering with a file of its own folder.
struct SceneWindow {
    QTemporaryDir folder;
    Window window;
    QString answer;
};

std::unique_ptr<SceneWindow> open_scene(const Scene& scene, const Files& files) {
    auto opened = std::make_unique<SceneWindow>();
    opened->answer = opened->folder.filePath("answer.png");
    files.other.save(opened->answer, "PNG");
    opened->window = open_window();
    opened->window.dialogs->file = opened->answer;
    App& app = *opened->window.app;
    if (!QTest::qWaitForWindowExposed(&app)) return nullptr;
    scene.set_up(app, files);
    if (QTest::currentTestFailed()) return nullptr;
    if (scene.in_dialog && !QTest::qWaitForWindowExposed(app.open_dialog())) return nullptr;
    return opened;
}

// The pixels of a widget as they are on the screen now.
QImage on_screen(QWidget* widget) {
    QWidget* window = widget->window();
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The visible pictures a result or a picture shows: the canvases' views and the thumbnail.
QList<QWidget*> picture_widgets(App& app) {
    QList<QWidget*> widgets;
    for (CanvasView* view : app.findChildren<CanvasView*>())
        if (view->isVisible()) widgets << view->viewport();
    // The thumbnail while wholly in sight: the settings column may have scrolled it away.
    QWidget* thumbnail = app.settings()->thumbnail();
    if (thumbnail->visibleRegion() == QRegion(thumbnail->rect())) widgets << thumbnail;
    return widgets;
}

// Everything has run its course: the events queued are handled (layouts, deletions), no
// conversion runs, no button is still held down by an animated press, and the screen shows
// what a fresh paint of each picture would.
bool settled(App& app) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    if (app._converting()) return false;
    QList<QAbstractButton*> buttons = app.findChildren<QAbstractButton*>();
    if (app.open_dialog()) buttons << app.open_dialog()->findChildren<QAbstractButton*>();
    for (const QAbstractButton* button : buttons)
        if (button->isDown()) return false;
    for (QWidget* widget : picture_widgets(app))
        if (on_screen(widget) != rendered(widget)) return false;
    return true;
}

QString flags(const QWidget& widget) {
    return QStringLiteral("%1%2").arg(widget.isVisible() ? "shown" : "hidden",
                                      widget.isEnabled() ? "" : " disabled");
}

// One line per control, in creation order, with what a user sees of it.
void describe_widgets(const QWidget& root, QStringList& lines) {
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const QString kind = QString::fromUtf8(widget->metaObject()->className());
        QString line;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            line = QStringLiteral("%1 %2").arg(button->text(), button->isChecked() ? "on" : "off");
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            line = label->text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            line = combo->currentText();
        else if (const auto* spin = qobject_cast<const QSpinBox*>(widget))
            line = QStringLiteral("%1 in %2..%3")
                       .arg(spin->text())
                       .arg(spin->minimum())
                       .arg(spin->maximum());
        else if (const auto* bar = qobject_cast<const QProgressBar*>(widget))
            line = QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum());
        else if (const auto* text = qobject_cast<const QPlainTextEdit*>(widget))
            line = QString::number(qHash(text->toPlainText()));
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            line = QStringLiteral("tab %1").arg(tabs->currentIndex());
        else
            continue;
        lines << QStringLiteral("%1: %2 (%3)").arg(kind, line, flags(*widget));
    }
}

// The outcome of working a control.
struct Effect {
    QStringList state;
    QList<QImage> pictures;
};

Effect effect_of(SceneWindow& opened) {
    App& app = *opened.window.app;
    Effect effect;
    QStringList& state = effect.state;
    const Preferences preferences = app.state().preferences;
    state << QStringLiteral("picture %1, converted %2")
                 .arg(to_qstring(app.state().image().filename()))
                 .arg(app.shows_result());
    state << QStringLiteral("preferences %1 %2 %3 %4 %5 %6 %7")
                 .arg(preferences.compress_d800)
                 .arg(preferences.inline_sheet)
                 .arg(preferences.border_colour)
                 .arg(static_cast<int>(preferences.source_syntax))
                 .arg(static_cast<int>(preferences.pixel_shape))
                 .arg(static_cast<int>(preferences.scale_filter))
                 .arg(QString::fromStdString(preferences.palette.name()));
    state << QStringLiteral("size %1").arg(static_cast<int>(app.settings()->fit_mode()));
    state << QStringLiteral("dialog %1")
                 .arg(app.open_dialog() ? app.open_dialog()->windowTitle()
                                        : QStringLiteral("none"));
    for (const DialogCall& call : opened.window.dialogs->calls)
        state << QStringLiteral("asked %1 \"%2\" %3").arg(call.kind, call.title, call.text);
    QFile answer(opened.answer);
    state << QStringLiteral("answer file %1")
                 .arg(answer.open(QIODevice::ReadOnly)
                          ? QCryptographicHash::hash(answer.readAll(), QCryptographicHash::Sha1)
                                .toHex()
                          : QByteArray("gone"));
    state << QStringLiteral("window %1x%2").arg(app.width()).arg(app.height());
    describe_widgets(app, state);
    if (app.open_dialog()) describe_widgets(*app.open_dialog(), state);
    for (QWidget* widget : picture_widgets(app))
        effect.pictures << on_screen(widget);
    return effect;
}

// The first difference of two effects, or nothing.
QString difference(const Effect& actual, const Effect& expected) {
    for (qsizetype i = 0; i < std::max(actual.state.size(), expected.state.size()); ++i) {
        const QString a = actual.state.value(i, QStringLiteral("(nothing)"));
        const QString e = expected.state.value(i, QStringLiteral("(nothing)"));
        if (a != e) return QStringLiteral("\"%1\" where a click gives \"%2\"").arg(a, e);
    }
    for (qsizetype i = 0; i < expected.pictures.size(); ++i)
        if (!same_pixels(actual.pictures.value(i), expected.pictures[i],
                         QStringLiteral("control_ways_%1").arg(i)))
            return QStringLiteral("picture %1 on the screen differs").arg(i);
    return {};
}

}  // namespace

class ControlWaysTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void everyWayHasTheEffectOfAClick_data();
    void everyWayHasTheEffectOfAClick();
};

void ControlWaysTest::everyWayHasTheEffectOfAClick_data() {
    QTest::addColumn<int>("scene");
    QTest::addColumn<int>("index");  // in findChildren order under the scene's root
    const Files files;
    std::set<QString> pushed;  // the push buttons already worked, by window and label
    for (int s = 0; s < static_cast<int>(std::size(SCENES)); ++s) {
        const std::unique_ptr<SceneWindow> opened = open_scene(SCENES[s], files);
        QVERIFY2(opened, SCENES[s].name);
        const QList<QAbstractButton*> buttons =
            root_of(*opened->window.app, SCENES[s])->findChildren<QAbstractButton*>();
        QVERIFY2(!buttons.isEmpty(), SCENES[s].name);
        for (int i = 0; i < buttons.size(); ++i) {
            reveal(buttons[i]);
            if (!buttons[i]->isVisible()) continue;  // not in this scene
            // Every way ends in the same click() of a push button, whatever the scene, as long
            // as it is enabled and a result is shown or not; a check box or radio button
            // reaches the window through its own signals, and its effect depends on the state
            // it starts from.
            const QString label = label_of(*buttons[i]);
            const QString owner =
                QString::fromUtf8(buttons[i]->window()->metaObject()->className());
            const QString state = !buttons[i]->isEnabled()             ? " (disabled)"
                                  : opened->window.app->shows_result() ? ""
                                                                       : " (no result)";
            if (!buttons[i]->isCheckable() && !pushed.insert(owner + label + state).second)
                continue;
            QTest::addRow("%s: %s #%d", SCENES[s].name, qPrintable(label), i) << s << i;
        }
    }
}

void ControlWaysTest::everyWayHasTheEffectOfAClick() {
    QFETCH(int, scene);
    QFETCH(int, index);
    const Files files;
    std::optional<Effect> clicked;
    for (Way way : {Way::Mouse, Way::Keyboard, Way::Accessibility}) {
        const std::unique_ptr<SceneWindow> opened = open_scene(SCENES[scene], files);
        QVERIFY(opened);
        App& app = *opened->window.app;
        QAbstractButton* button =
            root_of(app, SCENES[scene])->findChildren<QAbstractButton*>().value(index);
        QVERIFY(button != nullptr);
        reveal(button);
        QVERIFY(QTest::qWaitFor([&app] { return settled(app); }));
        QVERIFY2(work(button, way), name_of(way));
        QVERIFY2(QTest::qWaitFor([&app] { return settled(app); }), name_of(way));
        const Effect effect = effect_of(*opened);
        if (!clicked) {
            clicked = effect;
            continue;
        }
        const QString different = difference(effect, *clicked);
        QVERIFY2(different.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(
                                          QString::fromUtf8(name_of(way)), different)));
    }
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::ControlWaysTest)
#include "test_control_ways.moc"
