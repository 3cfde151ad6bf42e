// SPDX-License-Identifier: MIT

// The palette in the Preferences: a named palette or a palette file. The swatches show it at
// once, conversions and colour guesses use it, and a result shown in another palette asks for
// a new conversion. The combo box is worked by mouse, keyboard and accessibility action.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QLabel>
#include <QtTest>
#include <tuple>

#include "gui/picture_canvas.h"
#include "gui/preferences_dialog.h"
#include "gui/settings_panel.h"
#include "gui/swatch.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "tessel/errors.h"
#include "tessel/palette_file.h"

namespace tessel::gui::test {

namespace {

enum class Way { Mouse, Keyboard, Accessibility };

constexpr ColourSetting ALL_SETTINGS[] = {ColourSetting::Background, ColourSetting::Bg1,
                                          ColourSetting::Bg2,        ColourSetting::Bg3,
                                          ColourSetting::Mc0,        ColourSetting::Mc1};

QComboBox* palette_combo(App& app) {
    app._show_prefs();
    if (!QTest::qWaitForWindowExposed(app.open_dialog())) return nullptr;
    return by_description<QComboBox>(app.open_dialog(), "Palette");
}

QStringList entries(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Chooses an entry as a user does: in the open list by mouse; by the arrow keys on the closed
// box; or by the "ShowMenu" action of assistive technology, then the arrow keys and Return in
// the list (the list items' "Toggle" only selects them in the list).
void choose(QComboBox* combo, int entry, Way way) {
    QAbstractItemView* list = combo->view();
    switch (way) {
        case Way::Mouse: {
            QTest::mouseClick(combo, Qt::LeftButton);
            QTRY_VERIFY(list->isVisible());
            const QPoint item = list->visualRect(list->model()->index(entry, 0)).center();
            QTest::mouseMove(list->viewport(), item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
            break;
        }
        case Way::Keyboard: {
            combo->setFocus(Qt::TabFocusReason);
            // End reaches the last entry without passing the others.
            if (entry == combo->count() - 1) {
                QTest::keyClick(combo, Qt::Key_End);
                break;
            }
            const int steps = entry - combo->currentIndex();
            for (int i = 0; i < std::abs(steps); ++i)
                QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            break;
        }
        case Way::Accessibility: {
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
            QVERIFY(box && box->actionInterface());
            QVERIFY(box->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::showMenuAction()));
            box->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            QTRY_VERIFY(list->isVisible());
            // The list reads as the entries to assistive technology.
            QAccessibleInterface* items = box->child(0);
            QVERIFY(items != nullptr);
            QCOMPARE(items->childCount(), combo->count());
            QCOMPARE(items->child(entry)->text(QAccessible::Name), combo->itemText(entry));
            const int steps = entry - list->currentIndex().row();
            for (int i = 0; i < std::abs(steps); ++i)
                QTest::keyClick(list, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        }
    }
    QTRY_VERIFY(!list->isVisible());
}

// Each swatch of the settings panel is painted in its colour of the palette.
void check_swatches(App& app, const Palette& palette) {
    for (ColourSetting setting : ALL_SETTINGS) {
        Swatch* swatch = app.settings()->swatch(setting);
        const QColor expected = palette_colour(palette, app.settings()->colour(setting));
        QTRY_COMPARE(painted(swatch, swatch->rect().center()), expected);
    }
}

ConversionSettings panel_settings(App& app, const Palette& palette) {
    ConversionSettings settings;
    SettingsPanel& panel = *app.settings();
    settings.mode = panel.mode();
    settings.bg = panel.colour(ColourSetting::Background);
    settings.mc0 = panel.colour(ColourSetting::Mc0);
    settings.mc1 = panel.colour(ColourSetting::Mc1);
    settings.ecm_bgs =
        EcmBackgrounds{settings.bg, panel.colour(ColourSetting::Bg1),
                       panel.colour(ColourSetting::Bg2), panel.colour(ColourSetting::Bg3)};
    settings.max_chars = panel.character_budget();
    settings.palette = palette;
    return settings;
}

// A VICE palette file of the colours.
QByteArray vpl(const Palette::Colours& colours) {
    QByteArray text = "# a palette of my own\n";
    for (const Rgb8& rgb : colours)
        text += QByteArray::number(rgb[0], 16) + ' ' + QByteArray::number(rgb[1], 16) + ' ' +
                QByteArray::number(rgb[2], 16) + '\n';
    return text;
}

// Pepto's colours, each channel a little darker: nearest to the same indices as pepto.
Palette::Colours darker_pepto() {
    Palette::Colours colours = Palette().colours();
    for (Rgb8& rgb : colours)
        for (std::uint8_t& channel : rgb)
            channel = static_cast<std::uint8_t>(channel * 7 / 8);
    return colours;
}

}  // namespace

class PaletteTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void namedPalettesAreOffered();
    void comboWorksEveryWay_data();
    void comboWorksEveryWay();
    void conversionAndGuessUseThePalette();
    void paletteFile_data();
    void paletteFile();
};

void PaletteTest::namedPalettesAreOffered() {
    const Window window = open_window();
    QComboBox* combo = palette_combo(*window.app);
    QVERIFY(combo != nullptr);
    QCOMPARE(entries(combo), QStringList({"pepto", "pepto-ntsc", "colodore", "vice-colodore",
                                          "deekay", "ptoing", "Load palette file…"}));
    QCOMPARE(combo->currentText(), QString("pepto"));
    QCOMPARE(by_text<QLabel>(window.app->open_dialog(), "Palette:")->buddy(), combo);
    check_swatches(*window.app, Palette());
}

void PaletteTest::comboWorksEveryWay_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("mouse") << Way::Mouse;
    QTest::newRow("keyboard") << Way::Keyboard;
    QTest::newRow("accessibility action") << Way::Accessibility;
}

// Choosing "colodore" repaints the swatches and the Preferences' border swatch at once and
// the window keeps it; choosing "Load palette file…" asks for a file whichever way it is
// reached, and a cancel leaves colodore in force.
void PaletteTest::comboWorksEveryWay() {
    QFETCH(Way, way);
    const Window window = open_window();
    App& app = *window.app;
    QComboBox* combo = palette_combo(app);
    QVERIFY(combo != nullptr);
    const Palette colodore = *named_palette("colodore");
    choose(combo, combo->findText("colodore"), way);
    QCOMPARE(combo->currentText(), QString("colodore"));
    QCOMPARE(app.state().preferences.palette, colodore);
    check_swatches(app, colodore);
    Swatch* border = unique_child<Swatch>(app.open_dialog(), [](const Swatch& swatch) {
        return swatch.accessibleName() == "Border colour swatch";
    });
    QTRY_COMPARE(painted(border, border->rect().center()),
                 palette_colour(colodore, app.settings()->colour(ColourSetting::Background)));

    choose(combo, combo->count() - 1, way);
    QTRY_COMPARE(window.dialogs->calls.size(), 1);
    const DialogCall asked = window.dialogs->calls[0];
    QCOMPARE(asked.kind, QString("open"));
    QCOMPARE(asked.types.size(), 2);
    QCOMPARE(asked.types[0].pattern, QString("*.vpl *.gpl *.txt"));
    QCOMPARE(asked.types[1].pattern, QString("*.*"));
    QCOMPARE(combo->currentText(), QString("colodore"));
    QCOMPARE(app.state().preferences.palette, colodore);

    // The Preferences open again on the palette in force.
    app.open_dialog()->close();
    QTRY_VERIFY(app.open_dialog() == nullptr);
    QCOMPARE(palette_combo(app)->currentText(), QString("colodore"));
}

// A picture in pepto's light grey is gray under colodore: the guess and the conversion take
// colodore, the preview is the engine's picture in colodore's colours, and a result shown when
// the palette changes asks for a new conversion.
void PaletteTest::conversionAndGuessUseThePalette() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    const int LIGHT_GREY = 15;
    const QString file = pictures.write("grey.png", painted_picture({32, 16}, [&](int x, int y) {
                                            return x < 24 ? LIGHT_GREY : (x + y) % 16;
                                        }));
    load(app, file);
    by_text(app.settings(), "Hi Res")->click();
    app._convert();
    QVERIFY(conversion_ended(app) && app.shows_result());

    const Palette colodore = *named_palette("colodore");
    palette_combo(app)->setCurrentText("colodore");
    QCOMPARE(app.settings()->status(),
             QString("🎨  Palette: colodore — press Convert to see the result in it."));
    app.open_dialog()->close();

    by_text(app.settings(), "Guess HI colours")->click();
    const HiGuess pepto_guess = Converter::guess_hi_colours(to_path(file), Palette());
    const HiGuess colodore_guess = Converter::guess_hi_colours(to_path(file), colodore);
    QCOMPARE_NE(pepto_guess.bg, colodore_guess.bg);  // the fixture tells the palettes apart
    QCOMPARE(app.settings()->colour(ColourSetting::Background), colodore_guess.bg);

    app._convert();
    QVERIFY(conversion_ended(app) && app.shows_result());
    QCOMPARE(app.converter().result().palette, colodore);
    const ConversionResult expected =
        Converter::build(to_path(file), panel_settings(app, colodore));
    QVERIFY(same_pixels(rendered(app.preview()->output_canvas()),
                        at_preview_scale(to_qimage(expected.output_img)), "colodore_preview"));
}

void PaletteTest::paletteFile_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("good");
    QTest::newRow("VICE file") << vpl(darker_pepto()) << "mine.vpl" << true;
    QTest::newRow("a bad number") << vpl(darker_pepto()).replace("# a", "zz 00 00\n#") << "bad.vpl"
                                  << false;
    QTest::newRow("too few colours")
        << QByteArray("GIMP Palette\n0 0 0 black\n") << "short.gpl" << false;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "picture.txt" << false;
}

// A palette file becomes an entry named after it, chosen and kept; one that is no palette
// shows the engine's message and changes nothing.
void PaletteTest::paletteFile() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, name);
    QFETCH(bool, good);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    window.dialogs->file = pictures.write_bytes(name, contents);
    QComboBox* combo = palette_combo(app);
    combo->setCurrentText("deekay");
    const Palette deekay = *named_palette("deekay");
    combo->setCurrentIndex(combo->count() - 1);

    if (!good) {
        QString message;
        try {
            load_palette_file(to_path(window.dialogs->file));
        } catch (const PaletteError& error) {
            message = QString::fromUtf8(error.what());
        }
        QVERIFY(message.contains(name));
        QCOMPARE(window.dialogs->calls.size(), 2);
        QCOMPARE(window.dialogs->calls[1].kind, QString("error"));
        QCOMPARE(window.dialogs->calls[1].text, message);
        QCOMPARE(combo->currentText(), QString("deekay"));
        QCOMPARE(entries(combo).size(), 7);
        QCOMPARE(app.state().preferences.palette, deekay);
        check_swatches(app, deekay);
        return;
    }
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(combo->currentText(), name);
    QCOMPARE(app.state().preferences.palette.colours(), darker_pepto());
    QCOMPARE(app.state().preferences.palette.file(), to_path(window.dialogs->file));
    check_swatches(app, app.state().preferences.palette);
    // The file stays on offer: chosen again after another palette, and shown on reopening;
    // it is not read again.
    QFile::remove(window.dialogs->file);
    combo->setCurrentText("pepto");
    check_swatches(app, Palette());
    combo->setCurrentText(name);
    QCOMPARE(app.state().preferences.palette.colours(), darker_pepto());
    app.open_dialog()->close();
    QTRY_VERIFY(app.open_dialog() == nullptr);
    combo = palette_combo(app);
    QCOMPARE(combo->currentText(), name);
    QCOMPARE(entries(combo).size(), 8);
    QCOMPARE(window.dialogs->calls.size(), 1);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::PaletteTest)
#include "test_palette.moc"
