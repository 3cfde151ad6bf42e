// SPDX-License-Identifier: MIT

#include "save_actions.h"

#include <iterator>
#include <span>

#include "qt_bridge.h"
#include "tessel/c64_program.h"
#include "tessel/editor_exports.h"

namespace tessel::gui {

namespace {

namespace fs = std::filesystem;

// Binds each save button to the texts of its dialog and to the function that writes its file.
// save_action fetches a target's row from SAVE_ACTIONS by number, and save_question turns that row
// into the dialog's title, extension, file types and proposed name ending. The row's write or
// write_set then takes a SaveContext and the chosen path. These writers keep no state of their
// own: they pass parts of the context to the engine, let its exceptions through and return the
// text that follows the file name in the status line, often empty.
const FileType ALL_FILES{QStringLiteral("All files"), QStringLiteral("*.*")};

// The length is passed along because a string_view need not end in a zero byte.
QString qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An empty output_border means the picture is saved without one, so the file follows what the
// preview shows.
QString save_output_png(const SaveContext& c, const fs::path& path) {
    c.converter.save_output_png(path, c.options.crop, c.output_border);
    return {};
}

QString save_sheet_png(const SaveContext& c, const fs::path& path) {
    c.converter.save_sheet_png(path, c.inline_sheet, c.options.crop);
    return {};
}

// The format is a template parameter because a SaveWriter is a plain function pointer and cannot
// carry a bound argument. Each instance fills one row of the table.
template <ExportFormat FORMAT>
QString save_charset(const SaveContext& c, const fs::path& path) {
    c.converter.save_charset(path, FORMAT, c.options);
    return {};
}

QString save_map_source(const SaveContext& c, const fs::path& path) {
    c.converter.save_char_map(path, ExportFormat::Source, c.options);
    return {};
}

QString save_map_binary(const SaveContext& c, const fs::path& path) {
    c.converter.save_char_map(path, ExportFormat::Binary, c.options);
    // " (2 bytes/block, {n} chars spans {sets} charsets)" for a map of two bytes per block.
    const auto note = c.converter.two_byte_map_note(c.options.crop);
    // The note is worked out under the same crop as the map just written, so the two agree.
    // Without a note the status line gets nothing extra.
    return note ? QStringLiteral(" (2 bytes/block, %1)").arg(qstring(*note)) : QString();
}

// Instantiated once per format, like save_charset. The D800 packing and the crop travel inside
// c.options.
template <ExportFormat FORMAT>
QString save_d800_map(const SaveContext& c, const fs::path& path) {
    c.converter.save_d800_map(path, FORMAT, c.options);
    return {};
}

// The .prg never packs its colour map.
QString save_prg(const SaveContext& c, const fs::path& path) {
    // Only the crop is taken from the options, so the D800 packing chosen there does not reach
    // this file.
    c.converter.save_prg(path, c.prg_border, c.options.crop);
    return {};
}

// The project -f ctm writes: version 5, or 7 for ECM.
QString save_charpad_project(const SaveContext& c, const fs::path& path) {
    const ConversionResult& result = c.converter.result();
    const CharPadProject project = charpad_project_of(result, c.options.crop);
    // The qualifier picks the engine's function, which has the same name as this writer. The
    // version follows from the result's mode, not from a choice in the context.
    tessel::save_charpad_project(path, project, classic_ctm_version(result.mode));
    return project.tiles ? QStringLiteral(" (1×1 tiles: characters appear in several colours)")
                         : QString();
}

// The workspace and its font beside it, as -f petmate writes them: a screen of every
// picture, named after its file.
QString save_petmate_workspace(const SaveContext& c, const fs::path& path) {
    // Reads the whole set and never the converter, which is why the table can use this one
    // function both for one picture and for several. c.set must not be null, even for a single
    // picture.
    tessel::save_petmate_workspace(path, c.set->pictures, c.options.crop, c.picture_names,
                                   c.prg_border);
    // The font's path is derived from the chosen one, so the status line names the second file,
    // which the user did not pick.
    return QStringLiteral(" and %1").arg(to_qstring(c64_font_path(path).filename()));
}

// The sheet of the shared set, every character whatever the crop, as -img writes it.
QString save_shared_sheet(const SaveContext& c, const fs::path& path) {
    // A static call on the set: neither c.converter nor c.options is read, so the crop cannot
    // influence the sheet.
    Converter::save_sheet_png(*c.set, path);
    return {};
}

// The player of the pictures, as -c64 writes it.
QString save_player(const SaveContext& c, const fs::path& path) {
    // Fields of PrgOptions that are not assigned here keep their defaults. A delay of 150
    // fiftieths makes three seconds.
    PrgOptions options;
    options.border_colour = c.prg_border;
    options.delay = c.delay;
    options.crop = c.options.crop;
    save_c64_program(path, c.set->pictures, options, c.picture_paths);
    return {};
}

using enum SeveralPictures;

// The tile set at path, and beside it, named as the command line names them, the tile
// colours (not with one colour per character) and the tile map.
template <ExportFormat FORMAT>
QString save_tile_files(const SaveContext& c, const fs::path& path) {
    // For "cat_tiles.bin" the stem becomes "cat", giving "cat_tilecolours.bin" and
    // "cat_tilemap.bin". "cat.bin" leads to the same two names, as there is no ending to remove.
    std::string stem = path.stem().string();
    const std::string tiles_end = "_tiles";
    // The comparison is strict so that a file called just "_tiles.bin" keeps its stem instead of
    // ending up with an empty one.
    if (stem.size() > tiles_end.size() && stem.ends_with(tiles_end))
        stem.resize(stem.size() - tiles_end.size());
    // Captures stem by reference and is called only after the ending has been cut off. The tile
    // set itself goes to path exactly as given.
    const auto beside = [&](const char* end) {
        return path.parent_path() / (stem + end + path.extension().string());
    };
    // A throw from one of these saves skips the ones after it, and no status text is returned.
    c.converter.save_tiles(path, FORMAT, c.options);
    QStringList more;
    if (!c.converter.result().char_colour) {
        c.converter.save_tile_colours(beside("_tilecolours"), FORMAT, c.options);
        more << to_qstring(beside("_tilecolours").filename());
    }
    c.converter.save_tile_map(beside("_tilemap"), FORMAT, c.options);
    more << to_qstring(beside("_tilemap").filename());
    // With both extra files this reads " and cat_tilecolours.bin, cat_tilemap.bin"; with one
    // colour per character only the tile map is named.
    return QStringLiteral(" and %1").arg(more.join(QStringLiteral(", ")));
}

// The rows must stand in the order of SaveTarget, since the target's number is the index. Each
// OneOfAll row has a write_set; the others leave it null, so look at several before calling it.
// Source and binary rows may share a name ending because their extensions differ.
constexpr SaveAction SAVE_ACTIONS[] = {
    {SaveTarget::OutputPng, "Save PNG", SaveKind::Png, "_output", &save_output_png, EachNumbered},
    {SaveTarget::SheetPng, "Save PNG", SaveKind::Png, "_sheet", &save_sheet_png, OneOfAll,
     &save_shared_sheet},
    {SaveTarget::CharsetAsm, "Save Charset Data", SaveKind::Source, "_charset",
     &save_charset<ExportFormat::Source>, OneOfAny},
    {SaveTarget::CharsetBin, "Save Binary", SaveKind::Binary, "_charset",
     &save_charset<ExportFormat::Binary>, OneOfAny},
    {SaveTarget::MapAsm, "Save Character Map", SaveKind::Source, "_charmap", &save_map_source,
     EachNumbered},
    {SaveTarget::MapBin, "Save Character Map (.bin)", SaveKind::Binary, "_charmap",
     &save_map_binary, EachNumbered},
    {SaveTarget::D800Asm, "Save D800 Map", SaveKind::Source, "_d800",
     &save_d800_map<ExportFormat::Source>, EachNumbered},
    {SaveTarget::D800Bin, "Save D800 Map (.bin)", SaveKind::Binary, "_d800",
     &save_d800_map<ExportFormat::Binary>, EachNumbered},
    {SaveTarget::Prg, "Save C64 .prg", SaveKind::Prg, "", &save_prg, OneOfAll, &save_player},
    {SaveTarget::CharPadProject, "Save CharPad project", SaveKind::CharPad, "",
     &save_charpad_project, EachNumbered},
    {SaveTarget::PetmateWorkspace, "Save Petmate workspace", SaveKind::Petmate, "",
     &save_petmate_workspace, OneOfAll, &save_petmate_workspace},
    {SaveTarget::TilesAsm, "Save Tile Set", SaveKind::Source, "_tiles",
     &save_tile_files<ExportFormat::Source>, EachNumbered},
    {SaveTarget::TilesBin, "Save Tile Set (.bin)", SaveKind::Binary, "_tiles",
     &save_tile_files<ExportFormat::Binary>, EachNumbered},
};

// A target's row is found by its number.
constexpr bool rows_in_target_order() {
    for (int i = 0; i < static_cast<int>(std::size(SAVE_ACTIONS)); ++i)
        if (SAVE_ACTIONS[i].target != static_cast<SaveTarget>(i)) return false;
    // A missing or surplus row fails here. TilesBin stands for the last target, so a target added
    // behind it must take its place in this line.
    return static_cast<int>(std::size(SAVE_ACTIONS)) == static_cast<int>(SaveTarget::TilesBin) + 1;
}
// Checked while compiling, so a row out of order stops the build instead of saving the wrong kind
// of file.
static_assert(rows_in_target_order());

}  // namespace

// The index is not checked at run time; it holds for every named target because of the assertion
// above. The reference points into a static table and stays valid.
const SaveAction& save_action(SaveTarget target) {
    return SAVE_ACTIONS[static_cast<int>(target)];
}

// The syntax matters only to source files; for the other kinds the answer depends on the row
// alone.
SaveQuestion save_question(const SaveAction& action, SourceSyntax syntax) {
    QString extension;
    QList<FileType> types;
    QString title = QString::fromUtf8(action.title);
    // The default for every kind; only Prg replaces it below.
    QString error_title = QStringLiteral("Save error");
    switch (action.kind) {
        case SaveKind::Png:
            extension = QStringLiteral(".png");
            types = {{QStringLiteral("PNG image"), QStringLiteral("*.png")}};
            break;
        case SaveKind::Binary:
            extension = QStringLiteral(".bin");
            types = {{QStringLiteral("Binary file"), QStringLiteral("*.bin")}, ALL_FILES};
            break;
        case SaveKind::Source:
            // Source files take the extension of the syntax chosen in Preferences.
            extension = qstring(source_syntax_info(syntax).extension);
            types = {{syntax == SourceSyntax::C ? QStringLiteral("C header file")
                                                : QStringLiteral("Assembly file"),
                      QStringLiteral("*") + extension},
                     ALL_FILES};
            // The title shows the extension because it changes with the chosen syntax.
            title += QStringLiteral(" (%1)").arg(extension);
            break;
        case SaveKind::Prg:
            extension = QStringLiteral(".prg");
            types = {{QStringLiteral("C64 PRG file"), QStringLiteral("*.prg")}, ALL_FILES};
            error_title = QStringLiteral("PRG export error");
            break;
        case SaveKind::CharPad:
            extension = QStringLiteral(".ctm");
            types = {{QStringLiteral("CharPad project"), QStringLiteral("*.ctm")}, ALL_FILES};
            break;
        case SaveKind::Petmate:
            extension = QStringLiteral(".petmate");
            types = {{QStringLiteral("Petmate workspace"), QStringLiteral("*.petmate")}, ALL_FILES};
            break;
    }
    // The ending joins both parts: "_charset" and ".bin" give "_charset.bin", while the empty
    // ending of the .prg row gives just ".prg".
    return {title, extension, types, QString::fromUtf8(action.name_end) + extension, error_title};
}

}  // namespace tessel::gui
