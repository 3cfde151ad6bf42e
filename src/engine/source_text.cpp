// SPDX-License-Identifier: MIT

// Source-text exports per syntax: the comment form of the header and the form of the data.
// Only KickAssembler's list holds whole values (a map past 256 characters shows $100..$7ff);
// every other syntax writes the binary export's bytes, so that assembling or compiling a file
// gives exactly the matching binary file.

#include "tessel/source_text.h"

#include <algorithm>
#include <cstdio>

#include "tessel/map_bytes.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

constexpr int BYTES_PER_LINE = 16;
constexpr int LABEL_WIDTH = 12;
constexpr int RULE_LENGTH = 52;
constexpr std::string_view ASSEMBLER_INDENT = "        ";
constexpr std::string_view C_INDENT = "    ";

// How a syntax writes its header. KickAssembler keeps the box-drawing rule and the "×" of
// its established form; the others stay in ASCII, which every assembler and compiler reads
// the same way whatever its idea of the source's character set.
struct CommentForm {
    std::string_view open;       // starts the first rule line
    std::string_view line;       // starts each line of facts
    std::string_view close;      // starts the last rule line
    std::string_view close_end;  // ends the last rule line
    std::string_view rule;       // one character of a rule
    std::string_view hex;        // prefix of a hexadecimal number
    std::string_view times;      // between width and height
};

constexpr CommentForm KICK_FORM{"// ", "//  ", "// ", "", "\u2550", "$", "\u00d7"};
constexpr CommentForm ASSEMBLER_FORM{"; ", ";  ", "; ", "", "=", "$", "x"};
constexpr CommentForm C_FORM{"/* ", " *  ", " * ", " */", "=", "0x", "x"};

const CommentForm& comment_form(SourceSyntax syntax) {
    switch (syntax) {
        case SourceSyntax::KickAssembler:
            return KICK_FORM;
        case SourceSyntax::C:
            return C_FORM;
        default:
            return ASSEMBLER_FORM;
    }
}

// The prefix and at least two lower-case hex digits: $00, $0a, 0xff.
std::string hex(std::string_view prefix, int value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(value));
    return std::string(prefix) + digits;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

std::string size_text(int width, int height, std::string_view times) {
    return std::to_string(width) + std::string(times) + std::to_string(height);
}

// ---- Header ----

std::string rule(const CommentForm& form, std::string_view start, std::string_view end) {
    std::string text(start);
    for (int i = 0; i < RULE_LENGTH; ++i)
        text += form.rule;
    return text + std::string(end);
}

std::string field(const CommentForm& form, std::string label, const std::string& value) {
    label.resize(std::max<std::size_t>(label.size(), LABEL_WIDTH), ' ');
    return std::string(form.line) + label + ": " + value;
}

std::string colour(const CommentForm& form, int index) {
    const std::string_view name =
        Palette::is_index(index) ? Palette::NAMES[index] : std::string_view("unknown");
    return hex(form.hex, index) + "  (" + std::string(name) + ")";
}

// A palette's name as the header can hold it: one line of printable ASCII, and in
// KickAssembler's form (UTF-8 already) also the bytes of other characters; never the end of
// a C comment.
std::string palette_name(const CommentForm& form, std::string_view name) {
    const bool ascii_only = &form != &KICK_FORM;
    std::string shown;
    for (char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool printable = (byte >= 0x20 && byte < 0x7F) || (byte >= 0x80 && !ascii_only);
        const bool closes_comment = ch == '/' && !shown.empty() && shown.back() == '*';
        shown += printable && !closes_comment ? ch : '?';
    }
    return shown;
}

// ---- Data ----

// The entries of the data: whole values, rebuilt from their little-endian bytes.
std::vector<int> entries(const SourceData& data) {
    const std::size_t size = data.entry_size == 2 ? 2 : 1;
    std::vector<int> values;
    values.reserve(data.bytes.size() / size);
    for (std::size_t i = 0; i + size <= data.bytes.size(); i += size)
        values.push_back(size == 2 ? data.bytes[i] | data.bytes[i + 1] << 8 : data.bytes[i]);
    return values;
}

// The bytes in lines of BYTES_PER_LINE: each line starts with `start`, the values are
// separated by `separator`, and every line but the last ends with `line_end`.
std::vector<std::string> byte_lines(std::span<const std::uint8_t> bytes, std::string_view start,
                                    std::string_view hex_prefix, std::string_view separator,
                                    std::string_view line_end) {
    std::vector<std::string> lines;
    for (std::size_t first = 0; first < bytes.size(); first += BYTES_PER_LINE) {
        const std::size_t last = std::min(bytes.size(), first + BYTES_PER_LINE);
        std::string line(start);
        for (std::size_t i = first; i < last; ++i) {
            if (i > first) line += separator;
            line += hex(hex_prefix, bytes[i]);
        }
        if (last < bytes.size()) line += line_end;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> assembler_data(SourceSyntax syntax, const SourceData& data) {
    std::vector<std::string> lines{"; " + data.note};
    if (syntax == SourceSyntax::Ca65) {
        lines.push_back(".export " + data.label);
        lines.push_back(data.label + ":");
    } else {
        lines.push_back(data.label);
    }
    const std::string start =
        std::string(ASSEMBLER_INDENT) + (syntax == SourceSyntax::Acme ? "!byte " : ".byte ");
    for (std::string& line : byte_lines(data.bytes, start, "$", ",", ""))
        lines.push_back(std::move(line));
    return lines;
}

// 32-bit FNV-1a: a fingerprint of the data for the include guard.
std::uint32_t fingerprint(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 16777619u;
    }
    return hash;
}

// The guard names the label and a fingerprint of the bytes: the three headers of an export
// go into one file side by side, the same header twice is harmless, and two different
// exports with the same label clash loudly instead of the second one vanishing unseen.
std::string include_guard(const SourceData& data) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(fingerprint(data.bytes)));
    return "KARVO_" + upper(data.label) + "_" + digits + "_H";
}

// A definition, not a declaration: C gives it external linkage, C++ internal; either way it
// can be taken into one program once. No `static`, so that C compilers don't warn about a
// header whose array a file leaves unused.
std::vector<std::string> c_data(const SourceData& data) {
    const std::string guard = include_guard(data);
    std::vector<std::string> lines{
        "#ifndef " + guard,
        "#define " + guard,
        "",
        "/* " + data.note + " */",
        "const unsigned char " + data.label + "[" + std::to_string(data.bytes.size()) + "] = {",
    };
    for (std::string& line : byte_lines(data.bytes, C_INDENT, "0x", ", ", ","))
        lines.push_back(std::move(line));
    lines.push_back("};");
    lines.push_back("");
    lines.push_back("#endif");
    return lines;
}

std::string blocks_text(int columns, int rows) {
    return size_text(columns, rows, "x") + " blocks, row by row";
}

std::string bytes_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte: " : " bytes: ");
}

}  // namespace

// ---- Data blocks ----

SourceData charset_source(std::span<const Pattern> charset) {
    SourceData data{std::string(CHARSET_LABEL), {}, 1, ""};
    data.bytes.reserve(charset.size() * BLOCK_SIZE);
    for (const Pattern& pattern : charset)
        data.bytes.insert(data.bytes.end(), pattern.begin(), pattern.end());
    data.note = bytes_text(data.bytes.size()) + std::to_string(charset.size()) +
                (charset.size() == 1 ? " character" : " characters") + " of 8 bytes, top row first";
    return data;
}

SourceData character_map_source(std::span<const int> encoded_map, int columns, int rows) {
    SourceData data{std::string(CHARACTER_MAP_LABEL), map_to_bytes(encoded_map),
                    map_entry_size(encoded_map), ""};
    data.note =
        bytes_text(data.bytes.size()) + blocks_text(columns, rows) +
        (data.entry_size == 2 ? ", two bytes per block: the character within its set, then the set"
                              : ", one byte per block");
    return data;
}

SourceData d800_map_source(std::span<const int> exported_d800, int columns, int rows, bool packed) {
    SourceData data{std::string(D800_MAP_LABEL), {}, 1, ""};
    data.bytes.reserve(exported_d800.size());
    for (int value : exported_d800)
        data.bytes.push_back(static_cast<std::uint8_t>(value));
    data.note =
        bytes_text(data.bytes.size()) + blocks_text(columns, rows) +
        (packed ? ", two blocks per byte, the first in the high nibble" : ", one byte per block");
    return data;
}

SourceData char_colours_source(std::span<const int> exported_colours) {
    SourceData data{std::string(CHAR_COLOURS_LABEL), {}, 1, ""};
    data.bytes.reserve(exported_colours.size());
    for (int value : exported_colours)
        data.bytes.push_back(static_cast<std::uint8_t>(value));
    data.note = bytes_text(data.bytes.size()) +
                "the colour-RAM value of each character, in character set order";
    return data;
}

// ---- Files ----

std::vector<std::string> source_header_lines(SourceSyntax syntax, const ConversionResult& r) {
    const CommentForm& form = comment_form(syntax);
    std::vector<std::string> lines;
    lines.push_back(rule(form, form.open, ""));
    lines.push_back(std::string(form.line) + "KARVO - " +
                    std::string(source_syntax_info(syntax).name) + " export");
    lines.push_back(field(form, "Mode", std::string(screen_mode_name(r.mode))));
    lines.push_back(field(form, "Image size",
                          size_text(r.img_w, r.img_h, form.times) + "  (" +
                              size_text(r.chars_x, r.chars_y, form.times) + " blocks)"));
    if (r.mode == ScreenMode::ECM) {
        for (int n = 0; n < c64::ECM_BACKGROUNDS; ++n)
            lines.push_back(field(form, "BG" + std::to_string(n), colour(form, r.ecm_bgs[n])));
    } else {
        lines.push_back(field(form, "BG", colour(form, r.bg)));
    }
    if (r.mode == ScreenMode::MC) {
        lines.push_back(field(form, "MC0", colour(form, r.mc0)));
        lines.push_back(field(form, "MC1", colour(form, r.mc1)));
    }
    // The default palette goes unsaid, so that its files stay as they always were.
    if (!r.palette.is_default())
        lines.push_back(field(form, "Palette", palette_name(form, r.palette.name())));
    lines.push_back(field(form, "Unique chars", std::to_string(r.n_chars)));
    // A set shared with fixed characters or reserved slots, or coloured per character, says
    // what each part holds; other files stay as they always were.
    if (r.charset_slots.planned() || r.char_colour)
        lines.push_back(field(form, "Slots", slots_summary(r.charset_slots, r.char_colour)));
    lines.push_back(rule(form, form.close, form.close_end));
    lines.push_back("");
    return lines;
}

std::string source_text(SourceSyntax syntax, const ConversionResult& result,
                        const SourceData& data) {
    std::vector<std::string> lines = source_header_lines(syntax, result);
    switch (syntax) {
        case SourceSyntax::KickAssembler:
            lines.push_back(kick_assembler::list(data.label, entries(data)));
            break;
        case SourceSyntax::C:
            for (std::string& line : c_data(data))
                lines.push_back(std::move(line));
            break;
        default:
            for (std::string& line : assembler_data(syntax, data))
                lines.push_back(std::move(line));
            break;
    }
    return join(lines, "\n");
}

namespace kick_assembler {

std::string list(std::string_view var_name, std::span<const int> values, int values_per_line) {
    const std::size_t per_line = static_cast<std::size_t>(std::max(values_per_line, 1));
    std::string text = ".var " + std::string(var_name) + " = List().add(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text += i % per_line == 0 ? ",\n" : ",";
        text += hex("$", values[i]);
    }
    text += ")";
    return text;
}

}  // namespace kick_assembler

}  // namespace tessel
