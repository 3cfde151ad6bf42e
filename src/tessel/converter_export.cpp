// Binary and KickAssembler exports: the screen and colour-RAM values of a conversion, the map
// byte widths, the D800 nibble packing and the files built from them.

#include <algorithm>
#include <cstdio>
#include <string>

#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Used as a multiplier, not a bit count: background selector 2 adds 2 * 64 = 128 to a screen code.
constexpr int ECM_SELECTOR_SHIFT = 64;  // screen code bits 6-7 select the ECM background
// The selector can be added to a character number without a carry only while ECM numbers stay
// below 64, so the two constants must change together.
static_assert(ECM_SELECTOR_SHIFT == Converter::ECM_MAX_CHARS);
constexpr int MC_COLOUR_RAM_FLAG = 8;  // colour-RAM bit 3 makes a cell multicolour
constexpr int KAS_LABEL_WIDTH = 12;

// "$" and at least two lower-case hex digits: $00, $0a, $ff, $100, $7ff.
std::string kas_value(int value) {
    char buffer[16];
    // Two digits is a minimum width, so values above 255 grow instead of being cut; 16 characters
    // hold the longest 32-bit result with its terminator.
    std::snprintf(buffer, sizeof buffer, "$%02x", static_cast<unsigned>(value));
    return buffer;
}

std::string kas_field(std::string label, const std::string& value) {
    // Pads short labels so the colons line up. The max keeps resize from truncating a label longer
    // than the column.
    label.resize(std::max<std::size_t>(label.size(), KAS_LABEL_WIDTH), ' ');
    return "//  " + label + ": " + value;
}

std::string kas_colour(int colour) {
    // The range check comes before the table lookup, so a colour outside the palette is printed as
    // "unknown" instead of indexing past the names.
    const std::string_view name =
        Palette::is_index(colour) ? Palette::NAMES[colour] : std::string_view("unknown");
    return kas_value(colour) + "  (" + std::string(name) + ")";
}

std::string kas_rule() {
    std::string rule = "// ";
    // Appended as a string because the box-drawing character does not fit in a single char.
    for (int i = 0; i < 52; ++i)
        rule += "\u2550";
    return rule;
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += separator;
        text += lines[i];
    }
    return text;
}

// Keeps only the low eight bits of each value, so the caller must ensure the values fit in a byte.
std::vector<std::uint8_t> as_bytes(const std::vector<int>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

}  // namespace

// ---- Binary exports ----

std::vector<std::uint8_t> Converter::map_to_bytes(std::span<const int> values) {
    std::vector<std::uint8_t> bytes;
    // One width serves the whole map: a single value of 256 or more makes every entry two bytes,
    // so {5, 256} becomes 5, 0, 0, 1.
    if (map_entry_size(values) == 1) {
        bytes.reserve(values.size());
        for (int value : values)
            bytes.push_back(static_cast<std::uint8_t>(value));
        return bytes;
    }
    bytes.reserve(values.size() * 2);
    for (int value : values) {
        // Low byte first: character 300 is written as 44, then 1, meaning character 44 of set 1.
        bytes.push_back(static_cast<std::uint8_t>(value % CHARS_PER_SET));  // within its set
        bytes.push_back(static_cast<std::uint8_t>(value / CHARS_PER_SET));  // which set
    }
    return bytes;
}

// An empty list counts as one byte per entry, since all_of holds for an empty range.
int Converter::map_entry_size(std::span<const int> values) {
    return std::all_of(values.begin(), values.end(),
                       [](int value) { return value < CHARS_PER_SET; })
               ? 1
               : 2;
}

std::vector<int> Converter::pack_d800_nibbles(std::span<const int> values) {
    std::vector<int> packed;
    packed.reserve((values.size() + 1) / 2);
    for (std::size_t i = 0; i < values.size(); i += 2) {
        // Each value is cut to four bits so it cannot spill into its neighbour: {1, 14, 6} packs
        // to $1e, $60.
        const int high = values[i] & 15;
        const int low = i + 1 < values.size() ? values[i + 1] & 15 : 0;
        packed.push_back(high * 16 + low);
    }
    return packed;
}

std::vector<int> Converter::_encoded_char_map() const {
    // Works on a copy, so the stored map keeps plain character numbers for the other methods.
    std::vector<int> encoded(_char_map);
    if (_screen_mode == ScreenMode::ECM) {
        // Character 5 on background 2 becomes 5 + 128 = 133. The second bound keeps the loop
        // inside the block colours if the two lists differ in length.
        for (std::size_t i = 0; i < encoded.size() && i < _block_ci.size(); ++i)
            encoded[i] += _block_ci[i].bg_sel * ECM_SELECTOR_SHIFT;
    }
    return encoded;
}

std::vector<int> Converter::_exported_d800_map(bool compress) const {
    std::vector<int> exported(_d800_map);
    // MC colours are 0..7, so adding 8 sets bit 3 without touching the colour: 6 becomes 14. In
    // the other modes the map holds foreground colours and stays unchanged.
    if (_screen_mode == ScreenMode::MC) {
        for (int& value : exported)
            value += MC_COLOUR_RAM_FLAG;
    }
    // Packing comes last so that each nibble already carries the multicolour flag.
    return compress ? pack_d800_nibbles(exported) : exported;
}

void Converter::save_bin(const fs::path& path) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(_charset.size() * BLOCK_SIZE);
    // Patterns go out in character-number order, so the data of character n starts at byte n * 8.
    for (const Pattern& pattern : _charset)
        bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    write_file_atomic(path, bytes);
}

void Converter::save_map_bin(const fs::path& path) const {
    const std::vector<int> encoded = _encoded_char_map();
    // The test uses the encoded values, because these are what get narrowed. ECM still fits, at
    // most 63 + 3 * 64 = 255. Throwing here leaves the target file unwritten.
    if (map_entry_size(encoded) != 1)
        throw ConversionError("The one-byte character map holds at most " +
                              std::to_string(CHARS_PER_SET) + " characters (current: " +
                              std::to_string(n_chars) + "); write it with two bytes per entry.");
    write_file_atomic(path, as_bytes(encoded));
}

void Converter::save_d800_bin(const fs::path& path, bool compress) const {
    write_file_atomic(path, as_bytes(_exported_d800_map(compress)));
}

// ---- KickAssembler source exports ----

std::vector<std::string> Converter::_kas_header() const {
    std::vector<std::string> lines;
    lines.push_back(kas_rule());
    lines.push_back("//  KARVO - KickAssembler export");
    lines.push_back(kas_field("Mode", mode));
    lines.push_back(kas_field("Image size", std::to_string(img_w) + "\u00d7" +
                                                std::to_string(img_h) + "  (" +
                                                std::to_string(chars_x) + "\u00d7" +
                                                std::to_string(chars_y) + " blocks)"));
    // ECM blocks choose among four backgrounds, so all four are listed in selector order in place
    // of the single one.
    if (_screen_mode == ScreenMode::ECM) {
        for (int n = 0; n < 4; ++n)
            lines.push_back(kas_field("BG" + std::to_string(n), kas_colour(ecm_bgs[n])));
    } else {
        lines.push_back(kas_field("BG", kas_colour(bg)));
    }
    if (_screen_mode == ScreenMode::MC) {
        lines.push_back(kas_field("MC0", kas_colour(mc0)));
        lines.push_back(kas_field("MC1", kas_colour(mc1)));
    }
    lines.push_back(kas_field("Unique chars", std::to_string(n_chars)));
    lines.push_back(kas_rule());
    lines.push_back("");
    return lines;
}

std::string Converter::_kas_list(std::string_view var_name, std::span<const int> values,
                                 int values_per_line) {
    // At least one value per line, which also keeps the modulo below from dividing by zero.
    const std::size_t per_line = static_cast<std::size_t>(std::max(values_per_line, 1));
    std::string text = ".var " + std::string(var_name) + " = List().add(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The break follows the comma, so with 40 per line the value at index 40 starts the second
        // line. An empty list yields "List().add()".
        if (i > 0) text += i % per_line == 0 ? ",\n" : ",";
        text += kas_value(values[i]);
    }
    text += ")";
    return text;
}

// Values are written as text, so unlike save_map_bin this has no 256-character limit: character
// 300 appears as $12c.
std::string Converter::get_map_text() const {
    std::vector<std::string> lines = _kas_header();
    lines.push_back(_kas_list("character_map", _encoded_char_map()));
    return join(lines, "\n");
}

std::string Converter::get_d800_text(bool compress) const {
    std::vector<std::string> lines = _kas_header();
    lines.push_back(_kas_list("d800_map", _exported_d800_map(compress)));
    return join(lines, "\n");
}

void Converter::save_charset_asm(const fs::path& path) const {
    std::vector<int> values;
    values.reserve(_charset.size() * BLOCK_SIZE);
    // Widens the pattern bytes to int, the element type _kas_list takes, in the same order as
    // save_bin.
    for (const Pattern& pattern : _charset)
        values.insert(values.end(), pattern.begin(), pattern.end());
    std::vector<std::string> lines = _kas_header();
    lines.push_back(_kas_list("charset_data", values));
    write_file_atomic(path, as_text_file(join(lines, "\n")));
}

void Converter::save_map_asm(const fs::path& path) const {
    write_file_atomic(path, as_text_file(get_map_text()));
}

}  // namespace tessel
