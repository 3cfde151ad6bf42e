// SPDX-License-Identifier: MIT

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/crop.h"
#include "tessel/settings.h"

// The tesselrun command that writes the files of a result shown in the window. A function of
// what it is given, in the command line's words; a setting the command line learns later is
// one more line in command_line(). Every file is named by its absolute path (a relative one
// taken from the working folder), so that the command runs the same in any folder.

namespace tessel::gui {

// An editor's project the command writes in place of the data files: -f ctm, -f petmate.
enum class EditorProject { None, CharPad, Petmate };

// What the command reproduces.
struct CommandLineInput {
    // The pictures in conversion order: one, or several converted into one character set.
    std::vector<std::filesystem::path> images;
    ConversionSettings settings;   // those the result was converted with
    std::optional<CropRect> crop;  // in force on the exports
    bool compress_d800 = false;
    // KickAssembler, the command line's default, writes binary maps; another syntax, chosen
    // for its sources, writes them as source in that syntax.
    SourceSyntax syntax = SourceSyntax::KickAssembler;
    // With a project, the packing and the syntax change no file and are left out.
    EditorProject project = EditorProject::None;
    bool prg = false;  // the result can be a C64 executable: the command writes it too
    // The border of the executable and of a Petmate screen when it is not the result's
    // background.
    std::optional<int> prg_border;
    int delay = 0;  // of the executable of several pictures, in fiftieths of a second
    // The file the fixed characters were loaded from (settings.fixed); empty without them.
    std::filesystem::path charset_file;
    // Where the files go: a path whose name, without its extension, begins their names (as
    // the command line reads -o); empty: beside the picture.
    std::filesystem::path output;
};

// The command, each word quoted for a POSIX shell where it needs to be; only the options
// that differ from the command line's defaults are named.
std::string command_line(const CommandLineInput& input);

// The word as a POSIX shell reads it back: bare when it holds only characters no shell
// treats specially, else in single quotes (a quote inside as '\'').
std::string shell_quoted(std::string_view word);

}  // namespace tessel::gui
