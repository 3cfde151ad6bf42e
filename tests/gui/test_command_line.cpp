// SPDX-License-Identifier: MIT

// "Copy command line": the tesselrun command on the clipboard, run by a POSIX shell with the
// real tesselrun in a folder of its own, writes files byte-identical to the window's own
// saves of the same result, over settings, crops, preferences, palette files and paths a
// shell would split or misread.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QProcess>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "command_runs.h"
#include "gui/command_line.h"
#include "gui/crop_bar.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "result_window.h"

namespace tessel::gui::test {

namespace {

QComboBox* combo(QWidget* root, const QString& description) {
    return by_description<QComboBox>(root, description);
}

// The preferences chosen in their dialog: check and radio buttons by text, the border colour
// (-1: same as background) and the source syntax by their entries, and a palette file (its
// path; empty: the palette stays) through "Load palette file…".
struct Choices {
    QStringList ticked;
    int border = -1;
    int syntax = 0;  // in SOURCE_SYNTAXES
    QString palette = {};
};

void choose_preferences(const Window& window, const Choices& choices) {
    App& app = *window.app;
    app._show_prefs();
    QWidget* dialog = app.open_dialog();
    for (const QString& text : choices.ticked)
        by_text(dialog, text)->click();
    combo(dialog, "Border colour")->setCurrentIndex(choices.border + 1);
    combo(dialog, "Source syntax")->setCurrentIndex(choices.syntax);
    if (!choices.palette.isEmpty()) {
        window.dialogs->file = choices.palette;
        QComboBox* palette = combo(dialog, "Palette");
        palette->setCurrentIndex(palette->count() - 1);
        QCOMPARE(palette->currentText(), QFileInfo(choices.palette).fileName());
    }
    by_text(dialog, "Close")->click();
}

// Pepto's colours in reverse order, as a palette file in one of its forms: every pixel takes
// other indices than in pepto, so a command that reads the wrong palette writes other bytes.
QByteArray reversed_pepto(bool vice) {
    Palette::Colours colours = Palette().colours();
    std::reverse(colours.begin(), colours.end());
    const Palette reversed(colours, "reversed");
    QByteArray text;
    for (int k = 0; k < c64::COLOURS; ++k) {
        const QByteArray hex = QByteArray::fromStdString(reversed.hex(k));  // "#RRGGBB"
        text += (vice ? hex.mid(1, 2) + ' ' + hex.mid(3, 2) + ' ' + hex.mid(5, 2) : hex) + '\n';
    }
    return text;
}

// The palette files of the cases, in folders other than the picture's and the command's.
constexpr const char* PALETTE_FILE = "palettes/mine.vpl";
// Called like a named palette: the command must still read the file.
constexpr const char* PALETTE_NAMED_LIKE_PEPTO = "more palettes/pepto";

// The picture loaded, the settings made, converted, the crop put in force and the
// preferences chosen.
void show_result(const Window& window, const QString& picture,
                 const std::function<void(App&)>& settings, const std::optional<CropRect>& crop,
                 const Choices& preferences) {
    App& app = *window.app;
    load(app, picture);
    settings(app);
    app._convert();
    QVERIFY(conversion_ended(app) && app.shows_result());
    if (crop) {
        app.preview()->crop_bar()->set_bounds(*crop);
        app._on_crop_change();
    }
    choose_preferences(window, preferences);
}

struct Case {
    const char* name;
    QSize picture;
    std::function<void(App&)> settings;  // made before converting
    std::optional<CropRect> crop;
    Choices preferences;             // chosen after converting: what the saves read
    Choices conversion_preferences;  // chosen before converting
    bool saved_elsewhere = false;    // a file was saved to another folder first
    // The command after "tesselrun -i {picture}", "{palette}" standing for the palette
    // file's quoted path; empty: not checked word for word.
    QString options;
};

const Case CASES[] = {
    {"defaults", {64, 48}, [](App&) {}, std::nullopt, {}, {}, false, "-g false -mc0 1 -mc1 2 -c64"},
    {"HI, colour, budget, dithering, optimise",
     {64, 48},
     [](App& app) {
         by_text(app.settings(), "Hi Res")->click();
         combo(app.settings(), "Background")->setCurrentIndex(6);
         by_description<QSpinBox>(app.settings(), "Max chars")->setValue(40);
         combo(app.settings(), "Dithering")->setCurrentIndex(1);
         by_text(app.settings(), "Optimise character set (slower)")->click();
     },
     std::nullopt,
     {},
     {},
     false,
     "-s HI -g false -bg 6 -nchars 40 -d floyd -optimise -c64"},
    {"ECM backgrounds, crop, border",
     {64, 48},
     [](App& app) {
         by_text(app.settings(), "ECM")->click();
         for (const auto& [description, colour] :
              {std::pair{"Background", 6}, {"BG1", 2}, {"BG2", 5}, {"BG3", 7}})
             combo(app.settings(), description)->setCurrentIndex(colour);
     },
     CropRect{1, 5, 1, 4},
     {{}, 3, 0},
     {},
     false,
     "-s ECM -g false -bg 6 -bg1 2 -bg2 5 -bg3 7 -crop 1,5,1,4 -c64 -c64-border 3"},
    // Optimise ticked has no effect with 1:1, and the command leaves it out.
    {"1:1, packed D800, ACME source",
     {64, 48},
     [](App& app) {
         by_text(app.settings(), "Optimise character set (slower)")->click();
         by_text(app.settings(), "1:1 conversion (no char reuse)")->click();
         combo(app.settings(), "MC0")->setCurrentIndex(9);
     },
     CropRect{0, 3, 2, 5},
     {{"Compress D800 map", "Inline char map export"}, -1, 1},
     {},
     false,
     "-g false -mc0 9 -mc1 2 -1to1 -crop 0,3,2,5 -compress -f t -asm acme -c64"},
    {"fitted to the screen",
     {96, 40},
     [](App& app) { by_text(app.settings(), "Fit to 320×200")->click(); },
     std::nullopt,
     {},
     {},
     false,
     "-g false -mc0 1 -mc1 2 -fit fit -c64"},
    {"unrestricted over 256 characters, C header, saved elsewhere",
     {192, 96},
     [](App& app) { by_text(app.settings(), "unrestricted")->click(); },
     CropRect{2, 20, 0, 11},
     {{}, -1, 4},
     {},
     true,
     {}},
    {"a palette file in another folder, PAL pixels, nearest scaling",
     {96, 40},
     [](App& app) { by_text(app.settings(), "Fit to 320×200")->click(); },
     std::nullopt,
     {},
     {{"PAL", "Nearest"}, -1, 0, PALETTE_FILE},
     false,
     "-g false -mc0 1 -mc1 2 -fit fit -aspect pal -filter nearest -palette {palette} -c64"},
    {"a palette file called like a named palette, saved elsewhere",
     {64, 48},
     [](App& app) { by_text(app.settings(), "Hi Res")->click(); },
     CropRect{1, 6, 0, 4},
     {{}, 5, 2},
     {{}, -1, 0, PALETTE_NAMED_LIKE_PEPTO},
     true,
     {}},
};

// What the window saves for the command's files: the target and the file's name end.
struct Export {
    SaveTarget target;
    QString name_end;
};

QList<Export> exports_of(bool source, const QString& extension, bool prg) {
    QList<Export> exports;
    if (source)
        exports = {{SaveTarget::CharsetAsm, "_charset" + extension},
                   {SaveTarget::MapAsm, "_charmap" + extension},
                   {SaveTarget::D800Asm, "_d800" + extension}};
    else
        exports = {{SaveTarget::CharsetBin, "_charset.bin"},
                   {SaveTarget::MapBin, "_charmap.bin"},
                   {SaveTarget::D800Bin, "_d800.bin"}};
    if (prg) exports << Export{SaveTarget::Prg, ".prg"};
    return exports;
}

// A save of an editor's project: the command names its format and writes the same files.
struct ProjectCase {
    const char* name;
    QSize picture;
    std::function<void(App&)> settings;  // made before converting
    std::optional<CropRect> crop;
    int border = -1;  // the preview's and the exports' border; -1: same as background
    SaveTarget target;
    QStringList name_ends;  // of the files the save writes, the one chosen first
    QString options;        // the end of the command, from the crop on
};

const ProjectCase PROJECT_CASES[] = {
    {"CharPad, MC",
     {64, 48},
     [](App&) {},
     std::nullopt,
     3,
     SaveTarget::CharPadProject,
     {".ctm"},
     "-f ctm -c64 -c64-border 3"},
    {"CharPad, ECM cropped",
     {64, 48},
     [](App& app) {
         by_text(app.settings(), "ECM")->click();
         combo(app.settings(), "BG1")->setCurrentIndex(5);
     },
     CropRect{1, 6, 0, 3},
     -1,
     SaveTarget::CharPadProject,
     {".ctm"},
     "-crop 1,6,0,3 -f ctm -c64"},
    {"CharPad, over 256 characters",
     {192, 96},
     [](App& app) {
         by_text(app.settings(), "Hi Res")->click();
         by_text(app.settings(), "unrestricted")->click();
     },
     std::nullopt,
     -1,
     SaveTarget::CharPadProject,
     {".ctm"},
     "-f ctm"},
    {"Petmate, cropped, a border of its own",
     {64, 48},
     [](App& app) {
         by_text(app.settings(), "Hi Res")->click();
         combo(app.settings(), "Background")->setCurrentIndex(6);
     },
     CropRect{2, 7, 1, 4},
     3,
     SaveTarget::PetmateWorkspace,
     {".petmate", "_charset.64c"},
     "-crop 2,7,1,4 -f petmate -c64 -c64-border 3"},
};

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void theCommandWritesTheWindowsFiles_data();
    void theCommandWritesTheWindowsFiles();
    void withoutAResultNothingIsCopied();
    void editorProjectsAreWhatTheCommandWrites_data();
    void editorProjectsAreWhatTheCommandWrites();
};

void CommandLineTest::theCommandWritesTheWindowsFiles_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(std::size(CASES)); ++i)
        QTest::addRow("%s", CASES[i].name) << i;
}

void CommandLineTest::theCommandWritesTheWindowsFiles() {
    QFETCH(int, index);
    const Case& c = CASES[index];
    const Pictures pictures;
    // A folder and a name with a blank, quotes, a dollar and letters beyond ASCII.
    const QString picture =
        pictures.write("my pictures/it's \"ä\" $HOME.png", distinct_blocks(c.picture));
    const QString stem = QFileInfo(picture).completeBaseName();
    const QString saves = QFileInfo(pictures.path("window saves/x")).absolutePath();
    QVERIFY(QDir().mkpath(saves));
    // The command runs in a folder that holds none of its files.
    const QString elsewhere = pictures.path("somewhere else");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString palette = c.conversion_preferences.palette;
    if (!palette.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(pictures.path(palette)).absolutePath()));
        pictures.write_bytes(palette, reversed_pepto(palette.endsWith(".vpl")));
    }
    const Window window = open_window();
    App& app = *window.app;
    load(app, picture);
    c.settings(app);
    Choices conversion_preferences = c.conversion_preferences;
    if (!palette.isEmpty()) conversion_preferences.palette = pictures.path(palette);
    choose_preferences(window, conversion_preferences);
    app._convert();
    QVERIFY(conversion_ended(app) && app.shows_result());
    if (c.crop) {
        app.preview()->crop_bar()->set_bounds(*c.crop);
        app._on_crop_change();
    }
    choose_preferences(window, c.preferences);
    if (c.saved_elsewhere) {
        window.dialogs->file = saves + "/first.png";
        app._on_save(SaveTarget::OutputPng);
    }

    QApplication::clipboard()->clear();
    by_text(app.settings(), "Copy command line")->click();
    const QString command = QApplication::clipboard()->text();
    QCOMPARE(app.settings()->status(), "📋  Copied: " + command);
    const QString start =
        "tesselrun -i " + QString::fromStdString(shell_quoted(to_path(picture).string()));
    QVERIFY2(command.startsWith(start + " "), qPrintable(command));
    QString options = c.options;
    if (!palette.isEmpty()) {
        const QString quoted =
            QString::fromStdString(shell_quoted(to_path(pictures.path(palette)).string()));
        QVERIFY2(command.contains(" -palette " + quoted + " "), qPrintable(command));
        options.replace("{palette}", quoted);
    }
    if (!options.isEmpty()) QCOMPARE(command, start + " " + options);

    const bool source = c.preferences.syntax != 0;
    const QString extension = c.preferences.syntax == 4 ? ".h" : ".asm";
    const QList<Export> exports = exports_of(source, extension, app._prg_allowed());
    for (const Export& e : exports) {
        window.dialogs->file = saves + "/window" + e.name_end;
        app._on_save(e.target);
    }
    QCOMPARE(window.dialogs->calls.size(),
             exports.size() + (c.saved_elsewhere ? 1 : 0) + (palette.isEmpty() ? 0 : 1));
    QVERIFY(std::none_of(window.dialogs->calls.begin(), window.dialogs->calls.end(),
                         [](const DialogCall& call) { return call.kind == "error"; }));

    const QString ran = run_in_shell(command, elsewhere);
    QVERIFY2(ran.isEmpty(), qPrintable(ran));
    const QString written = c.saved_elsewhere ? saves : QFileInfo(picture).absolutePath();
    for (const Export& e : exports)
        QCOMPARE(bytes_of(written + "/" + stem + e.name_end),
                 bytes_of(saves + "/window" + e.name_end));
}

void CommandLineTest::withoutAResultNothingIsCopied() {
    const Window window = open_window();
    App& app = *window.app;
    QApplication::clipboard()->setText("before");
    app._copy_command_line();
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].title, QString("Not converted"));
}

void CommandLineTest::editorProjectsAreWhatTheCommandWrites_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < static_cast<int>(std::size(PROJECT_CASES)); ++i)
        QTest::addRow("%s", PROJECT_CASES[i].name) << i;
}

void CommandLineTest::editorProjectsAreWhatTheCommandWrites() {
    QFETCH(int, index);
    const ProjectCase& c = PROJECT_CASES[index];
    const Pictures pictures;
    // The Petmate screen is named after the picture, quotes and letters beyond ASCII too.
    const QString picture = pictures.write("in/it's \"ä\".png", distinct_blocks(c.picture));
    const QString stem = QFileInfo(picture).completeBaseName();
    const QString saves = QFileInfo(pictures.path("saves/x")).absolutePath();
    QVERIFY(QDir().mkpath(saves));
    const Window window = open_window();
    App& app = *window.app;
    show_result(window, picture, c.settings, c.crop, {{}, c.border, 0});
    if (QTest::currentTestFailed()) return;

    window.dialogs->file = saves + "/" + stem + c.name_ends.front();
    app._on_save(c.target);
    QMap<QString, QByteArray> saved;
    for (const QString& end : c.name_ends) {
        saved[end] = bytes_of(saves + "/" + stem + end);
        QVERIFY(QFile::remove(saves + "/" + stem + end));
    }
    by_text(app.settings(), "Copy command line")->click();
    const QString command = QApplication::clipboard()->text();
    QVERIFY2(command.endsWith(" " + c.options + " -o " +
                              QString::fromStdString(shell_quoted(
                                  to_path(saves + "/" + QFileInfo(picture).fileName()).string()))),
             qPrintable(command));

    const QString ran = run_in_shell(command, pictures.path(""));
    QVERIFY2(ran.isEmpty(), qPrintable(ran));
    for (const QString& end : c.name_ends)
        QCOMPARE(bytes_of(saves + "/" + stem + end), saved[end]);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::CommandLineTest)
#include "test_command_line.moc"
