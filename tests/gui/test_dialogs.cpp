// SPDX-License-Identifier: MIT

// The Preferences and About dialogs, and the conversion settings that live beside them: the
// source syntax of the map tabs and the optimised character set.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <string>

#include "gui/about_dialog.h"
#include "gui/picture_canvas.h"
#include "gui/preferences_dialog.h"
#include "gui/settings_panel.h"
#include "gui/swatch.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "tessel/version.h"

namespace tessel::gui::test {

namespace {

// Goes through the palette's hex text, while the checks of painted canvas pixels compare with
// c64(); the swatch is compared with this one.
QColor hex_colour(int index) {
    return QColor(QString::fromStdString(Palette().hex(index)));
}

// Leaves the window showing a finished Hi Res result. A failed QVERIFY returns from this helper
// only, so the test is marked as failed but the caller still runs on.
void convert_hi(App& app, const QString& file) {
    load(app, file);
    by_text(app.settings(), "Hi Res")->click();
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());
}

// Gives null when no dialog is open or the open one is of another type. The window's call has to
// return while the dialog is still open, because the tests work the dialog afterwards.
PreferencesDialog* open_preferences(App& app) {
    app._show_prefs();
    return qobject_cast<PreferencesDialog*>(app.open_dialog());
}

// Looked up by its accessible description, because a combo's accessible name is its current text
// and changes with each choice.
QComboBox* border_combo(QWidget* dialog) {
    return by_description<QComboBox>(dialog, "Border colour");
}

QComboBox* syntax_combo(QWidget* dialog) {
    return by_description<QComboBox>(dialog, "Source syntax");
}

// The predicate accepts every Swatch, so the type alone picks it out; this relies on the dialog
// holding just one.
Swatch* border_swatch(QWidget* dialog) {
    return unique_child<Swatch>(dialog, [](const Swatch&) { return true; });
}

QStringList entries(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The texts of the dialog's labels from top to bottom.
QStringList label_texts(const QWidget* dialog) {
    // findChildren follows the object tree, not the layout, so the order on screen has to be
    // worked out from the positions.
    QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    // Global coordinates make labels with different parents comparable, and the stable sort keeps
    // labels at the same height in the order they were found.
    std::stable_sort(labels.begin(), labels.end(), [](const QLabel* a, const QLabel* b) {
        return a->mapToGlobal(QPoint(0, 0)).y() < b->mapToGlobal(QPoint(0, 0)).y();
    });
    QStringList texts;
    // A label with a pixmap enters the list as a marker, so one comparison checks both the
    // banner's presence and its place among the texts.
    for (const QLabel* label : labels)
        texts << (label->pixmap().isNull() ? label->text() : QString("[banner]"));
    return texts;
}

// The URLs opened through the desktop while it lives.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    // The handler is global for its scheme: while it is set, QDesktopServices passes https
    // addresses to the slot named here instead of starting a browser.
    OpenedUrls() { QDesktopServices::setUrlHandler("https", this, "open"); }
    // Without this the desktop services would keep a handler whose object is gone.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("https"); }
    // In the order of opening, with repeats kept, so a second opening of the same address can be
    // counted.
    QList<QUrl> urls;

  public slots:
    // Called by name through the meta-object, so it must remain a slot and keep the name given to
    // setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

// Replaces just the banner loader; the button icons still come from the real resources and the
// dialogs are scripted.
App::Services services_with_banner(std::function<std::vector<std::uint8_t>()> banner) {
    return {std::make_unique<ScriptedDialogs>(), &Resources::button_icon_bytes, std::move(banner)};
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. Tests that need a window make their own, so no choice carries over from
// one to the next.
class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void preferencesStartAtTheDefaultsAndKeepWhatWasChosen();
    void borderSwatchShowsTheChosenColourOrTheBackground();
    void borderColourRecoloursThePreviewAtOnceWhileBorderIsOn();
    void packingAndSyntaxReachTheMapTabsAtTheirNextRefresh();
    void dialogsAreModalFixedAndCentred_data();
    void dialogsAreModalFixedAndCentred();
    void centringRoundsDown();
    void dialogsStayOnTheScreen();
    void dialogControlsAreNamedForAssistiveTechnology();
    void aboutShowsBannerTextsAndOpensTheLink();
    void aboutWithoutABannerShowsEverythingElse_data();
    void aboutWithoutABannerShowsEverythingElse();
    void optimiseBoxReachesTheConversion();
};

// Follows the choices through three stages: the defaults, the same window's dialog after closing
// and reopening, and a second window, which must not inherit them.
void DialogsTest::preferencesStartAtTheDefaultsAndKeepWhatWasChosen() {
    const Window window = open_window();
    App& app = *window.app;
    PreferencesDialog* dialog = open_preferences(app);
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), QString("Preferences"));
    QVERIFY(!by_text<QCheckBox>(dialog, "Compress D800 map")->isChecked());
    QVERIFY(!by_text<QCheckBox>(dialog, "Inline char map export")->isChecked());
    // This entry comes before the palette's, so colour n sits at index n + 1. Colour 15 is
    // therefore chosen below with index 16 and read back as COMBO[15].
    QStringList borders{"Same as background"};
    for (const std::string& entry : Palette::COMBO)
        borders << QString::fromStdString(entry);
    QCOMPARE(entries(border_combo(dialog)), borders);
    QCOMPARE(border_combo(dialog)->currentText(), QString("Same as background"));
    QCOMPARE(entries(syntax_combo(dialog)),
             QStringList({"KickAssembler", "ACME", "64tass", "ca65", "C"}));
    QCOMPARE(syntax_combo(dialog)->currentText(), QString("KickAssembler"));
    QVERIFY(by_text<QLabel>(dialog, "  Packs two nibbles per byte → half the export size"));
    QVERIFY(by_text<QLabel>(dialog, "  All chars in a single horizontal row (1 row × N cols)"));

    by_text<QCheckBox>(dialog, "Compress D800 map")->click();
    by_text<QCheckBox>(dialog, "Inline char map export")->click();
    border_combo(dialog)->setCurrentIndex(1 + 15);
    syntax_combo(dialog)->setCurrentText("ca65");
    by_text(dialog, "Close")->click();
    // Runs the event loop until the window reports no dialog, so the one opened next cannot be
    // mistaken for this one.
    QTRY_VERIFY(app.open_dialog() == nullptr);

    // Built anew, from the values now in force.
    PreferencesDialog* again = open_preferences(app);
    QVERIFY(again != nullptr);
    QVERIFY(by_text<QCheckBox>(again, "Compress D800 map")->isChecked());
    QVERIFY(by_text<QCheckBox>(again, "Inline char map export")->isChecked());
    QCOMPARE(border_combo(again)->currentText(), QString::fromStdString(Palette::COMBO[15]));
    QCOMPARE(syntax_combo(again)->currentText(), QString("ca65"));
    QCOMPARE(border_swatch(again)->colour(), hex_colour(15));

    // A new window starts from the defaults again.
    const Window next = open_window();
    PreferencesDialog* fresh = open_preferences(*next.app);
    QVERIFY(!by_text<QCheckBox>(fresh, "Compress D800 map")->isChecked());
    QCOMPARE(border_combo(fresh)->currentIndex(), 0);
    QCOMPARE(syntax_combo(fresh)->currentText(), QString("KickAssembler"));
}

// The swatch and _resolve_border_colour() must agree at each step: index 0 gives the Background,
// any other index its own colour. With a blue Background, index 0 gives blue, index 16 gives 15,
// and a return to index 0 gives blue again.
void DialogsTest::borderSwatchShowsTheChosenColourOrTheBackground() {
    const Window window = open_window();
    App& app = *window.app;
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(BLUE);
    PreferencesDialog* dialog = open_preferences(app);
    QCOMPARE(border_swatch(dialog)->colour(), hex_colour(BLUE));
    border_combo(dialog)->setCurrentIndex(1 + 15);
    QCOMPARE(border_swatch(dialog)->colour(), hex_colour(15));
    QCOMPARE(app._resolve_border_colour(), 15);
    // Black is colour 0 but sits at index 1, so this step tells a chosen black from "Same as
    // background", which would give blue here.
    border_combo(dialog)->setCurrentIndex(1 + BLACK);
    QCOMPARE(border_swatch(dialog)->colour(), hex_colour(BLACK));
    QCOMPARE(app._resolve_border_colour(), int(BLACK));
    border_combo(dialog)->setCurrentIndex(0);
    QCOMPARE(border_swatch(dialog)->colour(), hex_colour(BLUE));
    QCOMPARE(app._resolve_border_colour(), int(BLUE));
    by_text(dialog, "Close")->click();

    // "Same as background" follows a Background chosen while the dialog is closed.
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(YELLOW);
    QCOMPARE(border_swatch(open_preferences(app))->colour(), hex_colour(YELLOW));
    QCOMPARE(app._resolve_border_colour(), int(YELLOW));
}

void DialogsTest::borderColourRecoloursThePreviewAtOnceWhileBorderIsOn() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // The picture is plain red, a colour not expected of the border below, so a pixel of the
    // picture cannot pass for one of the border.
    convert_hi(app, pictures.write("pic.png", solid({16, 8}, RED)));
    PictureCanvas* canvas = app.preview()->output_canvas();
    app.preview()->border_toggle()->setChecked(true);
    // With the border on, the canvas's top left pixel belongs to it. No border colour has been
    // chosen yet, so it shows the default Background.
    QCOMPARE(painted(canvas, {0, 0}), c64(BLACK));

    PreferencesDialog* dialog = open_preferences(app);
    border_combo(dialog)->setCurrentIndex(1 + 15);
    QCOMPARE(painted(canvas, {0, 0}), c64(15));

    // With the border off the colour waits for the border to be shown again.
    app.preview()->border_toggle()->setChecked(false);
    // The dialog is still open and modal. That holds back user input to the window, but not these
    // direct calls to the toggle.
    border_combo(dialog)->setCurrentIndex(1 + GREEN);
    app.preview()->border_toggle()->setChecked(true);
    QCOMPARE(painted(canvas, {0, 0}), c64(GREEN));
}

// A changed preference does not rewrite the tabs by itself. The texts must stay as they were until
// _refresh_tabs() runs, and a later conversion must then write them with the same options.
void DialogsTest::packingAndSyntaxReachTheMapTabsAtTheirNextRefresh() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    const QString file = pictures.write("pic.png", distinct_blocks({48, 16}));
    convert_hi(app, file);
    const QPlainTextEdit* d800 = app.preview()->d800_text();
    const QPlainTextEdit* char_map = app.preview()->char_map_text();
    // Kept from before the change, to show that neither choosing the options nor closing the
    // dialog touches the tabs.
    const QString unpacked = d800->toPlainText();
    const QString kick_map = char_map->toPlainText();

    PreferencesDialog* dialog = open_preferences(app);
    by_text<QCheckBox>(dialog, "Compress D800 map")->click();
    syntax_combo(dialog)->setCurrentText("C");
    by_text(dialog, "Close")->click();
    QCOMPARE(d800->toPlainText(), unpacked);
    QCOMPARE(char_map->toPlainText(), kick_map);

    // The same choices as made in the dialog, given straight to the converter, so the tabs are
    // compared with its own output.
    const ExportOptions options{
        .crop = std::nullopt, .compress_d800 = true, .syntax = SourceSyntax::C};
    app._refresh_tabs();
    QCOMPARE(d800->toPlainText(), QString::fromStdString(app.converter().d800_map_text(options)));
    QCOMPARE(char_map->toPlainText(),
             QString::fromStdString(app.converter().char_map_text(options)));
    // A literal piece of C, because the comparison above would also pass if the converter ignored
    // the syntax on both sides.
    QVERIFY(char_map->toPlainText().contains("const unsigned char character_map["));

    // A conversion writes its texts in the preferences of its start.
    app._convert();
    QVERIFY(conversion_ended(app));
    QCOMPARE(char_map->toPlainText(),
             QString::fromStdString(app.converter().char_map_text(options)));
    QCOMPARE(d800->toPlainText(), QString::fromStdString(app.converter().d800_map_text(options)));
}

// Each text serves twice: as the button to click and as the title expected of the dialog.
void DialogsTest::dialogsAreModalFixedAndCentred_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("Preferences") << "Preferences";
    QTest::newRow("About") << "About";
}

void DialogsTest::dialogsAreModalFixedAndCentred() {
    QFETCH(QString, button);
    const Window window = open_window();
    App& app = *window.app;
    app.move(40, 30);
    app.resize(900, 700);
    by_text(&app, button)->click();
    // A QPointer turns null when the dialog is deleted, which is how the end of the test sees that
    // closing also destroys it.
    QPointer<FramedDialog> dialog = app.open_dialog();
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->windowTitle(), button);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->size(), dialog->sizeHint());
    // Equal minimum and maximum sizes are what keep the user from resizing the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    // Uses the position and size the window really has, since a platform need not grant those
    // asked for. The two helpers are checked with fixed numbers in the next two tests.
    QCOMPARE(dialog->pos(),
             kept_on_screen(centred_position(app.pos(), app.size(), dialog->sizeHint()),
                            dialog->sizeHint(), app.screen()->availableGeometry()));

    // One dialog at a time.
    app._show_prefs();
    // In each row one of these two calls asks for the dialog already open and the other for the
    // other kind; neither may add a second.
    app._show_about();
    QCOMPARE(app.findChildren<FramedDialog*>().size(), 1);

    // "Close" is the default button and has the focus; Escape closes as well.
    QPushButton* close = qobject_cast<QPushButton*>(by_text(dialog, "Close"));
    QVERIFY(close->isDefault());
    QCOMPARE(dialog->focusWidget(), close);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(app.open_dialog() == nullptr);
}

// Halves must go down below zero as well. In the second case x is 10 + (100 - 131) / 2 = -5.5,
// which gives -6, and y is 20 - 5.5 = 14.5, which gives 14. Plain integer division truncates
// towards zero and would give -5 and 15.
void DialogsTest::centringRoundsDown() {
    // Half of 101 - 50 is 25.5 and half of 51 - 20 is 15.5, so both 35.5 values become 35.
    QCOMPARE(centred_position({10, 20}, {101, 51}, {50, 20}), QPoint(35, 35));
    // A dialog larger than the window starts above and left of it.
    QCOMPARE(centred_position({10, 20}, {100, 50}, {131, 61}), QPoint(-6, 14));
}

void DialogsTest::dialogsStayOnTheScreen() {
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        QPoint centred;
        QSize dialog;
        QPoint expected;
    };
    // The furthest position that still fits is 1600 - 640 = 960 across and 1000 - 690 = 310 down.
    // For the oversized dialog that limit is negative, -400 and -200, so the top left limit of 0
    // has to win.
    const Case cases[] = {
        {{100, 100}, {640, 690}, {100, 100}},   // inside: unchanged
        {{-6, -95}, {640, 690}, {0, 0}},        // above and left of the screen
        {{1200, 500}, {640, 690}, {960, 310}},  // past the right and bottom edges
        {{-50, -50}, {2000, 1200}, {0, 0}},     // larger than the screen: top left shown
    };
    for (const Case& c : cases)
        QCOMPARE(kept_on_screen(c.centred, c.dialog, screen), c.expected);
}

void DialogsTest::dialogControlsAreNamedForAssistiveTechnology() {
    const Window window = open_window();
    App& app = *window.app;
    PreferencesDialog* dialog = open_preferences(app);
    // The buddy ties the visible label to its combo, whose own text tells the choice but not what
    // is being chosen.
    QCOMPARE(by_text<QLabel>(dialog, "Border colour (C64 export):")->buddy(), border_combo(dialog));
    QCOMPARE(by_text<QLabel>(dialog, "Source syntax:")->buddy(), syntax_combo(dialog));
    for (const char* text : {"Compress D800 map", "Inline char map export", "Close"})
        QVERIFY2(by_text(dialog, text) != nullptr, text);
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(border_combo(dialog));
    QCOMPARE(combo->text(QAccessible::Name), QString("Same as background"));
    QCOMPARE(combo->text(QAccessible::Description), QString("Border colour"));
    by_text(dialog, "Close")->click();
    // The dialog must be gone first, because the window keeps to one at a time and would not open
    // About beside it.
    QTRY_VERIFY(app.open_dialog() == nullptr);

    app._show_about();
    QVERIFY(by_text<QLabel>(app.open_dialog(), HOME_PAGE) != nullptr);
    QVERIFY(by_text(app.open_dialog(), "Close") != nullptr);
}

void DialogsTest::aboutShowsBannerTextsAndOpensTheLink() {
    const Window window = open_window();
    App& app = *window.app;
    app._show_about();
    FramedDialog* dialog = app.open_dialog();
    QVERIFY(qobject_cast<AboutDialog*>(dialog) != nullptr);
    // Comparing the whole list checks the wording, the order from top to bottom, and that there is
    // no further label.
    QCOMPARE(label_texts(dialog),
             QStringList({"[banner]", "KARVO - Mosaikon", "version 1.0",
                          "Converts PNG images to Commodore 64\nHi Res / Multi Colour / ECM "
                          "character set data.",
                          "© The KARVO - Mosaikon developers. All rights reserved.", HOME_PAGE,
                          "Banner and icons: original artwork drawn for KARVO - Mosaikon"}));
    // The banner at its own size, across the top of the dialog.
    const QLabel* banner =
        unique_child<QLabel>(dialog, [](const QLabel& label) { return !label.pixmap().isNull(); });
    QCOMPARE(banner->size(), QSize(640, 400));
    QCOMPARE(banner->mapTo(dialog, QPoint(0, 0)).y(), 0);
    QCOMPARE(dialog->width(), 640);
    // The expected picture is decoded from the same resource bytes, so the check is that the label
    // shows them unscaled and unaltered.
    const std::vector<std::uint8_t> bytes = Resources::about_image_bytes();
    const QImage expected = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    QVERIFY(same_pixels(rendered(const_cast<QLabel*>(banner)), expected, "about_banner"));

    // Must exist before the first click, or the click would reach the real desktop.
    const OpenedUrls opened;
    auto* link = by_text<QLabel>(dialog, HOME_PAGE);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    // Only the left button may follow the link, so nothing has been recorded after this one.
    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(opened.urls.isEmpty());
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(HOME_PAGE)});
    // Assistive technology meets a link named by its address, whose press action opens it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
    QCOMPARE(accessible->role(), QAccessible::Link);
    QCOMPARE(accessible->text(QAccessible::Name), QString(HOME_PAGE));
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions != nullptr);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The address is recorded a second time, which tells this opening from the one by mouse.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened.urls, QList<QUrl>({QUrl(HOME_PAGE), QUrl(HOME_PAGE)}));
    QVERIFY(QUrl(HOME_PAGE).host().endsWith(".example.org"));
}

// The two ways to have no banner: the loader throws, or it returns bytes that do not decode as a
// picture.
void DialogsTest::aboutWithoutABannerShowsEverythingElse_data() {
    QTest::addColumn<bool>("throws");
    QTest::newRow("banner missing") << true;
    QTest::newRow("banner damaged") << false;
}

void DialogsTest::aboutWithoutABannerShowsEverythingElse() {
    QFETCH(bool, throws);
    // Builds the window directly so that the banner loader can be replaced. Neither failure may
    // escape from _show_about() or keep the dialog from opening.
    App app(services_with_banner([throws]() -> std::vector<std::uint8_t> {
        if (throws) throw std::out_of_range("about.png");
        // Begins like a PNG but breaks off at once, so decoding fails although bytes were
        // delivered.
        return {0x89, 'P', 'N', 'G', 1, 2, 3};
    }));
    app.show();
    app._show_about();
    FramedDialog* dialog = app.open_dialog();
    QVERIFY(dialog != nullptr);
    const QStringList texts = label_texts(dialog);
    QVERIFY(!texts.contains("[banner]"));
    QCOMPARE(texts.first(), QString("KARVO - Mosaikon"));
    // The seven entries of the full dialog less the banner.
    QCOMPARE(texts.size(), 6);
    // The banner set the width of 640, so the texts alone must give a narrower dialog.
    QVERIFY(dialog->width() < 640);
}

// Checks the box through its effect: the window's result must equal the engine's with optimise on,
// which must itself differ from the result with it off.
void DialogsTest::optimiseBoxReachesTheConversion() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    SettingsPanel* panel = app.settings();
    auto* optimise = by_text<QCheckBox>(panel, "Optimise character set (slower)");
    QVERIFY(optimise != nullptr);
    QVERIFY(!optimise->isChecked());
    // 1:1 leaves nothing to optimise.
    by_text(panel, "1:1 conversion (no char reuse)")->click();
    QVERIFY(!optimise->isEnabled());
    // A second click unticks 1:1 again, which has to give the box back for the conversion below.
    by_text(panel, "1:1 conversion (no char reuse)")->click();
    QVERIFY(optimise->isEnabled());

    // 64 by 64 pixels are 8 x 8 = 64 cells of noise. With at most 8 characters they must share,
    // which leaves the optimiser work to do.
    const QString file = pictures.write("pic.png", noise({64, 64}));
    by_description<QSpinBox>(panel, "Max chars")->setValue(8);
    optimise->click();
    convert_hi(app, file);

    // Repeats what the panel is set to; a field that differed could make the comparison fail for a
    // reason unrelated to the box.
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    settings.max_chars = 8;
    settings.ecm_bgs = EcmBackgrounds{0, 1, 2, 3};
    settings.optimise = true;
    int total = 0;
    // The callback's second argument is the number of steps in all; the last value reported is
    // kept for comparison with the progress bar.
    const ConversionResult optimised =
        Converter::build(to_path(file), settings, [&total](int, int all) { total = all; });
    settings.optimise = false;
    const ConversionResult plain = Converter::build(to_path(file), settings);
    // Guards the next check: if both character sets were equal, a match would not show that the
    // box had any effect.
    QVERIFY(optimised.charset != plain.charset);
    QVERIFY(app.converter().result().charset == optimised.charset);
    QVERIFY(app.converter().result().char_map == optimised.char_map);
    // The progress bar counted the optimiser's steps too.
    QVERIFY(total > 64);
    QCOMPARE(panel->progress()->maximum(), total);
}

}  // namespace tessel::gui::test

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(tessel::gui::test::DialogsTest)
#include "test_dialogs.moc"
