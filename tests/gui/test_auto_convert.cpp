// SPDX-License-Identifier: MIT

// "Convert automatically": every change of what a conversion reads, however it is made,
// converts once the settings have been still; a burst of changes gives one conversion; a
// change during a conversion stops it, and what is shown at the end is what the engine makes
// with the final settings. Unticked, changes convert nothing.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QtTest>
#include <atomic>
#include <functional>

#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

// The settings a fresh window converts with.
ConversionSettings window_defaults() {
    ConversionSettings settings;
    settings.mc0 = 1;
    settings.mc1 = 2;
    settings.ecm_bgs = EcmBackgrounds{0, 1, 2, 3};
    return settings;
}

void accessibility_toggle(QAbstractButton* button) {
    QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
        QAccessibleActionInterface::toggleAction());
}

QComboBox* combo(App& app, const QString& description) {
    return by_description<QComboBox>(app.settings(), description);
}

void set_preference(App& app, const QString& text) {
    app._show_prefs();
    by_text(app.open_dialog(), text)->click();
    by_text(app.open_dialog(), "Close")->click();
}

// A change as a user makes it, and what it does to the settings a conversion reads.
struct Change {
    const char* name;
    std::function<void(App&)> make;
    std::function<void(ConversionSettings&)> expect;
};

const Change CHANGES[] = {
    {"mode by the accessibility action",
     [](App& app) { accessibility_toggle(by_text(app.settings(), "ECM")); },
     [](ConversionSettings& s) {
         s.mode = ScreenMode::ECM;
         s.max_chars = 64;
     }},
    {"colour by the keyboard", [](App& app) { QTest::keyClick(combo(app, "MC1"), Qt::Key_Down); },
     [](ConversionSettings& s) { s.mc1 = 3; }},
    {"max chars typed",
     [](App& app) {
         auto* field = by_description<QSpinBox>(app.settings(), "Max chars");
         field->selectAll();
         QTest::keyClicks(field, "9");
     },
     [](ConversionSettings& s) { s.max_chars = 9; }},
    {"unrestricted", [](App& app) { by_text(app.settings(), "unrestricted")->click(); },
     [](ConversionSettings& s) { s.max_chars = 2048; }},
    {"dithering", [](App& app) { combo(app, "Dithering")->setCurrentIndex(1); },
     [](ConversionSettings& s) { s.dither = DitherMethod::FloydSteinberg; }},
    {"1:1",
     [](App& app) {
         accessibility_toggle(by_text(app.settings(), "1:1 conversion (no char reuse)"));
     },
     [](ConversionSettings& s) { s.one_to_one = true; }},
    {"optimise",
     [](App& app) { by_text(app.settings(), "Optimise character set (slower)")->click(); },
     [](ConversionSettings& s) { s.optimise = true; }},
    {"inline sheet preference", [](App& app) { set_preference(app, "Inline char map export"); },
     [](ConversionSettings& s) { s.inline_sheet = true; }},
    {"D800 packing preference", [](App& app) { set_preference(app, "Compress D800 map"); },
     [](ConversionSettings&) {}},
};

// Counts the conversions that start (reach their first block); holds them there while the
// gate is closed.
struct Counted {
    std::atomic<int> starts = 0;
    BlockGate gate{1};
    Counted() { gate.open(); }
    ConversionWorker::ProgressHook hook() {
        return [this, held = gate.hook()](int done, int total) {
            if (done == 1) ++starts;
            held(done, total);
        };
    }
};

// The result shown is what the engine makes of the picture with these settings, on the
// sheet canvas too.
void verify_shows(App& app, const QString& file, const ConversionSettings& settings) {
    const ConversionResult expected = Converter::build(to_path(file), settings);
    const ConversionResult& shown = app.converter().result();
    QCOMPARE(shown.mode, expected.mode);
    QCOMPARE(shown.char_map, expected.char_map);
    QCOMPARE(shown.charset, expected.charset);
    QCOMPARE(shown.output_img, expected.output_img);
    QCOMPARE(shown.inline_sheet, expected.inline_sheet);
    // The sheet on the screen keeps 40 characters to a row, whatever the preference.
    QVERIFY(same_pixels(rendered(app.preview()->sheet_canvas()),
                        at_preview_scale(to_qimage(expected.render_sheet())), "auto_sheet"));
}

// Nothing waits and nothing runs, and a result is shown.
bool at_rest(const App& app) {
    return !app._auto_convert_pending() && !app._converting() && app.shows_result();
}

}  // namespace

class AutoConvertTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void offByDefaultAndLoadingConvertsWhenOn();
    void everyChangeConvertsOnlyWhenTicked_data();
    void everyChangeConvertsOnlyWhenTicked();
    void aBurstOfChangesGivesOneConversion();
    void aChangeStopsTheRunningConversion();
};

void AutoConvertTest::offByDefaultAndLoadingConvertsWhenOn() {
    const Pictures pictures;
    Counted counted;
    const Window window = open_window(&Resources::button_icon_bytes, counted.hook());
    App& app = *window.app;
    QVERIFY(!app.settings()->auto_convert());
    const QString file = pictures.write("picture.png", noise({64, 48}));
    load(app, file);
    QVERIFY(!app._converting());
    accessibility_toggle(by_text(app.settings(), "Convert automatically"));
    QVERIFY(app.settings()->auto_convert());
    QVERIFY(!app._converting());  // ticking it changes no setting
    load(app, file);
    QVERIFY(app._converting());  // at once, without the pause
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(counted.starts.load(), 1);
    verify_shows(app, file, window_defaults());
}

void AutoConvertTest::everyChangeConvertsOnlyWhenTicked_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("automatic");
    for (int i = 0; i < static_cast<int>(std::size(CHANGES)); ++i) {
        QTest::addRow("%s, ticked", CHANGES[i].name) << i << true;
        QTest::addRow("%s, unticked", CHANGES[i].name) << i << false;
    }
}

void AutoConvertTest::everyChangeConvertsOnlyWhenTicked() {
    QFETCH(int, change);
    QFETCH(bool, automatic);
    const Pictures pictures;
    Counted counted;
    const Window window = open_window(&Resources::button_icon_bytes, counted.hook());
    App& app = *window.app;
    const QString file = pictures.write("picture.png", noise({64, 48}));
    load(app, file);
    app._convert();
    QTRY_VERIFY(at_rest(app));
    if (automatic) by_text(app.settings(), "Convert automatically")->click();

    CHANGES[change].make(app);
    // Nothing starts before the settings have been still.
    QVERIFY(!app._converting());
    QCOMPARE(app._auto_convert_pending(), automatic);
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(counted.starts.load(), automatic ? 2 : 1);
    ConversionSettings settings = window_defaults();
    if (automatic) CHANGES[change].expect(settings);
    verify_shows(app, file, settings);
}

// Keys typed and a colour scrolled one after the other, the events of each handled before the
// next: one conversion, of the settings at the end.
void AutoConvertTest::aBurstOfChangesGivesOneConversion() {
    const Pictures pictures;
    Counted counted;
    const Window window = open_window(&Resources::button_icon_bytes, counted.hook());
    App& app = *window.app;
    by_text(app.settings(), "Convert automatically")->click();
    const QString file = pictures.write("picture.png", noise({64, 48}));
    load(app, file);
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(counted.starts.load(), 1);

    auto* field = by_description<QSpinBox>(app.settings(), "Max chars");
    field->setFocus();
    field->selectAll();
    for (const char* key : {"1", "2", "8"}) {
        QTest::keyClicks(field, key);
        QCoreApplication::processEvents();
    }
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(combo(app, "Background"), Qt::Key_Down);
        QCoreApplication::processEvents();
    }
    QVERIFY(!app._converting());
    QVERIFY(app._auto_convert_pending());
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(counted.starts.load(), 2);
    ConversionSettings settings = window_defaults();
    settings.max_chars = 128;
    settings.bg = 3;
    (*settings.ecm_bgs)[0] = 3;
    verify_shows(app, file, settings);
    QCOMPARE(app.settings()->status().left(6), QString("✔  Don"));
}

// The running conversion is held at its first block; the change stops it (its result is never
// taken over) and the one that follows shows the final settings.
void AutoConvertTest::aChangeStopsTheRunningConversion() {
    const Pictures pictures;
    Counted counted;
    const GateOpener opener(counted.gate);
    const Window window = open_window(&Resources::button_icon_bytes, counted.hook());
    App& app = *window.app;
    by_text(app.settings(), "Convert automatically")->click();
    const QString file = pictures.write("picture.png", noise({64, 48}));
    counted.gate.close();
    load(app, file);
    QVERIFY(counted.gate.wait_until_reached());
    QVERIFY(app._converting());
    // Let it go on, and change a setting before the window can see it end.
    counted.gate.open();
    by_text(app.settings(), "Hi Res")->click();
    QVERIFY(!app._converting());
    QVERIFY(app._auto_convert_pending());
    QVERIFY(!app.settings()->progress()->isVisible());
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(counted.starts.load(), 2);
    ConversionSettings settings = window_defaults();
    settings.mode = ScreenMode::HI;
    verify_shows(app, file, settings);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::AutoConvertTest)
#include "test_auto_convert.moc"
