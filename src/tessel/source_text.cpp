/*
 * Writes a conversion's values as assembler source text. source_text picks the syntax, takes the
 * header lines, adds the list as one more element and joins them all with line breaks. The helpers
 * in the inner namespace shape the values, labels and rules that the header is made of.
 */
#include "tessel/source_text.h"

#include <algorithm>
#include <cstdio>

#include "tessel/palette.h"

namespace tessel {

namespace {

// The separator goes between elements only, so the text has no line end after the last one.
std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string source_text(const ConversionResult& result, SourceSyntax syntax,
                        std::string_view var_name, std::span<const int> values) {
    switch (syntax) {
        case SourceSyntax::KickAssembler: {
            std::vector<std::string> lines = kick_assembler::header(result);
            lines.push_back(kick_assembler::list(var_name, values));
            return join(lines, "\n");
        }
    }
    // A syntax without a case above gives an empty text, not an error.
    return {};
}

namespace kick_assembler {

namespace {

constexpr int LABEL_WIDTH = 12;
constexpr int RULE_LENGTH = 52;

// "$" and at least two lower-case hex digits: $00, $0a, $ff, $100, $7ff.
std::string value_text(int value) {
    // The 2 is a minimum width: 5 gives $05 and 300 gives $12c. The buffer also holds the eight
    // digits of a negative value seen as unsigned.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "$%02x", static_cast<unsigned>(value));
    return buffer;
}

std::string field(std::string label, const std::string& value) {
    // Padding to 12 lines up the colons; "Unique chars" fills it exactly. The max keeps a longer
    // label from being cut.
    label.resize(std::max<std::size_t>(label.size(), LABEL_WIDTH), ' ');
    return "//  " + label + ": " + value;
}

std::string colour(int index) {
    // The index is tested before NAMES is read, so a value outside the palette is shown as
    // "unknown".
    const std::string_view name =
        Palette::is_index(index) ? Palette::NAMES[index] : std::string_view("unknown");
    return value_text(index) + "  (" + std::string(name) + ")";
}

std::string rule() {
    std::string line = "// ";
    // RULE_LENGTH counts characters, not bytes: the line character takes several bytes in UTF-8
    // and is added as a string.
    for (int i = 0; i < RULE_LENGTH; ++i)
        line += "\u2550";
    return line;
}

}  // namespace

std::vector<std::string> header(const ConversionResult& r) {
    std::vector<std::string> lines;
    lines.push_back(rule());
    lines.push_back("//  KARVO - KickAssembler export");
    lines.push_back(field("Mode", std::string(screen_mode_name(r.mode))));
    lines.push_back(field("Image size", std::to_string(r.img_w) + "\u00d7" +
                                            std::to_string(r.img_h) + "  (" +
                                            std::to_string(r.chars_x) + "\u00d7" +
                                            std::to_string(r.chars_y) + " blocks)"));
    // ECM lists numbered backgrounds in place of the single BG line; MC adds its two shared
    // colours after BG.
    if (r.mode == ScreenMode::ECM) {
        for (int n = 0; n < c64::ECM_BACKGROUNDS; ++n)
            lines.push_back(field("BG" + std::to_string(n), colour(r.ecm_bgs[n])));
    } else {
        lines.push_back(field("BG", colour(r.bg)));
    }
    if (r.mode == ScreenMode::MC) {
        lines.push_back(field("MC0", colour(r.mc0)));
        lines.push_back(field("MC1", colour(r.mc1)));
    }
    lines.push_back(field("Unique chars", std::to_string(r.n_chars)));
    lines.push_back(rule());
    // Once joined, this empty element becomes the blank line between header and list.
    lines.push_back("");
    return lines;
}

std::string list(std::string_view var_name, std::span<const int> values, int values_per_line) {
    // Zero or a negative count becomes 1, since the remainder below can't be taken by 0.
    const std::size_t per_line = static_cast<std::size_t>(std::max(values_per_line, 1));
    std::string text = ".var " + std::string(var_name) + " = List().add(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The comma is written before a value, so none follows the last. With 40 per line, the
        // breaks come before values 40, 80 and so on; no values at all give "List().add()".
        if (i > 0) text += i % per_line == 0 ? ",\n" : ",";
        text += value_text(values[i]);
    }
    text += ")";
    return text;
}

}  // namespace kick_assembler

}  // namespace tessel
