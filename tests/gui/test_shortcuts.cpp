// SPDX-License-Identifier: MIT

// The desktop's usual keys: each reaches its button from anywhere in the window, whatever has
// the focus, and each button's tooltip names its key.

#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

class ShortcutsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void tooltipsNameTheKeys_data();
    void tooltipsNameTheKeys();
    void keysWorkTheirButtons_data();
    void keysWorkTheirButtons();
    void convertKeyTakesTheNumberBeingTyped();
};

void ShortcutsTest::tooltipsNameTheKeys_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("open") << "Open PNG…"
                          << "Open PNG… (Ctrl+O)";
    QTest::newRow("refresh") << "Refresh"
                             << "Refresh (F5)";
    QTest::newRow("convert") << "Convert"
                             << "Convert (Ctrl+Return)";
}

void ShortcutsTest::tooltipsNameTheKeys() {
    QFETCH(QString, text);
    QFETCH(QString, tooltip);
    const Window window = open_window();
    QAbstractButton* button = by_text(window.app->settings(), text);
    QVERIFY(button != nullptr);
    QCOMPARE(button->toolTip(), tooltip);
    // What assistive technology reads stays the button's own text.
    QCOMPARE(button->accessibleName(), QString());
}

// Each key, sent to the window with the focus on a widget that has its own use for keys
// (the mode radios, the max chars field), does what its button does.
void ShortcutsTest::keysWorkTheirButtons_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("with_result");  // a picture loaded and converted first
    QTest::addColumn<QString>("status");    // the start of the status line it ends with
    QTest::addColumn<QString>("asked");     // the dialog it asked, "" for none
    QTest::addColumn<QString>("picture");   // the picture loaded at the end
    QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << int(Qt::ControlModifier) << false << ""
                                  << "open"
                                  << "other.png";
    QTest::newRow("F5 without a picture warns") << int(Qt::Key_F5) << 0 << false << ""
                                                << "warning"
                                                << "";
    QTest::newRow("F5 reloads and converts again")
        << int(Qt::Key_F5) << 0 << true << "✔  Done — 16×8"
        << ""
        << "picture.png";
    QTest::newRow("Ctrl+Return without a picture warns")
        << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << ""
        << "warning"
        << "";
}

void ShortcutsTest::keysWorkTheirButtons() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, with_result);
    QFETCH(QString, status);
    QFETCH(QString, asked);
    QFETCH(QString, picture);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    window.dialogs->file = pictures.write("other.png", solid({16, 8}, RED));
    QVERIFY(QTest::qWaitForWindowActive(&app));
    if (with_result) {
        load(app, pictures.write("picture.png", distinct_blocks({16, 8})));
        app._convert();
        QVERIFY(conversion_ended(app) && app.shows_result());
        app.settings()->set_status({});
    }
    for (QWidget* focus :
         {static_cast<QWidget*>(by_text(app.settings(), "Hi Res")),
          static_cast<QWidget*>(by_description<QSpinBox>(app.settings(), "Max chars"))}) {
        focus->setFocus(Qt::TabFocusReason);
        window.dialogs->calls.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(window.dialogs->calls.size(), asked.isEmpty() ? 0 : 1);
        if (!asked.isEmpty()) QCOMPARE(window.dialogs->calls[0].kind, asked);
        QTRY_VERIFY(!app._converting());
        QTRY_COMPARE(app.settings()->status().left(status.size()), status);
        QCOMPARE(to_qstring(app.state().image().filename()), picture);
        QCOMPARE(app.shows_result(), with_result);
    }
}

// Ctrl+Return while typing a budget converts with the number typed, not the one before.
void ShortcutsTest::convertKeyTakesTheNumberBeingTyped() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowActive(&app));
    load(app, pictures.write("picture.png", distinct_blocks({32, 16})));
    by_text(app.settings(), "Hi Res")->click();
    auto* field = by_description<QSpinBox>(app.settings(), "Max chars");
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, "3");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    QTRY_VERIFY(app.shows_result());
    QCOMPARE(app.state().result->n_chars, 3);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::ShortcutsTest)
#include "test_shortcuts.moc"
