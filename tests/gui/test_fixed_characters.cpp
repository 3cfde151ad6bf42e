// SPDX-License-Identifier: MIT

// The "Character set" group: fixed characters loaded from a file at a slot, reserved slots
// and one colour per character, worked as a user does (the accessibility press, the
// keyboard, typing), reaching the conversion as the engine makes it, marked on the sheet,
// named by the hover inspector, carried by "Copy command line" (run in a shell with the real
// tesselrun), converted automatically, and read again when the file changes on disk.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <filesystem>

#include "gui/block_tooltip.h"
#include "gui/charset_group.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "result_window.h"
#include "tessel/converter.h"

namespace tessel::gui::test {

namespace {

// count characters of bytes of their own, behind a .64c load address when asked.
QByteArray font_bytes(int count, bool address) {
    QByteArray bytes = address ? QByteArray("\x00\x30", 2) : QByteArray();
    for (int k = 0; k < count * 8; ++k)
        bytes.append(static_cast<char>((k * 151 + k / 8 * 7 + 29) % 251));
    return bytes;
}

void press(QAbstractButton* button) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible && accessible->actionInterface());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

CharsetGroup* group_of(App& app) {
    return app.settings()->charset_group();
}

}  // namespace

class FixedCharactersTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }

    // Every control is labelled for assistive technology and reaches the conversion: the
    // result is the engine's of the same settings, the sheet frames the fixed characters and
    // hatches the reserved slots, the inspector names them, and the copied command writes
    // the same character set.
    void theGroupReachesTheConversionTheSheetAndTheCommand() {
        Window window = open_window();
        App& app = *window.app;
        Pictures pictures;
        const QString picture = pictures.write("picture.png", noise({64, 48}));
        const QString font = pictures.write_bytes("my font.64c", font_bytes(4, true));
        load(app, picture);
        by_text(app.settings(), "Hi Res")->click();

        auto* load_button = by_description<QPushButton>(app.settings(), "Fixed characters");
        auto* reserved = by_description<QLineEdit>(app.settings(), "Reserved slots");
        auto* char_colour = by_description<QCheckBox>(app.settings(), "One colour per character");
        QVERIFY(load_button && reserved && char_colour);
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("No fixed characters"));
        window.dialogs->file = font;
        press(load_button);  // the press animates a click first
        QTRY_COMPARE(window.dialogs->calls.size(), 1);
        QCOMPARE(window.dialogs->calls.front().kind, QString("open"));
        QCOMPARE(group_of(app)->loaded_line()->text(),
                 QString("4 fixed from slot 0 — my font.64c"));
        group_of(app)->slot_box()->setValue(10);
        QCOMPARE(group_of(app)->loaded_line()->text(),
                 QString("4 fixed from slot 10 — my font.64c"));
        QTest::keyClicks(reserved, "0-3");
        by_text(app.settings(), "ECM")->click();
        QVERIFY(!char_colour->isEnabled());
        by_text(app.settings(), "Hi Res")->click();
        QVERIFY(char_colour->isEnabled());
        char_colour->setFocus();
        QTest::keyClick(char_colour, Qt::Key_Space);
        QVERIFY(char_colour->isChecked());

        app._convert();
        QVERIFY(conversion_ended(app) && app.shows_result());
        const ConversionResult& result = *app.state().result;
        ConversionSettings settings = app.state().result_settings;
        QCOMPARE(settings.fixed.slot, 10);
        QCOMPARE(settings.reserved, (std::vector<SlotRange>{{0, 3}}));
        QVERIFY(settings.char_colour);
        const ConversionResult engine = Converter::build(to_path(picture), settings);
        QCOMPARE(result.charset, engine.charset);
        QCOMPARE(result.char_map, engine.char_map);
        QCOMPARE(result.char_colours, engine.char_colours);
        QCOMPARE(result.charset_slots.count(SlotUse::Fixed), 4);

        // The sheet: a frame just inside fixed character 10's cell, a hatch over slot 0.
        PictureCanvas* sheet = app.preview()->sheet_canvas();
        const int cell = CellGrid::CELL;
        QCOMPARE(painted(sheet, {10 * cell + 1, 5}), QColor(FRAME_COLOUR));
        QCOMPARE(painted(sheet, {2, 2}), QColor(HATCH_COLOUR));
        QVERIFY(painted(sheet, {20 * cell + 1, 5}) != QColor(FRAME_COLOUR));

        // The inspector names them.
        for (const auto& [slot, title] :
             {std::pair{10, "Char #10 (fixed)"}, {2, "Char #2 (reserved)"}, {20, "Char #20"}}) {
            move_pointer(sheet, {slot * cell + cell / 2, cell / 2});
            QCOMPARE(app.tooltip()->title(), QString(title));
        }

        // The command carries the file by its absolute path, and writes the same set.
        app._copy_command_line();
        const QString command = QApplication::clipboard()->text();
        const QString absolute = QFileInfo(font).absoluteFilePath();
        QVERIFY2(command.contains("-charset-in '" + absolute + "@10' -reserve 0-3 -char-colour"),
                 qPrintable(command));
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            "PATH", QFileInfo(TESSELRUN_PATH).absolutePath() + ":" + environment.value("PATH"));
        shell.setProcessEnvironment(environment);
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start("/bin/sh", {"-c", command + " -o " + pictures.path("out")});
        QVERIFY(shell.waitForFinished(60000));
        QVERIFY2(shell.exitCode() == 0, shell.readAll().constData());
        QFile charset(pictures.path("out_charset.bin"));
        QVERIFY(charset.open(QIODevice::ReadOnly));
        const QByteArray written = charset.readAll();
        QCOMPARE(written.size(), result.n_chars * 8);
        for (int slot = 0; slot < result.n_chars; ++slot)
            QCOMPARE(written.mid(slot * 8, 8),
                     QByteArray(reinterpret_cast<const char*>(result.charset[slot].data()), 8));
    }

    // A file that cannot be loaded is shown in an error box, word for word, and what was
    // loaded stays; "Clear" drops the fixed characters.
    void aBrokenFileChangesNothingAndClearDropsThem() {
        Window window = open_window();
        App& app = *window.app;
        Pictures pictures;
        const QString good = pictures.write_bytes("font.bin", font_bytes(3, false));
        const QString odd = pictures.write_bytes("odd.bin", QByteArray(9, 1));
        app._load_fixed_characters_path(to_path(good));
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("3 fixed from slot 0 — font.bin"));
        app._load_fixed_characters_path(to_path(odd));
        QCOMPARE(window.dialogs->calls.size(), 1);
        QCOMPARE(window.dialogs->calls.front().kind, QString("error"));
        QCOMPARE(window.dialogs->calls.front().text,
                 QString("odd.bin holds 9 bytes, not a whole number of 8-byte characters."));
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("3 fixed from slot 0 — font.bin"));
        QTest::keyClick(group_of(app)->clear_button(), Qt::Key_Space);
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("No fixed characters"));
        QVERIFY(group_of(app)->fixed().empty());
        QVERIFY(group_of(app)->file().empty());
    }

    // Converting automatically: loading the characters converts, half-typed reserved slots
    // wait quietly, and another program's save of the file converts again with its new
    // characters.
    void autoConvertAndTheWatchedFileCoverTheFixedCharacters() {
        Window window = open_window();
        App& app = *window.app;
        Pictures pictures;
        load(app, pictures.write("picture.png", noise({64, 48})));
        const QString font = pictures.write_bytes("font.64c", font_bytes(4, true));
        by_text(app.settings(), "Convert automatically")->click();
        QVERIFY(conversion_ended(app));
        app._load_fixed_characters_path(to_path(font));
        QTRY_VERIFY(app.shows_result() && app.state().result_settings.fixed.patterns.size() == 4);
        QTest::keyClicks(group_of(app)->reserved_field(), "200-");
        QTest::qWait(2 * App::AUTO_CONVERT_DELAY_MS);
        QVERIFY(conversion_ended(app));
        QVERIFY(window.dialogs->calls.isEmpty());
        QTest::keyClicks(group_of(app)->reserved_field(), "255");
        QTRY_VERIFY(app.shows_result() && !app.state().result_settings.reserved.empty());

        pictures.write_bytes("font.64c", font_bytes(6, true));
        QTRY_VERIFY_WITH_TIMEOUT(
            app.shows_result() && app.state().result_settings.fixed.patterns.size() == 6, 10000);
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("6 fixed from slot 0 — font.64c"));
        QCOMPARE(app.state().result->charset_slots.count(SlotUse::Fixed), 6);

        std::filesystem::remove(to_path(font));
        QTRY_VERIFY_WITH_TIMEOUT(app.settings()->status().contains("no longer on disk"), 10000);
        QCOMPARE(group_of(app)->loaded_line()->text(), QString("6 fixed from slot 0 — font.64c"));
    }
};

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::FixedCharactersTest)
#include "test_fixed_characters.moc"
