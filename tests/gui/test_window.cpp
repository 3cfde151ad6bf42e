// SPDX-License-Identifier: MIT

// The main window as a user meets it before any picture is loaded: its start state, the
// settings panel's rules, the icons, the layout, the labels that assistive technology reads,
// and the warnings of actions that need an image or a result.

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>
#include <map>
#include <stdexcept>
#include <string>

#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui/swatch.h"
#include "gui_test_support.h"
#include "tessel/palette.h"

namespace tessel::gui::test {

namespace {

// The order is shared with COLOUR_DESCRIPTIONS below: pickingAColourRepaintsOnlyItsSwatch uses one
// index for both arrays, and the "swatches" row of startState_data lists its colours in this
// order. Change them together.
constexpr ColourSetting COLOUR_SETTINGS[] = {ColourSetting::Background, ColourSetting::Bg1,
                                             ColourSetting::Bg2,        ColourSetting::Bg3,
                                             ColourSetting::Mc0,        ColourSetting::Mc1};
const QStringList COLOUR_DESCRIPTIONS = {"Background", "BG1", "BG2", "BG3", "MC0", "MC1"};

// Returns the text of the first checked radio in the order given, or an empty string when none is
// checked. Each text must belong to an existing radio button, because the lookup's result is
// dereferenced at once.
QString checked_text(const QWidget* root, const QStringList& radios) {
    for (const QString& text : radios)
        if (by_text<QRadioButton>(root, text)->isChecked()) return text;
    return {};
}

QString yes_no(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The colour each swatch shows, as painted, in the order of COLOUR_SETTINGS.
QStringList swatch_colours(const SettingsPanel& panel) {
    QStringList colours;
    for (ColourSetting setting : COLOUR_SETTINGS) {
        Swatch* swatch = panel.swatch(setting);
        // Reads the centre pixel of the painted swatch instead of asking the panel for its
        // setting, so a swatch that was not repainted shows up. QColor::name() gives lower-case
        // "#rrggbb", the form the expected values use.
        colours << painted(swatch, swatch->rect().center()).name();
    }
    return colours;
}

// Everything a user can see of the window before loading a picture, as text.
QMap<QString, QString> state_of(const App& app) {
    // The keys filled in below are the row names of startState_data, so a renamed key needs its
    // row renamed too. openDialogOffersPngFirstAndCancelChangesNothing compares two of these maps
    // whole, which makes every entry added here part of that check as well.
    const SettingsPanel& panel = *app.settings();
    const PreviewNotebook& preview = *app.preview();
    QMap<QString, QString> state;
    state["title"] = app.windowTitle();
    state["window icon"] = yes_no(!app.windowIcon().isNull());
    state["mode"] = checked_text(&panel, {"Multi Colour", "Hi Res", "ECM"});
    for (const QString& description : COLOUR_DESCRIPTIONS)
        state[description] = by_description<QComboBox>(&panel, description)->currentText();
    state["swatches"] = swatch_colours(panel).join(' ');
    // Only visible labels are joined, so the text depends on the current mode. A visible label
    // without text still adds its separator: the expected start value ends in "Reserved slots:|"
    // because the last label is empty.
    state["labels shown"] = visible_texts<QLabel>(&panel).join('|');
    state["buttons shown"] = visible_texts<QPushButton>(&panel).join('|');
    const auto* max_chars = by_description<QSpinBox>(&panel, "Max chars");
    state["max chars"] = max_chars->text();
    state["max chars range"] =
        QStringLiteral("%1..%2").arg(max_chars->minimum()).arg(max_chars->maximum());
    state["max chars editable"] = yes_no(max_chars->isEnabled());
    state["unrestricted"] = yes_no(by_text(&panel, "unrestricted")->isChecked());
    state["1:1"] = yes_no(by_text(&panel, "1:1 conversion (no char reuse)")->isChecked());
    QStringList methods;
    const auto* dithering = by_description<QComboBox>(&panel, "Dithering");
    for (int i = 0; i < dithering->count(); ++i)
        methods << dithering->itemText(i);
    state["dithering methods"] = methods.join('|');
    state["grid colour"] = checked_text(&panel, {"Purple", "Gray", "Green"});
    state["C64 executable enabled"] = yes_no(panel.prg_button()->isEnabled());
    // isVisible() is also false while a parent is hidden, so "no" here says something about the
    // progress bar itself only once the window is shown.
    state["progress shown"] = yes_no(panel.progress()->isVisible());
    state["status"] = panel.status();
    QStringList tabs;
    for (int i = 0; i < preview.count(); ++i)
        tabs << preview.tabText(i);
    state["tabs"] = tabs.join('|');
    // Tab 0 is the output picture. Asking for QAbstractButton catches check boxes and push buttons
    // alike, which is why "Show grid" and "Save Output PNG…" appear in one list.
    state["output header"] = visible_texts<QAbstractButton>(preview.widget(0)).join('|');
    state["crop bar shown"] = yes_no(preview.crop_bar()->isVisible());
    return state;
}

}  // namespace

// Qt Test runs the private slots in the order declared, initTestCase once before the rest, and
// calls a test once for each row of the slot with the same name plus "_data". Each test opens its
// own window, so nothing set in one test or row is carried into the next.
class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void startState_data();
    void startState();
    void modeReshapesThePanel_data();
    void modeReshapesThePanel();
    void ecmClampsTheBudgetAndLeavingItKeepsTheClamp();
    void ecmKeepsASmallerBudget();
    void budget_data();
    void budget();
    void pickingAColourRepaintsOnlyItsSwatch_data();
    void pickingAColourRepaintsOnlyItsSwatch();
    void everyButtonButOpenHasItsIcon();
    void missingIconsLeaveTextOnlyButtonsAndAreNotRetried();
    void leftColumnKeepsItsWidthAndRightTakesTheRest();
    void controlsCarryTheirDescriptions_data();
    void controlsCarryTheirDescriptions();
    void rowLabelsAreBuddiesOfTheirControls_data();
    void rowLabelsAreBuddiesOfTheirControls();
    void labelsKeepTheirTextAsTheirName();
    void assistiveTechnologyReadsNameAndDescription_data();
    void assistiveTechnologyReadsNameAndDescription();
    void actionsWithoutImageOrResultWarn_data();
    void actionsWithoutImageOrResultWarn();
    void openDialogOffersPngFirstAndCancelChangesNothing();
    void c64ExecutableNeedsAResult();
    void outputHeaderShowsTheTogglesOfTheResultMode_data();
    void outputHeaderShowsTheTogglesOfTheResultMode();
    void showGridIsOneSettingForBothTabs();
    void buttonFacesFollowTheTheme_data();
    void buttonFacesFollowTheTheme();
};

void WindowTest::startState_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    // One string serves as the row's tag and as the key looked up in state_of's map, so a failure
    // names the entry that differs.
    const auto row = [](const char* what, const QString& expected) {
        QTest::newRow(what) << QString(what) << expected;
    };
    row("title", "KARVO - Mosaikon v1.0");
    row("window icon", "yes");
    row("mode", "Multi Colour");
    row("Background", " 0: black");
    row("BG1", " 1: white");
    row("BG2", " 2: red");
    row("BG3", " 3: cyan");
    row("MC0", " 1: white");
    row("MC1", " 2: red");
    // Six colours for six swatches. White and red occur twice because BG1 and MC0 both start at
    // entry 1, and BG2 and MC1 both at entry 2.
    row("swatches", "#000000 #ffffff #68372b #70a4b2 #ffffff #68372b");
    row("labels shown",
        "(no file selected)|Delay:|Mode:|Size:|Background:|MC0:|MC1:|Max chars:|Dithering:|"
        "Grid colour:|Tiles:|Max tiles:|at slot|No fixed characters|Reserved slots:|");
    row("buttons shown",
        "Open PNG…|Refresh|Add pictures…|Remove picture|Move up|Move down|"
        "Load fixed characters…|Clear|Guess MC colours|Convert|Export C64 executable|"
        "Save CharPad project (.ctm)…|Save Petmate workspace (.petmate)…|Copy command line|"
        "Preferences|About");
    row("max chars", "256");
    row("max chars range", "1..2048");
    row("max chars editable", "yes");
    row("unrestricted", "no");
    row("1:1", "no");
    row("dithering methods", "None|Floyd-Steinberg|Atkinson|Diffuse|Levenshtein");
    row("grid colour", "Purple");
    // The button starts enabled although there is no result yet, so a click can reach the "Not
    // converted" warning that actionsWithoutImageOrResultWarn expects. c64ExecutableNeedsAResult
    // covers the state after the export buttons have been synchronised.
    row("C64 executable enabled", "yes");
    row("progress shown", "no");
    row("status", "");
    row("tabs", "  Output Image  |  Character Sheet  |  Character Map  |  D800 Map  |  Tile Set  ");
    row("output header", "Show grid|Save Output PNG…");
    row("crop bar shown", "no");
}

void WindowTest::startState() {
    QFETCH(QString, what);
    QFETCH(QString, expected);
    const Window window = open_window();
    // The visibility entries of state_of are meaningful only when the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.app.get()));
    const QMap<QString, QString> state = state_of(*window.app);
    // QMap::value() returns an empty string for an unknown key, so without this check a misspelt
    // row that expects "", as "status" does, would pass.
    QVERIFY2(state.contains(what), qPrintable(what));
    QCOMPARE(state.value(what), expected);
}

void WindowTest::modeReshapesThePanel_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<QString>("guess");
    QTest::addColumn<int>("max_chars_limit");
    // The tags are data as well: the test compares them with screen_mode_name() of the panel's
    // mode, so they have to stay "MC", "HI" and "ECM".
    QTest::newRow("MC") << "Multi Colour"
                        << "Background:|MC0:|MC1:"
                        << "Guess MC colours" << 2048;
    QTest::newRow("HI") << "Hi Res"
                        << "Background:"
                        << "Guess HI colours" << 2048;
    QTest::newRow("ECM") << "ECM"
                         << "BG0:|BG1:|BG2:|BG3:"
                         << "Guess ECM colours" << 64;
}

void WindowTest::modeReshapesThePanel() {
    QFETCH(QString, radio);
    QFETCH(QString, labels);
    QFETCH(QString, guess);
    QFETCH(int, max_chars_limit);
    const Window window = open_window();
    const SettingsPanel* panel = window.app->settings();
    // The clicks below are mouse events sent to the widgets, so the window is shown and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(window.app.get()));
    // Visit every mode first: the result must not depend on where the panel came from.
    for (const char* other : {"ECM", "Hi Res", "Multi Colour"})
        QTest::mouseClick(by_text(panel, other), Qt::LeftButton);
    QTest::mouseClick(by_text(panel, radio), Qt::LeftButton);

    QCOMPARE(screen_mode_name(panel->mode()), std::string_view(QTest::currentDataTag()));
    QStringList colour_labels = visible_texts<QLabel>(panel);
    // Keeps just the colour rows. The pattern is anchored and allows one character after "BG" or
    // "MC", so "BG0:" and "MC1:" pass while "Mode:" and "Max chars:" drop out.
    colour_labels = colour_labels.filter(QRegularExpression("^(Background|BG.|MC.):$"));
    QCOMPARE(colour_labels.join('|'), labels);
    // Comparing with a one-entry list also proves that the guess buttons of the other two modes
    // are hidden.
    QCOMPARE(visible_texts<QPushButton>(panel).filter("Guess"), QStringList{guess});
    QCOMPARE(by_description<QSpinBox>(panel, "Max chars")->maximum(), max_chars_limit);
}

// Entering ECM lowers the field's maximum from 2048 to 64, and a spin box pulls its value down to
// a lowered maximum: 256 becomes 64. Leaving ECM raises the maximum again but does not bring the
// 256 back.
void WindowTest::ecmClampsTheBudgetAndLeavingItKeepsTheClamp() {
    const Window window = open_window();
    const SettingsPanel* panel = window.app->settings();
    auto* max_chars = by_description<QSpinBox>(panel, "Max chars");
    QCOMPARE(max_chars->value(), 256);

    by_text(panel, "ECM")->click();
    QCOMPARE(max_chars->value(), 64);
    // The background row is labelled "BG0:" in ECM and "Background:" in the other modes; the
    // checks after leaving ECM look for the opposite pair.
    QVERIFY(by_text<QLabel>(panel, "BG0:") != nullptr);
    QCOMPARE(window.app->settings()->character_budget(), 64);

    by_text(panel, "Multi Colour")->click();
    QCOMPARE(max_chars->value(), 64);
    QCOMPARE(max_chars->maximum(), 2048);
    QVERIFY(by_text<QLabel>(panel, "Background:") != nullptr);
    QVERIFY(by_text<QLabel>(panel, "BG0:") == nullptr);
}

// The counterpart of the clamp: 40 lies below both limits, 64 and 2048, so neither entering nor
// leaving ECM may touch it.
void WindowTest::ecmKeepsASmallerBudget() {
    const Window window = open_window();
    const SettingsPanel* panel = window.app->settings();
    auto* max_chars = by_description<QSpinBox>(panel, "Max chars");
    max_chars->setValue(40);
    by_text(panel, "ECM")->click();
    QCOMPARE(max_chars->value(), 40);
    by_text(panel, "Hi Res")->click();
    QCOMPARE(max_chars->value(), 40);
}

// "typed" is used only in rows where "edit" is true. The rows that tick "unrestricted" do not
// type, so the test can expect the field's untouched value, 256 or its ECM clamp 64, when the box
// is unticked again.
void WindowTest::budget_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<bool>("unrestricted");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");  // -1: the field holds no whole number
    QTest::newRow("default") << "Multi Colour" << false << false << "" << 256;
    QTest::newRow("unrestricted") << "Multi Colour" << true << false << "" << 2048;
    // The conversion, not the panel, applies the ECM limit to an unrestricted budget.
    QTest::newRow("unrestricted in ECM") << "ECM" << true << false << "" << 2048;
    QTest::newRow("typed 1500") << "Hi Res" << false << true << "1500" << 1500;
    // The field's minimum is 1, so "0" is not a value it accepts as it stands; the budget read
    // from it has to come out as 1.
    QTest::newRow("typed 0 is raised to 1") << "Multi Colour" << false << true << "0" << 1;
    QTest::newRow("emptied field") << "Multi Colour" << false << true << "" << -1;
}

void WindowTest::budget() {
    QFETCH(QString, radio);
    QFETCH(bool, unrestricted);
    QFETCH(bool, edit);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    const Window window = open_window();
    QVERIFY(QTest::qWaitForWindowExposed(window.app.get()));
    const SettingsPanel* panel = window.app->settings();
    auto* max_chars = by_description<QSpinBox>(panel, "Max chars");
    QTest::mouseClick(by_text(panel, radio), Qt::LeftButton);
    if (edit) {
        max_chars->setFocus();
        // Select all, delete, then type, so the old number is gone before the new one starts; the
        // "emptied field" row types nothing and leaves the field blank. No Return or change of
        // focus follows in these rows, so character_budget() has to cope with the text just as it
        // was typed.
        QTest::keyClick(max_chars, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(max_chars, Qt::Key_Backspace);
        QTest::keyClicks(max_chars, typed);
    }
    // Comes after the mode click and the typing because ticking the box disables the field, which
    // could then take no keys.
    if (unrestricted) QTest::mouseClick(by_text(panel, "unrestricted"), Qt::LeftButton);

    QCOMPARE(max_chars->isEnabled(), !unrestricted);
    if (expected < 0) {
        // An empty field is reported by an exception, not by a default number, so callers of
        // character_budget() must be ready for std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, window.app->settings()->character_budget());
    } else {
        QCOMPARE(window.app->settings()->character_budget(), expected);
    }
    if (unrestricted) {
        // Unticking gives the field back with its value.
        QTest::mouseClick(by_text(panel, "unrestricted"), Qt::LeftButton);
        QVERIFY(max_chars->isEnabled());
        // In ECM the field shows 64 even though the budget read a moment ago was 2048: the mode
        // clamps the field's own value, and the tick box only overrides what is read from it.
        QCOMPARE(max_chars->value(), radio == "ECM" ? 64 : 256);
    }
}

void WindowTest::pickingAColourRepaintsOnlyItsSwatch_data() {
    QTest::addColumn<int>("changed");
    for (int i = 0; i < COLOUR_DESCRIPTIONS.size(); ++i)
        QTest::newRow(qPrintable(COLOUR_DESCRIPTIONS[i])) << i;
}

void WindowTest::pickingAColourRepaintsOnlyItsSwatch() {
    QFETCH(int, changed);
    const Window window = open_window();
    const SettingsPanel* panel = window.app->settings();
    const QStringList before = swatch_colours(*panel);

    // Entry 7 is a start colour of none of the six settings, which use 0 to 3, so the picked
    // swatch has to change whichever row is running.
    constexpr int YELLOW = 7;
    by_description<QComboBox>(panel, COLOUR_DESCRIPTIONS[changed])->setCurrentIndex(YELLOW);

    // Copies the earlier list and replaces one entry, so the comparison fails both when the picked
    // swatch stays as it was and when another one changes with it.
    QStringList expected = before;
    // Passing the palette's text through QColor puts it in the same "#rrggbb" spelling that
    // swatch_colours() returns.
    expected[changed] = QColor(QString::fromStdString(Palette().hex(YELLOW))).name();
    QCOMPARE(swatch_colours(*panel), expected);
    QCOMPARE(panel->colour(COLOUR_SETTINGS[changed]), YELLOW);
}

void WindowTest::everyButtonButOpenHasItsIcon() {
    const Window window = open_window();
    const QList<QPushButton*> buttons = window.app->findChildren<QPushButton*>();
    // 18 in the panel (4 of them the picture list's, 2 the character set's), 10 save
    // buttons, 2 in the crop bar
    QCOMPARE(buttons.size(), 30);
    for (const QPushButton* button : buttons)
        QVERIFY2(button->icon().isNull() == (button->text() == "Open PNG…"),
                 qPrintable(button->text()));
}

void WindowTest::missingIconsLeaveTextOnlyButtonsAndAreNotRetried() {
    // Declared before the window because the icon loader keeps a reference to it; locals are
    // destroyed in reverse order, so the map outlives the window.
    std::map<std::string, int> asked;
    // Stands in for the icon source: it counts each request by name and then fails with
    // std::out_of_range, so the window has to be built without a single icon.
    const Window window = open_window([&asked](std::string_view name) -> std::vector<std::uint8_t> {
        ++asked[std::string(name)];
        throw std::out_of_range(std::string(name));
    });
    for (const QPushButton* button : window.app->findChildren<QPushButton*>()) {
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
        QVERIFY(!button->text().isEmpty());
    }
    // Several buttons share an icon, since there are 13 names here for far more buttons. A count
    // of 1 for each therefore shows that a failed lookup is remembered; asking again for the next
    // button with the same icon would give 2 or more.
    const std::map<std::string, int> once = {
        {"bulb", 1},   {"copy", 1}, {"crop", 1},     {"down", 1}, {"folder", 1},
        {"gear", 1},   {"info", 1}, {"joystick", 1}, {"play", 1}, {"refresh", 1},
        {"remove", 1}, {"save", 1}, {"up", 1}};
    QCOMPARE(asked, once);
    // A text-only button still works.
    by_text(window.app.get(), "Convert")->click();
    // The single dialog is the "No image" warning, which proves that the click reached the convert
    // action.
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].title, QString("No image"));
}

void WindowTest::leftColumnKeepsItsWidthAndRightTakesTheRest() {
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    const QWidget* left = app.settings()->parentWidget();
    const int left_width = left->width();
    const int right_width = app.preview()->width();
    const int window_width = app.width();
    // A floor for the column's starting width; the measured width is printed if the check fails.
    QVERIFY2(left_width >= 290, qPrintable(QString::number(left_width)));
    // Even on a screen narrower than the window, nothing in the column is squeezed.
    QVERIFY(app.settings()->width() >= app.settings()->sizeHint().width());

    app.resize(window_width + 200, app.height() + 50);
    QTRY_VERIFY(app.width() > window_width);
    // The preview must take exactly what the window gained: 200 pixels more for the window, 200
    // more for the preview. The gain is computed from the actual width because the platform may
    // grant a different size from the one requested, and the check retries because layout follows
    // the resize later.
    QTRY_COMPARE(app.preview()->width(), right_width + app.width() - window_width);
    QCOMPARE(left->width(), left_width);
    // The window cannot be made narrower than the left column asks for.
    app.resize(100, app.height());
    QTRY_VERIFY(app.width() > left_width);
    // The column is as wide as at the start after both growing and shrinking, so the preview alone
    // absorbs the difference.
    QCOMPARE(left->width(), left_width);
}

void WindowTest::controlsCarryTheirDescriptions_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("type");
    for (const QString& description : COLOUR_DESCRIPTIONS)
        QTest::newRow(qPrintable(description)) << description << "QComboBox";
    QTest::newRow("Dithering") << "Dithering"
                               << "QComboBox";
    QTest::newRow("Max chars") << "Max chars"
                               << "QSpinBox";
    QTest::newRow("Status") << "Status"
                            << "QLabel";
    QTest::newRow("File") << "File"
                          << "QLabel";
    // The type is matched by QObject::inherits(), which compares the meta-object's class name, so
    // classes of this program need their full namespace here.
    QTest::newRow("Output picture") << "Output picture"
                                    << "tessel::gui::PictureCanvas";
    QTest::newRow("Character sheet") << "Character sheet"
                                     << "tessel::gui::PictureCanvas";
    QTest::newRow("Character map") << "Character map"
                                   << "QPlainTextEdit";
    QTest::newRow("D800 map") << "D800 map"
                              << "QPlainTextEdit";
}

void WindowTest::controlsCarryTheirDescriptions() {
    QFETCH(QString, description);
    QFETCH(QString, type);
    const Window window = open_window();
    const QWidget* widget = by_description(window.app.get(), description);
    // by_description() gives null for a description used twice as well as for a missing one, so
    // this check also guards that descriptions are unique in the window.
    QVERIFY2(widget != nullptr, "none, or more than one");
    QVERIFY(widget->inherits(qPrintable(type)));
}

void WindowTest::rowLabelsAreBuddiesOfTheirControls_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("control");  // description, or the text of a radio button
    // A row of radio buttons has no single control to point at; its label is the buddy of one
    // radio, "Multi Colour" here and "Purple" for the grid colour.
    QTest::newRow("Mode") << "Mode:"
                          << "Multi Colour";
    QTest::newRow("Background") << "Background:"
                                << "Background";
    // The BG1 to BG3 rows are hidden in the mode the window starts in, but the lookups find hidden
    // widgets too, so their buddies can be checked without switching to ECM.
    for (const QString name : {"BG1", "BG2", "BG3", "MC0", "MC1"})
        QTest::newRow(qPrintable(name)) << name + ":" << name;
    QTest::newRow("Max chars") << "Max chars:"
                               << "Max chars";
    QTest::newRow("Dithering") << "Dithering:"
                               << "Dithering";
    QTest::newRow("Grid colour") << "Grid colour:"
                                 << "Purple";
}

void WindowTest::rowLabelsAreBuddiesOfTheirControls() {
    QFETCH(QString, label);
    QFETCH(QString, control);
    const Window window = open_window();
    const auto* row_label = by_text<QLabel>(window.app.get(), label);
    QVERIFY(row_label != nullptr);
    QWidget* expected = by_description(window.app.get(), control);
    // Radio buttons are not found by description, so those rows fall back to the button's own
    // text.
    if (expected == nullptr) expected = by_text(window.app.get(), control);
    QVERIFY(expected != nullptr);
    QCOMPARE(row_label->buddy(), expected);
}

// With no accessible name set, Qt reports a label's text as its name. A fixed name would hide the
// text, for instance the file name or the status message that the label currently shows.
void WindowTest::labelsKeepTheirTextAsTheirName() {
    const Window window = open_window();
    for (const QLabel* label : window.app->findChildren<QLabel*>())
        QVERIFY2(label->accessibleName().isEmpty(), qPrintable(label->text()));
}

void WindowTest::assistiveTechnologyReadsNameAndDescription_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("name");
    // The spin box has no name of its own and takes the text of the label whose buddy it is, so
    // this row depends on the link that rowLabelsAreBuddiesOfTheirControls checks.
    QTest::newRow("spin box named by its row label") << "Max chars"
                                                     << "Max chars:";
    QTest::newRow("combo box named by its entry") << "Background"
                                                  << " 0: black";
    QTest::newRow("file label") << "File"
                                << "(no file selected)";
    QTest::newRow("status line") << "Status"
                                 << "";
}

void WindowTest::assistiveTechnologyReadsNameAndDescription() {
    QFETCH(QString, description);
    QFETCH(QString, name);
    const Window window = open_window();
    QWidget* widget = by_description(window.app.get(), description);
    QVERIFY(widget != nullptr);
    // Qt owns the returned interface and keeps it in its cache, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void WindowTest::actionsWithoutImageOrResultWarn_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QString no_image = "No image";
    const QString not_converted = "Not converted";
    const QString convert_first = "Please run a conversion first.";
    QTest::newRow("Convert") << "Convert" << no_image << "Please open a PNG image first.";
    QTest::newRow("Refresh") << "Refresh" << no_image
                             << "No image loaded yet. Use Open PNG… first.";
    // Only "Guess MC colours" is visible at the start. The other two can be tested all the same
    // because click() works on a hidden button, though not on a disabled one.
    for (const char* mode : {"HI", "MC", "ECM"})
        QTest::newRow(mode) << QString("Guess %1 colours").arg(mode) << no_image
                            << "Please open an image first.";
    for (const char* save : {"Export C64 executable", "Save CharPad project (.ctm)…",
                             "Save Petmate workspace (.petmate)…", "Save Output PNG…",
                             "Save Sheet PNG…", "Save Charset .asm…", "Save Charset .bin…",
                             "Save .asm…", "Save .bin…", "Save D800 .asm…", "Save D800 .bin…"})
        QTest::newRow(save) << save << not_converted << convert_first;
}

void WindowTest::actionsWithoutImageOrResultWarn() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, message);
    const Window window = open_window();
    by_text(window.app.get(), button)->click();
    // Exactly one dialog: the action has to stop after its warning and not go on to ask for a file
    // name or warn a second time.
    QCOMPARE(window.dialogs->calls.size(), 1);
    const DialogCall& call = window.dialogs->calls[0];
    QCOMPARE(call.kind, QString("warning"));
    QCOMPARE(call.title, title);
    QCOMPARE(call.text, message);
}

void WindowTest::openDialogOffersPngFirstAndCancelChangesNothing() {
    const Window window = open_window();
    const QMap<QString, QString> before = state_of(*window.app);
    // No file is set on the dialogs beforehand, and that plays the part of a user who cancels.
    by_text(window.app.get(), "Open PNG…")->click();
    QCOMPARE(window.dialogs->calls.size(), 1);
    const DialogCall& call = window.dialogs->calls[0];
    QCOMPARE(call.kind, QString("open"));
    QCOMPARE(call.title, QString("Open PNG image"));
    QCOMPARE(call.types.size(), 2);
    QCOMPARE(call.types[0].name + " " + call.types[0].pattern, QString("PNG files *.png"));
    QCOMPARE(call.types[1].name + " " + call.types[1].pattern, QString("All files *.*"));
    // Compares the complete visible state, so a cancelled dialog may leave no trace in the title,
    // the status line, the buttons or the settings.
    QCOMPARE(state_of(*window.app), before);
}

void WindowTest::c64ExecutableNeedsAResult() {
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(!app._fits_c64_screen());
    QVERIFY(!app._prg_allowed());
    // The button starts enabled and is brought into line with _prg_allowed() by this call, so the
    // check that it is disabled has to come after it.
    app._sync_export_buttons();
    QVERIFY(!app.settings()->prg_button()->isEnabled());
    QCOMPARE(app._border_size(), 0);
}

void WindowTest::outputHeaderShowsTheTogglesOfTheResultMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("header");
    // "D800" belongs to MC alone and "BG1" to "BG3" to ECM alone; "Border" and "Show grid" stay in
    // all three modes.
    QTest::newRow("MC") << "MC"
                        << "Border|MC0|MC1|D800|Show grid";
    QTest::newRow("HI") << "HI"
                        << "Border|FG|Show grid";
    QTest::newRow("ECM") << "ECM"
                         << "Border|FG|BG1|BG2|BG3|Show grid";
}

void WindowTest::outputHeaderShowsTheTogglesOfTheResultMode() {
    QFETCH(QString, mode);
    QFETCH(QString, header);
    const Window window = open_window();
    PreviewNotebook* preview = window.app->preview();
    // Whatever the previous result's mode was.
    for (ScreenMode previous : {ScreenMode::ECM, ScreenMode::MC, ScreenMode::HI})
        preview->show_result_toggles(previous);
    // parse_screen_mode() returns something that may be empty and is dereferenced unchecked, so
    // the "mode" column must hold names it knows.
    preview->show_result_toggles(*parse_screen_mode(mode.toStdString()));
    // Asks for check boxes only, so the save button in the same header stays out of the list.
    QStringList shown = visible_texts<QCheckBox>(preview->widget(0));
    QCOMPARE(shown.join('|'), header);
    // Includes the hidden toggles of the other modes: every layer toggle has to be on, whichever
    // mode is shown. "Border" and "Show grid" are settings of their own and are left out.
    for (const QCheckBox* toggle : preview->widget(0)->findChildren<QCheckBox*>())
        if (toggle->text() != "Border" && toggle->text() != "Show grid")
            QVERIFY2(toggle->isChecked(), qPrintable(toggle->text()));
}

void WindowTest::showGridIsOneSettingForBothTabs() {
    const Window window = open_window();
    PreviewNotebook* preview = window.app->preview();
    const QSignalSpy toggled(preview, &PreviewNotebook::show_grid_toggled);
    const auto grid_box = [preview](int tab) {
        return by_text<QCheckBox>(preview->widget(tab), "Show grid");
    };
    // The first click goes to tab 0 and switches the grid on, the second to tab 1 and switches it
    // off, so the setting is shown to travel in both directions.
    grid_box(0)->click();
    QVERIFY(grid_box(0)->isChecked() && grid_box(1)->isChecked() && preview->show_grid());
    grid_box(1)->click();
    QVERIFY(!grid_box(0)->isChecked() && !grid_box(1)->isChecked() && !preview->show_grid());
    // Two clicks, two signals. Updating the other tab's box to match must not announce the change
    // again, which would make the count 4.
    QCOMPARE(toggled.count(), 2);
}

void WindowTest::buttonFacesFollowTheTheme_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("face");
    QTest::newRow("Convert") << "Convert" << true << "#7b5ea7";
    // A disabled "Convert" takes the same face as an enabled ordinary button such as "About",
    // while the disabled C64 button has a darker one of its own.
    QTest::newRow("Convert disabled") << "Convert" << false << "#2d2b55";
    QTest::newRow("About") << "About" << true << "#2d2b55";
    QTest::newRow("C64 executable") << "Export C64 executable" << true << "#2d2b55";
    QTest::newRow("C64 executable disabled") << "Export C64 executable" << false << "#2a2a3a";
}

void WindowTest::buttonFacesFollowTheTheme() {
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    QFETCH(QString, face);
    const Window window = open_window();
    QVERIFY(QTest::qWaitForWindowExposed(window.app.get()));
    QAbstractButton* widget = by_text(window.app.get(), button);
    // Sets the state directly, whatever the application would choose, so both looks can be painted
    // without a picture or a result.
    widget->setEnabled(enabled);
    // Just inside the 1-pixel border, beside the centred icon and text.
    QCOMPARE(painted(widget, QPoint(3, widget->height() / 2)).name(), face);
}

}  // namespace tessel::gui::test

// Supplies main() with a QApplication and runs the class's slots. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tessel::gui::test::WindowTest)
#include "test_window.moc"
