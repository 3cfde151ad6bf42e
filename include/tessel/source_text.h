// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/settings.h"

namespace tessel {

// The source-text exports, for the common C64 assemblers and for C: each file holds a
// comment header that says how the data were made, then one labelled block of data. Every
// text export and the window's map tabs go through source_text; a new syntax is one more
// SourceSyntax value and its case here.

// One labelled block of data: exactly the bytes of the matching binary file.
struct SourceData {
    std::string label;
    std::vector<std::uint8_t> bytes;
    // Bytes per entry: two for a character map past 256 characters, low byte first. Only
    // KickAssembler's list shows entries as whole values; the other syntaxes write bytes.
    int entry_size = 1;
    std::string note;  // one line on what the bytes hold (not part of KickAssembler's form)
};

inline constexpr std::string_view CHARSET_LABEL = "charset_data";
inline constexpr std::string_view CHARACTER_MAP_LABEL = "character_map";
inline constexpr std::string_view D800_MAP_LABEL = "d800_map";
inline constexpr std::string_view CHAR_COLOURS_LABEL = "char_colours";

// The three blocks of an export. The maps are the lists as they are exported: the encoded
// character map and the exported D800 map of the kept columns x rows blocks, the D800 map
// already packed when `packed` is set.
SourceData charset_source(std::span<const Pattern> charset);
SourceData character_map_source(std::span<const int> encoded_map, int columns, int rows);
SourceData d800_map_source(std::span<const int> exported_d800, int columns, int rows, bool packed);
// With one colour per character: the colour-RAM value of every slot of the character set.
SourceData char_colours_source(std::span<const int> exported_colours);

// The header lines in the syntax's comment form, the last one empty. The header always
// describes the whole conversion, also when the data below it are cropped.
std::vector<std::string> source_header_lines(SourceSyntax syntax, const ConversionResult& result);

// A whole source file: header and data block, lines joined by "\n", without a line end after
// the last line (as the map tabs show it; as_text_file makes the file's contents).
std::string source_text(SourceSyntax syntax, const ConversionResult& result,
                        const SourceData& data);

// KickAssembler's list variable: values as "$" and at least two lower-case hex digits,
// values_per_line per line, without a line end after the last line.
namespace kick_assembler {

inline constexpr int VALUES_PER_LINE = 40;

std::string list(std::string_view var_name, std::span<const int> values,
                 int values_per_line = VALUES_PER_LINE);

}  // namespace kick_assembler

}  // namespace tessel
