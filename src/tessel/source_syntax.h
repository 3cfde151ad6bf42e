#pragma once

// Source-text exports for the common C64 assemblers and for C: each file holds a comment
// header that records how the data were made and one labelled block of data. Everything here
// works on plain values handed in by the caller, so any front end or export step can use it.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/blocks.h"

namespace tessel {

enum class SourceSyntax { KickAssembler, Acme, Tass64, Ca65, C };

struct SourceSyntaxInfo {
    SourceSyntax syntax;
    std::string_view word;       // the command line's word for it
    std::string_view name;       // the name users know it by
    std::string_view extension;  // the customary extension of its source files
};

// Every syntax, in the order in which choices and messages list them.
inline constexpr std::array<SourceSyntaxInfo, 5> SOURCE_SYNTAXES{{
    {SourceSyntax::KickAssembler, "kick", "KickAssembler", ".asm"},
    {SourceSyntax::Acme, "acme", "ACME", ".a"},
    {SourceSyntax::Tass64, "64tass", "64tass", ".s"},
    {SourceSyntax::Ca65, "ca65", "ca65", ".s"},
    {SourceSyntax::C, "c", "C", ".h"},
}};

const SourceSyntaxInfo& source_syntax_info(SourceSyntax syntax);

// The syntax named by its word ("kick", "acme", "64tass", "ca65", "c") in any letter case.
std::optional<SourceSyntax> parse_source_syntax(std::string_view word);

// The extension of the command line's source files: ".asm" for every assembler, so that the
// file names stay those of the KickAssembler export, and ".h" for C.
std::string_view command_line_extension(SourceSyntax syntax);

// What every header states. It always describes the whole conversion, also when the data
// below it are cropped.
struct SourceHeader {
    std::string mode;  // "HI", "MC" or "ECM"
    int img_w = 0;     // the padded picture, in pixels
    int img_h = 0;
    int chars_x = 0;  // the same in blocks
    int chars_y = 0;
    int bg = 0;   // HI and MC
    int mc0 = 0;  // MC
    int mc1 = 0;
    std::array<int, 4> ecm_bgs{};  // ECM
    int n_chars = 0;
};

// One labelled block of data: exactly the bytes of the matching binary file.
struct SourceData {
    std::string label;
    std::vector<std::uint8_t> bytes;
    // Bytes per entry. Two for a character map past 256 characters: low byte first. Only
    // KickAssembler's list shows entries as whole values; the other syntaxes write bytes.
    int entry_size = 1;
    std::string note;  // one line on what the bytes hold (not part of KickAssembler's form)
};

inline constexpr std::string_view CHARSET_LABEL = "charset_data";
inline constexpr std::string_view CHARACTER_MAP_LABEL = "character_map";
inline constexpr std::string_view D800_MAP_LABEL = "d800_map";

// The three blocks of an export. The maps are the lists as they are exported: the encoded
// character map and the exported D800 map of the kept columns x rows blocks, the D800 map
// already packed when `packed` is set.
SourceData charset_source(std::span<const Pattern> charset);
SourceData character_map_source(std::span<const int> encoded_map, int columns, int rows);
SourceData d800_map_source(std::span<const int> exported_d800, int columns, int rows, bool packed);

// The header lines in the syntax's comment form, the last one empty.
std::vector<std::string> source_header_lines(SourceSyntax syntax, const SourceHeader& header);

// A whole source file: header and data block, lines joined by "\n", without a line end after
// the last line (as the map tabs show it; as_text_file makes the file's contents).
// The data must not be empty: every conversion has a character and a block.
std::string format_source(SourceSyntax syntax, const SourceHeader& header, const SourceData& data);

}  // namespace tessel
