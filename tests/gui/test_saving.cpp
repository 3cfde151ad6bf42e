// SPDX-License-Identifier: MIT

// The save actions: each writes exactly the engine's export of the result on screen, with
// the preferences in force, to the file chosen in its dialog, and says so on the status line;
// a file that cannot be written is reported and leaves what was there.

#include <sys/resource.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <csignal>
#include <filesystem>
#include <functional>

#include "gui/crop_bar.h"
#include "gui/preferences_dialog.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "tessel/c64.h"
#include "tessel/editor_exports.h"
#include "tessel/map_bytes.h"

namespace tessel::gui::test {

namespace {

namespace fs = std::filesystem;

// Every block a pattern of its own (see distinct_blocks), drawn in a foreground of its own,
// so the character map and the D800 map differ from block to block.
QImage coloured_blocks(QSize size) {
    // The shapes come first and serve as a mask: their white pixels are recoloured block by block
    // below, and the other pixels turn black.
    const QImage shapes = distinct_blocks(size);
    return painted_picture(size, [&](int x, int y) {
        // The number of blocks per row is rounded up, so a partial block at the right edge counts
        // too. With a width of 48 it is (48 + 7) / 8 = 6, and pixel (20, 9) lies in block 1 * 6 +
        // 2 = 8.
        const int block = (y / 8) * ((size.width() + 7) / 8) + x / 8;
        // Foregrounds run from 1 to 15 and then start over: block 8 gets colour 9, block 15 gets
        // colour 1 again. Adding 1 keeps 0, the black of the background, out of the range, so no
        // shape can vanish.
        return shapes.pixelColor(x, y) == c64(WHITE) ? 1 + block % 15 : BLACK;
    });
}

// Converts the picture in Hi Res on black with this budget and waits for the result.
void convert_hi(App& app, const QString& file, int max_chars = 256) {
    // Loading, choosing the settings and converting go through the same widgets a user would
    // touch. Callers that need border, crop or preferences set them after this call, once there is
    // a result.
    load(app, file);
    by_text(app.settings(), "Hi Res")->click();
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(BLACK);
    by_description<QSpinBox>(app.settings(), "Max chars")->setValue(max_chars);
    app._convert();
    // QVERIFY returns from the function it stands in, here only this helper. A failure is recorded
    // for the running test, but the caller goes on with its next line.
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());
}

const char* syntax_name(SourceSyntax syntax) {
    // The bare pointer carries no length, so the name has to end in a null character and stay
    // alive after this call.
    return source_syntax_info(syntax).name.data();
}

// Sets the preferences in the Preferences dialog, as a user would, and closes it.
void set_preferences(App& app, const Preferences& preferences) {
    // The dialog is fetched from the app after opening, and its boxes are looked up by text or
    // description, so renaming a label in the dialog breaks this helper.
    app._show_prefs();
    FramedDialog* dialog = app.open_dialog();
    QVERIFY(dialog != nullptr);
    by_text<QCheckBox>(dialog, "Compress D800 map")->setChecked(preferences.compress_d800);
    by_text<QCheckBox>(dialog, "Inline char map export")->setChecked(preferences.inline_sheet);
    // The box has one entry ahead of the palette colours, for a border like the background. Adding
    // 1 maps -1 to that entry 0 and GREEN, palette index 5, to entry 6.
    by_description<QComboBox>(dialog, "Border colour")
        ->setCurrentIndex(preferences.border_colour + 1);
    // Picking by text relies on the box listing the very names that source_syntax_info gives.
    by_description<QComboBox>(dialog, "Source syntax")
        ->setCurrentText(syntax_name(preferences.source_syntax));
    by_text(dialog, "Close")->click();
    // QTRY_VERIFY keeps events running until the dialog is gone or its time is up, so the clicks
    // that follow do not meet an open dialog.
    QTRY_VERIFY(app.open_dialog() == nullptr);
}

// The path the last save dialog proposed.
QString last_proposal(const ScriptedDialogs& dialogs) {
    // The search runs from the newest call backwards and skips other kinds, because a failed save
    // records an "error" call after its "save" call.
    for (auto call = dialogs.calls.crbegin(); call != dialogs.calls.crend(); ++call)
        if (call->kind == "save") return call->proposed;
    // With no save dialog so far, the result is an empty string.
    return {};
}

// A file that cannot be opened gives a marker text rather than no bytes, so a comparison can tell
// a missing file from an empty one.
QByteArray contents(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(unreadable)");
}

// Flattens the file types of a dialog into one string that a table row can hold, such as "PNG
// image *.png" or "Assembly file *.asm|All files *.*". Order counts in the comparison.
QString type_list(const QList<FileType>& types) {
    QStringList entries;
    for (const FileType& type : types)
        entries << type.name + " " + type.pattern;
    return entries.join('|');
}

// Writes the engine's export that a save action should have written.
using Export = std::function<void(const Converter&, const fs::path&)>;

// One save action: what to set up, what its dialog must offer, and the direct engine call that
// produces the reference file. Rows are filled by position, so a field added in the middle shifts
// the meaning of every value after it.
struct SaveCase {
    const char* row;
    // The button's full text, by which the test finds it; the ellipsis is the single character,
    // not three dots.
    const char* button;
    // Set through the Preferences dialog after the conversion, so a row also checks that a save
    // reads them at the time of saving.
    Preferences preferences;
    bool border = false;     // the output tab's "Border" toggle
    int background = BLACK;  // chosen after the conversion
    const char* title;
    const char* suffix;
    const char* types;
    const char* name_end;  // after the picture's name
    Export expected;
};

// {compress D800, inline sheet, border colour, source syntax}
const Preferences DEFAULTS{};
// The border colour -1 means no colour of its own: the border follows the Background.
const Preferences PACKED{true, false, -1, SourceSyntax::KickAssembler};
const Preferences INLINE{false, true, -1, SourceSyntax::KickAssembler};
// Used with the border toggle on and off: a chosen border colour alone must not put a border in
// the picture.
const Preferences BORDER_GREEN{false, false, GREEN, SourceSyntax::KickAssembler};
const Preferences PACKED_GREEN{true, false, GREEN, SourceSyntax::KickAssembler};
// The syntax varies while the other preferences stay put, apart from packing where a row asks for
// it.
Preferences in_syntax(SourceSyntax syntax, bool packed = false) {
    return {packed, false, -1, syntax};
}

// Expected results of type_list, in the order the dialog offers them. The PNG dialog has no "All
// files" entry, unlike the others.
const char* const PNG_TYPES = "PNG image *.png";
const char* const ASM_TYPES = "Assembly file *.asm|All files *.*";
const char* const BIN_TYPES = "Binary file *.bin|All files *.*";
const char* const CTM_TYPES = "CharPad project *.ctm|All files *.*";
const ExportOptions WHOLE{};

// The references call the engine with literal arguments, never with the row's preferences. A
// preference that must not matter is therefore set in the row but absent from the call: "charset
// binary" runs with PACKED, yet its reference passes no options.
const SaveCase SAVE_CASES[] = {
    {"output", "Save Output PNG…", DEFAULTS, false, BLACK, "Save PNG", "png", PNG_TYPES,
     "_output.png", [](const Converter& c, const fs::path& p) { c.save_output_png(p); }},
    {"output with border", "Save Output PNG…", BORDER_GREEN, true, BLACK, "Save PNG", "png",
     PNG_TYPES, "_output.png",
     [](const Converter& c, const fs::path& p) { c.save_output_png(p, std::nullopt, GREEN); }},
    // "Same as background" is the Background chosen now, not the one converted with.
    {"output with border as background", "Save Output PNG…", DEFAULTS, true, BLUE, "Save PNG",
     "png", PNG_TYPES, "_output.png",
     [](const Converter& c, const fs::path& p) { c.save_output_png(p, std::nullopt, BLUE); }},
    {"output without border", "Save Output PNG…", BORDER_GREEN, false, BLACK, "Save PNG", "png",
     PNG_TYPES, "_output.png", [](const Converter& c, const fs::path& p) { c.save_output_png(p); }},
    {"sheet", "Save Sheet PNG…", DEFAULTS, false, BLACK, "Save PNG", "png", PNG_TYPES, "_sheet.png",
     [](const Converter& c, const fs::path& p) { c.save_sheet_png(p, false); }},
    {"sheet inline", "Save Sheet PNG…", INLINE, false, BLACK, "Save PNG", "png", PNG_TYPES,
     "_sheet.png", [](const Converter& c, const fs::path& p) { c.save_sheet_png(p, true); }},
    {"charset source", "Save Charset .asm…", DEFAULTS, false, BLACK, "Save Charset Data (.asm)",
     "asm", ASM_TYPES, "_charset.asm",
     [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Source); }},
    {"charset source for ACME", "Save Charset .asm…", in_syntax(SourceSyntax::Acme), false, BLACK,
     "Save Charset Data (.a)", "a", "Assembly file *.a|All files *.*", "_charset.a",
     [](const Converter& c, const fs::path& p) {
         // The syntax decides more than the contents: for ACME the title, suffix, file type and
         // proposed name all change from .asm to .a.
         c.save_charset(p, ExportFormat::Source,
                        {.crop = std::nullopt, .syntax = SourceSyntax::Acme});
     }},
    {"charset binary", "Save Charset .bin…", PACKED, false, BLACK, "Save Binary", "bin", BIN_TYPES,
     "_charset.bin",
     [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Binary); }},
    {"map source", "Save .asm…", DEFAULTS, false, BLACK, "Save Character Map (.asm)", "asm",
     ASM_TYPES, "_charmap.asm",
     [](const Converter& c, const fs::path& p) { c.save_char_map(p, ExportFormat::Source); }},
    {"map source in C", "Save .asm…", in_syntax(SourceSyntax::C), false, BLACK,
     "Save Character Map (.h)", "h", "C header file *.h|All files *.*", "_charmap.h",
     [](const Converter& c, const fs::path& p) {
         // For C the source export is a header, so the dialog offers .h and the reference is
         // written in the C syntax.
         c.save_char_map(p, ExportFormat::Source,
                         {.crop = std::nullopt, .syntax = SourceSyntax::C});
     }},
    {"map binary", "Save .bin…", DEFAULTS, false, BLACK, "Save Character Map (.bin)", "bin",
     BIN_TYPES, "_charmap.bin",
     [](const Converter& c, const fs::path& p) { c.save_char_map(p, ExportFormat::Binary); }},
    {"D800 source", "Save D800 .asm…", DEFAULTS, false, BLACK, "Save D800 Map (.asm)", "asm",
     ASM_TYPES, "_d800.asm",
     [](const Converter& c, const fs::path& p) { c.save_d800_map(p, ExportFormat::Source); }},
    {"D800 source packed for ca65", "Save D800 .asm…", in_syntax(SourceSyntax::Ca65, true), false,
     BLACK, "Save D800 Map (.s)", "s", "Assembly file *.s|All files *.*", "_d800.s",
     [](const Converter& c, const fs::path& p) {
         // Two preferences meet in one save here, packing and syntax; losing either would change
         // the file.
         c.save_d800_map(
             p, ExportFormat::Source,
             {.crop = std::nullopt, .compress_d800 = true, .syntax = SourceSyntax::Ca65});
     }},
    {"D800 source for 64tass", "Save D800 .asm…", in_syntax(SourceSyntax::Tass64), false, BLACK,
     "Save D800 Map (.s)", "s", "Assembly file *.s|All files *.*", "_d800.s",
     [](const Converter& c, const fs::path& p) {
         // The dialog looks the same as for ca65, with the suffix .s in both, so the comparison of
         // contents has to tell the two syntaxes apart.
         c.save_d800_map(p, ExportFormat::Source,
                         {.crop = std::nullopt, .syntax = SourceSyntax::Tass64});
     }},
    {"D800 binary", "Save D800 .bin…", DEFAULTS, false, BLACK, "Save D800 Map (.bin)", "bin",
     BIN_TYPES, "_d800.bin",
     [](const Converter& c, const fs::path& p) { c.save_d800_map(p, ExportFormat::Binary); }},
    {"D800 binary packed", "Save D800 .bin…", PACKED, false, BLACK, "Save D800 Map (.bin)", "bin",
     BIN_TYPES, "_d800.bin",
     [](const Converter& c, const fs::path& p) {
         c.save_d800_map(p, ExportFormat::Binary, {.crop = std::nullopt, .compress_d800 = true});
     }},
    // The C64 program never packs its colour RAM.
    {"C64 program", "Export C64 executable", PACKED_GREEN, false, BLACK, "Save C64 .prg", "prg",
     "C64 PRG file *.prg|All files *.*", ".prg",
     [](const Converter& c, const fs::path& p) { c.save_prg(p, GREEN); }},
    {"C64 program with border as background", "Export C64 executable", DEFAULTS, true, BLUE,
     "Save C64 .prg", "prg", "C64 PRG file *.prg|All files *.*", ".prg",
     [](const Converter& c, const fs::path& p) { c.save_prg(p, BLUE); }},
    // CharPad's classic layout; the D800 packing is not CharPad's business.
    {"CharPad project", "Save CharPad project (.ctm)…", PACKED, false, BLACK,
     "Save CharPad project", "ctm", CTM_TYPES, ".ctm",
     [](const Converter& c, const fs::path& p) {
         // The project is built from the result first and then written; std::nullopt takes all of
         // its blocks.
         save_charpad_project(p, charpad_project_of(c.result(), std::nullopt), CtmVersion::V5);
     }},
};

// Columns 1 to 3, rows 0 and 1 of the 6 x 3 blocks of the table's picture.
constexpr CropRect CROP{1, 3, 0, 1};

// The same saves with a crop applied: the character set stays whole, the rest follows it.
const SaveCase CROPPED_CASES[] = {
    {"output with border", "Save Output PNG…", BORDER_GREEN, true, BLACK, "Save PNG", "png",
     PNG_TYPES, "_output.png",
     [](const Converter& c, const fs::path& p) { c.save_output_png(p, CROP, GREEN); }},
    {"sheet", "Save Sheet PNG…", INLINE, false, BLACK, "Save PNG", "png", PNG_TYPES, "_sheet.png",
     [](const Converter& c, const fs::path& p) { c.save_sheet_png(p, true, CROP); }},
    {"charset source", "Save Charset .asm…", DEFAULTS, false, BLACK, "Save Charset Data (.asm)",
     "asm", ASM_TYPES, "_charset.asm",
     [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Source); }},
    {"charset binary", "Save Charset .bin…", DEFAULTS, false, BLACK, "Save Binary", "bin",
     BIN_TYPES, "_charset.bin",
     [](const Converter& c, const fs::path& p) { c.save_charset(p, ExportFormat::Binary); }},
    {"map source", "Save .asm…", DEFAULTS, false, BLACK, "Save Character Map (.asm)", "asm",
     ASM_TYPES, "_charmap.asm",
     [](const Converter& c, const fs::path& p) {
         // The crop keeps 3 columns by 2 rows, so 6 of the picture's 18 blocks reach the map.
         c.save_char_map(p, ExportFormat::Source, {.crop = CROP});
     }},
    {"map binary", "Save .bin…", DEFAULTS, false, BLACK, "Save Character Map (.bin)", "bin",
     BIN_TYPES, "_charmap.bin",
     [](const Converter& c, const fs::path& p) {
         // One byte per block at this character count: 6 bytes instead of the 18 of the whole
         // picture.
         c.save_char_map(p, ExportFormat::Binary, {.crop = CROP});
     }},
    {"D800 source packed for ACME", "Save D800 .asm…", in_syntax(SourceSyntax::Acme, true), false,
     BLACK, "Save D800 Map (.a)", "a", "Assembly file *.a|All files *.*", "_d800.a",
     [](const Converter& c, const fs::path& p) {
         // Crop, packing and syntax all apply to one file, the fullest combination of options in
         // the tables.
         c.save_d800_map(p, ExportFormat::Source,
                         {.crop = CROP, .compress_d800 = true, .syntax = SourceSyntax::Acme});
     }},
    {"D800 binary packed", "Save D800 .bin…", PACKED, false, BLACK, "Save D800 Map (.bin)", "bin",
     BIN_TYPES, "_d800.bin",
     [](const Converter& c, const fs::path& p) {
         // Packing works on the cropped map: 6 blocks, two colours to a byte, give 3 bytes.
         c.save_d800_map(p, ExportFormat::Binary, {.crop = CROP, .compress_d800 = true});
     }},
    {"C64 program", "Export C64 executable", PACKED_GREEN, false, BLACK, "Save C64 .prg", "prg",
     "C64 PRG file *.prg|All files *.*", ".prg",
     [](const Converter& c, const fs::path& p) { c.save_prg(p, GREEN, CROP); }},
    {"CharPad project", "Save CharPad project (.ctm)…", DEFAULTS, false, BLACK,
     "Save CharPad project", "ctm", CTM_TYPES, ".ctm",
     [](const Converter& c, const fs::path& p) {
         save_charpad_project(p, charpad_project_of(c.result(), CROP), CtmVersion::V5);
     }},
};

// The bounds set in the crop bar's boxes, then "Apply crop".
void apply_crop(App& app, const CropRect& crop) {
    // Needs a converted picture large enough for these bounds. They are inclusive and count
    // blocks: columns 1 to 3 are three columns.
    app.preview()->crop_bar()->set_bounds(crop);
    // The change handler is called directly, so the app has taken in the new bounds before the
    // button is clicked.
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    // Checks that the crop is in force; otherwise a later mismatch between files would not show
    // that the crop was the cause.
    QVERIFY(app._crop_rule() == crop);
}

// The output tab's "Border" toggle, enabled once a result fits the screen.
void set_border(App& app, bool on) {
    QCheckBox* border = app.preview()->border_toggle();
    // setChecked also works on a disabled box, which a user could not switch, so the toggle must
    // be enabled first. That makes a finished conversion a precondition.
    QVERIFY(border->isEnabled());
    border->setChecked(on);
}

// Makes every file written from now on fail past `bytes` bytes, as a full disk does, until
// it is destroyed.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Going past the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write call returns an error that the program can handle and report.
        std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of the end of the process
        // The old limit has to be read before it is lowered, as the destructor puts it back from
        // here.
        getrlimit(RLIMIT_FSIZE, &_before);
        rlimit limit = _before;
        // Only the soft limit goes down. The hard limit stays as it was, since a process without
        // privileges could not raise it again afterwards.
        limit.rlim_cur = bytes;
        // The limit holds for the whole process and not just for the save under test, so the
        // object should live no longer than the save.
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit at the end of the scope, also when a failed check returns early.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &_before); }
    // A copy would restore the limit when it is destroyed, while the first object is still meant
    // to hold it down.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    // Both limits as they were before this object, soft and hard.
    rlimit _before{};
};

// The button texts of all save actions, for the checks that apply to each alike. They work only on
// a Hi Res result of at most 256 characters, since the program and Petmate buttons are disabled
// beyond that.
const char* const ALL_SAVES[] = {"Save Output PNG…",
                                 "Save Sheet PNG…",
                                 "Save Charset .asm…",
                                 "Save Charset .bin…",
                                 "Save .asm…",
                                 "Save .bin…",
                                 "Save D800 .asm…",
                                 "Save D800 .bin…",
                                 "Export C64 executable",
                                 "Save CharPad project (.ctm)…",
                                 "Save Petmate workspace (.petmate)…"};

}  // namespace

// Each test opens its own window and its own set of pictures, so no result, preference or last
// folder carries over to the next test or row. Qt Test runs a slot ending in _data first and then
// calls the slot of the same name once per row.
class SavingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void eachSaveWritesTheEnginesExport_data();
    void eachSaveWritesTheEnginesExport();
    void aNameWithoutExtensionGetsTheDefaultOne();
    void cancelledDialogWritesNothing();
    void proposedNameIsInTheFolderLastSavedTo();
    void failedSaveIsReportedAndKeepsTheOldFile_data();
    void failedSaveIsReportedAndKeepsTheOldFile();
    void mapOfMoreThan256CharactersTakesTwoBytesAndSaysSo();
    void fullScreenResultWithBorderPackingAndCrop();
    void fullCharacterSetWithoutABlankCannotBeAProgram();
    void petmateTakesHiresResultsOfAtMost256Characters();
};

// Only an index and the choice of table travel through the columns; the test looks the case up
// again, so the case type itself never has to pass through Qt's meta-types.
void SavingTest::eachSaveWritesTheEnginesExport_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("cropped");
    // The loop counts in int because the column is declared as int, and Qt Test insists that a
    // streamed value has exactly the column's type.
    for (int i = 0; i < static_cast<int>(std::size(SAVE_CASES)); ++i)
        QTest::newRow(SAVE_CASES[i].row) << i << false;
    // Row names such as "sheet" occur in both tables; the ending keeps them apart in the log and
    // when a single row is run by name.
    for (int i = 0; i < static_cast<int>(std::size(CROPPED_CASES)); ++i)
        QTest::newRow(qPrintable(QString("%1, cropped").arg(CROPPED_CASES[i].row))) << i << true;
}

// Sets up a result as the row says, saves it by its button, then lets the engine write the same
// export beside it and compares the two files byte for byte.
void SavingTest::eachSaveWritesTheEnginesExport() {
    QFETCH(int, index);
    QFETCH(bool, cropped);
    const SaveCase& row = cropped ? CROPPED_CASES[index] : SAVE_CASES[index];
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // 48 x 24 pixels are the 6 x 3 blocks that CROP is laid out for.
    const QString picture = pictures.write("pic.png", coloured_blocks({48, 24}));
    convert_hi(app, picture);
    if (cropped) apply_crop(app, CROP);
    set_preferences(app, row.preferences);
    // Possible only now that a result exists, as the toggle is disabled without one that fits the
    // screen.
    set_border(app, row.border);
    // Changed without converting again: the picture keeps its black, while a border that follows
    // the background must come out in the new colour, BLUE in two rows.
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(row.background);

    // The answer the scripted dialog will give. Its folder differs from that of the reference, so
    // the two files cannot overwrite each other.
    window.dialogs->file = pictures.path(QString("saved/file.") + row.suffix);
    QDir().mkpath(pictures.path("saved"));
    by_text(&app, row.button)->click();

    // Exactly one dialog: a failed save would have added an error box as a second call.
    QCOMPARE(window.dialogs->calls.size(), 1);
    const DialogCall& call = window.dialogs->calls[0];
    QCOMPARE(call.kind, QString("save"));
    QCOMPARE(call.title, QString(row.title));
    QCOMPARE(call.default_suffix, QString(row.suffix));
    QCOMPARE(type_list(call.types), QString(row.types));
    // Nothing has been saved in this window yet, so the proposal lies beside the picture: pic.png
    // gives pic_output.png, for example.
    QCOMPARE(call.proposed, pictures.path(QString("pic") + row.name_end));

    const QString expected = pictures.path(QString("expected.") + row.suffix);
    // Written from the same converter after the save, so both files describe one and the same
    // result.
    row.expected(app.converter(), to_path(expected));
    QCOMPARE(contents(window.dialogs->file), contents(expected));
    // The status line names the file without its folder.
    QCOMPARE(app.settings()->status(), QString("✔  Saved: file.") + row.suffix);
}

void SavingTest::aNameWithoutExtensionGetsTheDefaultOne() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    convert_hi(app, pictures.write("pic.png", coloured_blocks({16, 8})));
    // A name with no dot, as a user might type it.
    window.dialogs->file = pictures.path("charset");
    by_text(&app, "Save Charset .bin…")->click();
    QVERIFY(QFileInfo::exists(pictures.path("charset.bin")));
    // The suffix must be part of the name that is written, with no second file left under the bare
    // name.
    QVERIFY(!QFileInfo::exists(pictures.path("charset")));
    QCOMPARE(app.settings()->status(), QString("✔  Saved: charset.bin"));
}

void SavingTest::cancelledDialogWritesNothing() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    convert_hi(app, pictures.write("pic.png", coloured_blocks({16, 8})));
    // Taken after the conversion, so the comparison at the end covers the clicks alone.
    const QString status = app.settings()->status();
    const QStringList before = QDir(pictures.path(".")).entryList(QDir::Files);
    for (const char* button : ALL_SAVES)
        by_text(&app, button)->click();
    // Every button asked once. Together with the loop below this rules out error boxes: cancelling
    // is not a failure.
    QCOMPARE(window.dialogs->calls.size(), int(std::size(ALL_SAVES)));
    for (const DialogCall& call : window.dialogs->calls)
        QCOMPARE(call.kind, QString("save"));
    QCOMPARE(QDir(pictures.path(".")).entryList(QDir::Files), before);
    QCOMPARE(app.settings()->status(), status);
}

void SavingTest::proposedNameIsInTheFolderLastSavedTo() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // The space in the name and the subfolder show that proposals keep the picture's own name and
    // folder.
    convert_hi(app, pictures.write("in/my picture.png", coloured_blocks({16, 8})));
    QDir().mkpath(pictures.path("out"));
    window.dialogs->file = pictures.path("out/x.png");
    by_text(&app, "Save Output PNG…")->click();
    // The dialog recorded its proposal before this save was done, so it still points to the
    // picture's folder.
    QCOMPARE(last_proposal(*window.dialogs), pictures.path("in/my picture_output.png"));

    // A failed save does not move the proposals.
    window.dialogs->file = pictures.path("in/my picture.png/x.bin");
    // The folder of this target is the picture file itself, so the save fails. Its proposal was
    // made beforehand and already uses the folder of the successful save.
    by_text(&app, "Save D800 .bin…")->click();
    QCOMPARE(last_proposal(*window.dialogs), pictures.path("out/my picture_d800.bin"));

    // With no file to answer, the dialog counts as cancelled; only the proposal matters from here
    // on.
    window.dialogs->file = {};
    by_text(&app, "Export C64 executable")->click();
    // Still "out": neither the failed save before nor its folder has taken that place.
    QCOMPARE(last_proposal(*window.dialogs), pictures.path("out/my picture.prg"));
    // Once the folder is gone, the picture's folder serves again.
    QVERIFY(QDir(pictures.path("out")).removeRecursively());
    by_text(&app, "Save .asm…")->click();
    // The remembered folder is checked when a proposal is made, not only when it is stored.
    QCOMPARE(last_proposal(*window.dialogs), pictures.path("in/my picture_charmap.asm"));
}

void SavingTest::failedSaveIsReportedAndKeepsTheOldFile_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("disk_full");
    // Two rows for each of the eleven buttons, one per way of failing, 22 in all.
    for (const char* button : ALL_SAVES) {
        QTest::newRow(qPrintable(QString("%1, folder is a file").arg(button))) << button << false;
        QTest::newRow(qPrintable(QString("%1, disk full").arg(button))) << button << true;
    }
}

void SavingTest::failedSaveIsReportedAndKeepsTheOldFile() {
    QFETCH(QString, button);
    QFETCH(bool, disk_full);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // 40 x 25 blocks: every export is larger than the limit below.
    convert_hi(app, pictures.write("pic.png", coloured_blocks({320, 200})));
    const QString status = app.settings()->status();
    // 12 bytes, well under the limit of 64, so the old file could exist in full even under the
    // limit.
    const QByteArray old_contents("the old file");
    const QString folder = pictures.path("out");
    QDir().mkpath(folder);
    const QString target = pictures.write_bytes("out/target.dat", old_contents);

    if (disk_full) {
        window.dialogs->file = target;
        // Lives to the end of this block: it covers the click and the error report, and is lifted
        // before the checks. A larger write gets its first 64 bytes through and then fails, so the
        // failure comes midway.
        const FileSizeLimit limit(64);
        by_text(&app, button)->click();
    } else {
        // Its folder is a regular file: nothing can be made there, not even as root.
        window.dialogs->file = target + "/inside.dat";
        by_text(&app, button)->click();
    }

    // The save dialog first, then the error box.
    QCOMPARE(window.dialogs->calls.size(), 2);
    const DialogCall& box = window.dialogs->calls[1];
    QCOMPARE(box.kind, QString("error"));
    QCOMPARE(box.title,
             QString(button == "Export C64 executable" ? "PRG export error" : "Save error"));
    // The text after the colon is the reason, which differs between the two failures, so only the
    // part before it is compared.
    QVERIFY2(box.text.startsWith("Could not write " + window.dialogs->file + ": "),
             qPrintable(box.text));
    QCOMPARE(app.settings()->status(), status);
    // An export that emptied the target before writing would fail here.
    QCOMPARE(contents(target), old_contents);
    // Hidden entries are listed too, so a half-written temporary file with a leading dot would
    // also be found.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"target.dat"});
}

// 30 x 10 blocks, each its own character.
void SavingTest::mapOfMoreThan256CharactersTakesTwoBytesAndSaysSo() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    convert_hi(app, pictures.write("pic.png", distinct_blocks({240, 80})), 300);
    // The budget of 300 has to be used up, or the map would not need two bytes per block.
    QCOMPARE(app.converter().result().n_chars, 300);
    // The C64 program is offered only up to 256 characters, as the test with 256 shows.
    QVERIFY(!app.settings()->prg_button()->isEnabled());

    window.dialogs->file = pictures.path("map.bin");
    by_text(&app, "Save .bin…")->click();
    // 300 characters need two sets of 256, hence the "2 charsets" in the note.
    QCOMPARE(app.settings()->status(),
             QString("✔  Saved: map.bin (2 bytes/block, 300 chars spans 2 charsets)"));
    const QByteArray written = contents(window.dialogs->file);
    // 300 blocks at 2 bytes each.
    QCOMPARE(written.size(), 600);
    // The byte order comes from the engine's own conversion, so this test does not state it a
    // second time.
    const std::vector<std::uint8_t> expected =
        map_to_bytes(app.converter().result().encoded_char_map());
    QCOMPARE(written, QByteArray(reinterpret_cast<const char*>(expected.data()),
                                 static_cast<qsizetype>(expected.size())));
    // The character set still fits one byte per value: no note there.
    window.dialogs->file = pictures.path("charset.bin");
    by_text(&app, "Save Charset .bin…")->click();
    QCOMPARE(app.settings()->status(), QString("✔  Saved: charset.bin"));
    // 8 bytes per character, one for each pixel row: 2400 bytes.
    QCOMPARE(contents(window.dialogs->file).size(), 300 * 8);
}

void SavingTest::fullScreenResultWithBorderPackingAndCrop() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    convert_hi(app, pictures.write("pic.png", coloured_blocks({320, 200})));
    set_preferences(app, PACKED_GREEN);
    set_border(app, true);

    window.dialogs->file = pictures.path("output.png");
    by_text(&app, "Save Output PNG…")->click();
    const QImage output(window.dialogs->file);
    // The border adds 32 pixels on every side: 320 + 64 = 384 and 200 + 64 = 264.
    QCOMPARE(output.size(), QSize(384, 264));
    QCOMPARE(output.pixelColor(0, 0), c64(GREEN));
    // The last pixel in the opposite corner shows that the border surrounds the picture rather
    // than only shifting it.
    QCOMPARE(output.pixelColor(383, 263), c64(GREEN));

    window.dialogs->file = pictures.path("d800.bin");
    by_text(&app, "Save D800 .bin…")->click();
    // 1000 colours, packed two to a byte.
    QCOMPARE(contents(window.dialogs->file).size(), 500);

    window.dialogs->file = pictures.path("screen.prg");
    by_text(&app, "Export C64 executable")->click();
    const QByteArray program = contents(window.dialogs->file);
    QCOMPARE(program.size(), 4560);
    const std::vector<int> colours = app.converter().result().exported_d800_map();
    // Turns the place of the colour data in the C64's memory into a position in the file.
    const int colour_ram = c64::prg_offset(c64::PRG_COLOUR_RAM);
    // All 40 x 25 cells have a byte of their own, although packing is switched on. The cast to an
    // unsigned byte keeps values from turning negative where char is signed.
    for (int cell = 0; cell < 1000; ++cell)
        QCOMPARE(int(std::uint8_t(program[colour_ram + cell])), colours[cell]);

    // 10 x 5 blocks: the picture and the maps follow the crop, the character set does not.
    apply_crop(app, {2, 11, 3, 7});
    window.dialogs->file = pictures.path("cropped.png");
    by_text(&app, "Save Output PNG…")->click();
    // The border is still on and keeps its width around the crop: 80 + 64 = 144 and 40 + 64 = 104.
    QCOMPARE(QImage(window.dialogs->file).size(), QSize(144, 104));
    window.dialogs->file = pictures.path("cropped_map.bin");
    by_text(&app, "Save .bin…")->click();
    QCOMPARE(contents(window.dialogs->file).size(), 50);
    window.dialogs->file = pictures.path("cropped_d800.bin");
    by_text(&app, "Save D800 .bin…")->click();
    // The 50 colours of the crop, packed two to a byte.
    QCOMPARE(contents(window.dialogs->file).size(), 25);
    window.dialogs->file = pictures.path("charset.bin");
    by_text(&app, "Save Charset .bin…")->click();
    // Counted from the whole result, not from the 50 blocks in the crop.
    QCOMPARE(contents(window.dialogs->file).size(), app.converter().result().n_chars * 8);
}

// 32 x 8 blocks, 256 characters and none of them blank: the program has no character to
// show outside the picture.
void SavingTest::fullCharacterSetWithoutABlankCannotBeAProgram() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    convert_hi(app, pictures.write("pic.png", distinct_blocks({256, 64})));
    QCOMPARE(app.converter().result().n_chars, 256);
    // The button goes by the number of characters alone, and 256 is allowed. The missing blank
    // comes to light only when the export is tried.
    QVERIFY(app.settings()->prg_button()->isEnabled());
    const QString status = app.settings()->status();
    window.dialogs->file = pictures.path("screen.prg");
    by_text(&app, "Export C64 executable")->click();
    // The file is asked for first and the refusal follows, as a second call.
    QCOMPARE(window.dialogs->calls.size(), 2);
    QCOMPARE(window.dialogs->calls[1].title, QString("PRG export error"));
    QCOMPARE(window.dialogs->calls[1].text,
             QString("PRG export: the image needs padding or crop masking but the charset is "
                     "full (256 characters) with no blank character available."));
    // The refusal leaves no empty or partial file behind.
    QVERIFY(!QFileInfo::exists(window.dialogs->file));
    QCOMPARE(app.settings()->status(), status);
}

// Enabled for a hires result of at most 256 characters; otherwise disabled, its tooltip
// saying why. The workspace goes with its font beside it.
void SavingTest::petmateTakesHiresResultsOfAtMost256Characters() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // One button throughout: the test watches its state and tooltip change from one conversion to
    // the next.
    QPushButton* petmate = app.settings()->petmate_button();
    const QString offer = "The screen and its font as a workspace of the PETSCII editor Petmate";
    convert_hi(app, pictures.write("pic.png", coloured_blocks({48, 24})));
    QVERIFY(petmate->isEnabled());
    QCOMPARE(petmate->toolTip(), offer);
    // Given without an extension; both files take their names from "screen".
    window.dialogs->file = pictures.path("out/screen");
    QDir().mkpath(pictures.path("out"));
    petmate->click();
    QCOMPARE(window.dialogs->calls.back().title, QString("Save Petmate workspace"));
    QCOMPARE(window.dialogs->calls.back().proposed, pictures.path("pic.petmate"));
    QCOMPARE(type_list(window.dialogs->calls.back().types),
             QString("Petmate workspace *.petmate|All files *.*"));
    QCOMPARE(app.settings()->status(), QString("✔  Saved: screen.petmate and screen_charset.64c"));
    // The list stands in parentheses because braces do not shield a comma from the preprocessor,
    // which would see an extra macro argument.
    QCOMPARE(QDir(pictures.path("out")).entryList(QDir::Files),
             (QStringList{"screen.petmate", "screen_charset.64c"}));

    // The button follows the mode of the result, so the picture is converted again before its
    // state is checked.
    by_text(app.settings(), "Multi Colour")->click();
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(!petmate->isEnabled());
    const QString not_hires("Petmate shows hires screens only: convert in Hi Res for it");
    QCOMPARE(petmate->toolTip(), not_hires);
    // Assistive technology hears the reason too.
    QCOMPARE(QAccessible::queryAccessibleInterface(petmate)->text(QAccessible::Description),
             not_hires);

    // Back in Hi Res, but with 300 characters, so the tooltip has to switch to the other reason.
    convert_hi(app, pictures.write("many.png", distinct_blocks({240, 80})), 300);
    QVERIFY(!petmate->isEnabled());
    QCOMPARE(petmate->toolTip(),
             QString("Petmate takes at most 256 characters; this result has 300"));
    // The same blocks with a budget of 256: the result fits again, and both the button and its
    // first tooltip must return.
    convert_hi(app, pictures.write("few.png", distinct_blocks({240, 80})), 256);
    QVERIFY(petmate->isEnabled());
    QCOMPARE(petmate->toolTip(), offer);
}

}  // namespace tessel::gui::test

// Supplies main() with a Qt application and runs the slots. The include after it is needed because
// a class with Q_OBJECT defined in a source file must have its generated code compiled along with
// it.
QTEST_MAIN(tessel::gui::test::SavingTest)
#include "test_saving.moc"
