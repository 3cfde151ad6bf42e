#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/settings.h"

namespace tessel {

// The text form of a conversion's data for an assembler: a header that says how the data
// were made, then one list variable of values. Every text export and the window's map tabs
// go through source_text; a new syntax is a new SourceSyntax value and one more case there.

// The whole file's text: lines joined by "\n", without a final line end (file writers add
// it with as_text_file). The header always describes the whole conversion.
std::string source_text(const ConversionResult& result, SourceSyntax syntax,
                        std::string_view var_name, std::span<const int> values);

// KickAssembler: "// " comment lines and a List variable, values as "$" and at least two
// lower-case hex digits, 40 per line.
namespace kick_assembler {

inline constexpr int VALUES_PER_LINE = 40;

// The header lines, the last one empty.
std::vector<std::string> header(const ConversionResult& result);
// The list text, without a line end after its last line.
std::string list(std::string_view var_name, std::span<const int> values,
                 int values_per_line = VALUES_PER_LINE);

}  // namespace kick_assembler

}  // namespace tessel
