// SPDX-License-Identifier: MIT
// Petmate's workspace as JSON, and the .64c font file.

#include "tessel/petmate_workspace.h"

#include <string_view>

#include "tessel/c64.h"
#include "tessel/errors.h"

namespace tessel {

namespace {

// The key the screens name the one font by.
constexpr std::string_view FONT_KEY = "custom_1";
constexpr int WORKSPACE_VERSION = 2;
constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";  // U+FFFD

[[noreturn]] void refuse(const std::string& what) {
    throw ConversionError("Petmate workspace: " + what);
}

// A shorter font passes, as font_bits fills it up; a longer one must stop here, or font_bits would
// cut it off silently.
void check_font(const std::vector<Pattern>& font) {
    if (font.size() > static_cast<std::size_t>(c64::CHARS_PER_SET))
        refuse(std::to_string(font.size()) + " characters, where at most " +
               std::to_string(c64::CHARS_PER_SET) + " fit");
}

// Accepts 0 to limit - 1 and throws at the first value outside that range.
void check_values(const std::vector<int>& values, int limit, const char* what) {
    for (int value : values)
        if (value < 0 || value >= limit)
            refuse(std::string(what) + " " + std::to_string(value) + " is not below " +
                   std::to_string(limit));
}

// Runs before any text is built. append_cells indexes codes and colours without looking at their
// sizes, so it relies on both holding exactly width x height values.
void check(const PetmateWorkspace& workspace) {
    check_font(workspace.font);
    if (workspace.screens.empty()) refuse("no screens");
    for (const PetmateScreen& screen : workspace.screens) {
        // A negative side makes this product meaningless, but the tests for sides below 1 come
        // first in the condition and refuse the screen before it is compared.
        const std::size_t cells = static_cast<std::size_t>(screen.width) * screen.height;
        if (screen.width < 1 || screen.height < 1 || screen.codes.size() != cells ||
            screen.colours.size() != cells)
            refuse("a screen of " + std::to_string(screen.width) + "x" +
                   std::to_string(screen.height) + " with " + std::to_string(screen.codes.size()) +
                   " codes and " + std::to_string(screen.colours.size()) + " colours");
        check_values(screen.codes, c64::CHARS_PER_SET, "screen code");
        check_values(screen.colours, c64::COLOURS, "colour");
        check_values({screen.background, screen.border}, c64::COLOURS, "colour");
    }
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 when it is none.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // C0 and C1 are left out because they could only begin overlong forms, so a two-byte sequence
    // needs no overlong test further down.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which would otherwise read past the end of a text cut off in
    // mid-sequence.
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC starts as 2, becomes 0x82, then 0x20AC, the
        // euro sign.
        code = code << 6 | (byte(k) & 0x3F);
    }
    // Overlong means a value that fits a shorter form: E0 80 80 decodes to 0, below 0x800, and is
    // refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The upper limit still matters for lead byte F4: F4 90 80 80 decodes to 0x110000.
    return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// Writes text as a quoted JSON string, one UTF-8 sequence at a time, so that the output stays
// well-formed whatever bytes a name holds.
void append_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_length(text, at);
        const char c = text[at];
        // Only one byte is skipped, so a good character right after a broken sequence survives: E2
        // 82 41 gives two replacement characters and then "A".
        if (length == 0) {
            out += REPLACEMENT_CHARACTER;
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += HEX[c >> 4];
            out += HEX[c & 15];
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out += '"';
}

// The comma goes before every value but the first, so an empty list comes out as [].
template <typename Number>
void append_list(std::string& out, const std::vector<Number>& values) {
    out += '[';
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0) out += ',';
        out += std::to_string(values[k]);
    }
    out += ']';
}

// One line per row of cells.
void append_cells(std::string& out, const PetmateScreen& screen) {
    out += "[\n";
    for (int row = 0; row < screen.height; ++row) {
        out += "        [";
        for (int column = 0; column < screen.width; ++column) {
            // Cells are stored row by row: on a screen 40 wide, row 2, column 3 is cell 83.
            const std::size_t cell = static_cast<std::size_t>(row) * screen.width + column;
            if (column > 0) out += ',';
            out += "{\"code\":" + std::to_string(screen.codes[cell]) +
                   ",\"color\":" + std::to_string(screen.colours[cell]) + '}';
        }
        // No comma after the last row, since JSON does not allow a trailing one.
        out += row + 1 < screen.height ? "],\n" : "]\n";
    }
    out += "      ]";
}

void append_screen(std::string& out, const PetmateScreen& screen) {
    out += "    {\"width\": " + std::to_string(screen.width) +
           ", \"height\": " + std::to_string(screen.height) +
           ", \"backgroundColor\": " + std::to_string(screen.background) +
           ", \"borderColor\": " + std::to_string(screen.border) + ", \"charset\": ";
    // The same key as the entry under customFonts in petmate_json; the two must match for the
    // screen to find its font.
    append_string(out, FONT_KEY);
    out += ", \"name\": ";
    append_string(out, screen.name);
    out += ",\n      \"framebuf\": ";
    append_cells(out, screen);
    out += '}';
}

// The font's 2048 bytes: its characters, then blank ones up to a full set.
std::vector<int> font_bits(const std::vector<Pattern>& font) {
    std::vector<int> bits;
    bits.reserve(c64::CHARSET_BYTES);
    for (const Pattern& character : font)
        bits.insert(bits.end(), character.begin(), character.end());
    // The zeros are the blank characters. resize would also shorten a longer list, which is why
    // both callers run check_font first.
    bits.resize(c64::CHARSET_BYTES, 0);
    return bits;
}

}  // namespace

std::string petmate_json(const PetmateWorkspace& workspace) {
    check(workspace);
    // The screens list holds indices into framebufs, which is written in the same order: three
    // screens give [0,1,2].
    std::vector<int> order(workspace.screens.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    // Each character keeps its own place, so screen codes index the font directly.
    std::vector<int> char_order(c64::CHARS_PER_SET);
    for (int k = 0; k < c64::CHARS_PER_SET; ++k)
        char_order[k] = k;

    std::string out = "{\n  \"version\": " + std::to_string(WORKSPACE_VERSION) + ",\n";
    out += "  \"screens\": ";
    append_list(out, order);
    out += ",\n  \"framebufs\": [\n";
    for (std::size_t k = 0; k < workspace.screens.size(); ++k) {
        append_screen(out, workspace.screens[k]);
        out += k + 1 < workspace.screens.size() ? ",\n" : "\n";
    }
    out += "  ],\n  \"customFonts\": {\n    ";
    append_string(out, FONT_KEY);
    out += ": {\"name\": ";
    append_string(out, workspace.font_name);
    out += ",\n      \"font\": {\"bits\": ";
    append_list(out, font_bits(workspace.font));
    out += ",\n        \"charOrder\": ";
    append_list(out, char_order);
    // Closes, in turn, the font, its entry, customFonts and the whole workspace.
    out += "}}\n  }\n}\n";
    return out;
}

// Yields the load address followed by the same padded bytes that petmate_json lists as bits, so
// its length does not depend on how many characters the font has.
std::vector<std::uint8_t> c64_font_bytes(const std::vector<Pattern>& font) {
    check_font(font);
    // Low byte first, the order in which a C64 program file carries its load address.
    std::vector<std::uint8_t> bytes{C64_FONT_LOAD_ADDRESS & 0xFF, C64_FONT_LOAD_ADDRESS >> 8};
    for (int bits : font_bits(font))
        bytes.push_back(static_cast<std::uint8_t>(bits));
    return bytes;
}

}  // namespace tessel
