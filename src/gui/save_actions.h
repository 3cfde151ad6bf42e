// SPDX-License-Identifier: MIT

#pragma once

#include <QList>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs.h"
#include "tessel/conversion_set.h"
#include "tessel/converter.h"
#include "tessel/settings.h"

// The window's save actions as one table: for each, how its save dialog asks and what it
// writes through the engine.

namespace tessel::gui {

// What a save button saves: the notebook's eight, the C64 executable and the editors'
// projects.
enum class SaveTarget {
    OutputPng,
    SheetPng,
    CharsetAsm,
    CharsetBin,
    MapAsm,
    MapBin,
    D800Asm,
    D800Bin,
    Prg,
    CharPadProject,
    PetmateWorkspace,
    TilesAsm,  // the tile set, with its colours and the tile map beside it
    TilesBin
};

// What a save writes from: the result on screen and the choices in force when it runs.
struct SaveContext {
    Converter converter;    // holds the result; of several pictures, the one being written
    ExportOptions options;  // the crop rule, the D800 packing, the source syntax
    bool inline_sheet = false;
    // The output picture's border colour while the preview shows the border, else nothing.
    std::optional<int> output_border;
    int prg_border = 0;  // the .prg's border colour, and the Petmate screens'
    // Every picture: one, or several converted together.
    std::shared_ptr<const ConversionSet> set;
    // Per picture, its file name without extension (a Petmate screen's name) and its path
    // (naming it in the messages of the C64 program).
    std::vector<std::string> picture_names;
    std::vector<std::string> picture_paths;
    int delay = 0;  // of the C64 program of several pictures, in fiftieths of a second
};

// The kinds of file a save writes; each has its extension, its file types and the title of
// its error box.
enum class SaveKind { Png, Binary, Source, Prg, CharPad, Petmate };

// What a save of several pictures writes, as the command line does: a file of each picture
// (named by numbered_file), one file that every picture holds alike (the shared character
// set), or one file of them all (write_set).
enum class SeveralPictures { EachNumbered, OneOfAny, OneOfAll };

// Writes a file through the engine (throwing what it throws); returns what the status line
// adds after the file's name.
using SaveWriter = QString (*)(const SaveContext& context, const std::filesystem::path& path);

struct SaveAction {
    SaveTarget target;
    const char* title;  // of the save dialog; a source file's adds " ({extension})"
    SaveKind kind;
    const char* name_end;  // after the picture's name in the proposed name, before the extension
    SaveWriter write;      // of one picture
    SeveralPictures several;
    SaveWriter write_set = nullptr;  // of several pictures, for OneOfAll
};

const SaveAction& save_action(SaveTarget target);

// A save dialog as it asks in the source syntax chosen now.
struct SaveQuestion {
    QString title;
    QString extension;  // with its dot; added to a name given without one
    QList<FileType> types;
    QString name_end;  // of the proposed name, extension included
    QString error_title;
};
SaveQuestion save_question(const SaveAction& action, SourceSyntax syntax);

}  // namespace tessel::gui
