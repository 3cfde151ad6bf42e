// SPDX-License-Identifier: MIT

// Reading palette files: one line at a time, every line checked, and the first problem
// reported with its line number.

#include "tessel/palette_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/text.h"

namespace tessel {

namespace {

enum class Form { Vice, Gimp, List };

constexpr std::string_view GIMP_HEADER = "GIMP Palette";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr int CHANNEL_MAX = 255;
// Most characters of a field quoted in a message.
constexpr std::size_t QUOTED_LENGTH = 16;

// Control characters other than white space mark a binary file.
bool is_binary(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && !is_blank(c)) || byte == 0x7F;
}

std::vector<std::string_view> fields_of(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        text = strip_blanks(text);
        if (text.empty()) return fields;
        std::size_t end = 0;
        while (end < text.size() && !is_blank(text[end]))
            ++end;
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

// A field as a message shows it: printable ASCII, shortened.
std::string quoted(std::string_view field) {
    std::string text = "\"";
    for (std::size_t i = 0; i < field.size() && i < QUOTED_LENGTH; ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        text += byte >= 0x20 && byte < 0x7F ? field[i] : '?';
    }
    return text + (field.size() > QUOTED_LENGTH ? "…\"" : "\"");
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A hexadecimal number of min_digits to max_digits digits.
std::optional<int> hex_number(std::string_view text, std::size_t min_digits,
                              std::size_t max_digits) {
    if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
    int value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// The file's lines, a colour at a time; reports the first problem with its line.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
        : _text(reinterpret_cast<const char*>(bytes.data()), bytes.size()), _path(path) {
        if (_text.starts_with(UTF8_BOM)) _text.remove_prefix(UTF8_BOM.size());
    }

    // The next line without its line end; nothing after the last.
    std::optional<std::string_view> next_line() {
        if (_text.empty()) return std::nullopt;
        const std::size_t end = _text.find('\n');
        const std::string_view line = _text.substr(0, end);
        _text.remove_prefix(end == std::string_view::npos ? _text.size() : end + 1);
        ++_line;
        return line;
    }

    // Refuses a file with control characters, at the first line holding one, before its
    // form is read: a binary file is no palette whatever its first line says.
    void check_text() const {
        const auto binary = std::find_if(_text.begin(), _text.end(), is_binary);
        if (binary == _text.end()) return;
        fail_at(1 + static_cast<int>(std::count(_text.begin(), binary, '\n')),
                "binary data, not a palette");
    }

    // For a form whose colours past the palette's are passed over, not refused.
    void use_first_colours_only() { _first_only = true; }

    // Takes the next colour.
    void add(const Rgb8& colour) {
        if (_count == c64::COLOURS) {
            if (_first_only) return;
            fail("more than " + std::to_string(c64::COLOURS) + " colours");
        }
        _colours[_count++] = colour;
    }

    Palette palette() const {
        if (_line == 0) fail("the file is empty");
        if (_count == 0) fail("no colours; a palette needs " + std::to_string(c64::COLOURS));
        if (_count < c64::COLOURS)
            fail("the file ends after " + std::to_string(_count) + " colours; a palette needs " +
                 std::to_string(c64::COLOURS));
        return Palette(_colours, _path.filename().string());
    }

    [[noreturn]] void fail(const std::string& problem) const { fail_at(_line, problem); }

  private:
    [[noreturn]] void fail_at(int line, const std::string& problem) const {
        throw PaletteError("Palette file " + _path.string() + ", line " +
                           std::to_string(std::max(line, 1)) + ": " + problem + ".");
    }

    std::string_view _text;
    const std::filesystem::path& _path;
    int _line = 0;  // the number of the last line read
    Palette::Colours _colours{};
    int _count = 0;
    bool _first_only = false;
};

// "RR GG BB" and an optional fourth field, "#" starting a comment.
void read_vice(Reader& reader) {
    while (const auto line = reader.next_line()) {
        const std::vector<std::string_view> fields = fields_of(line->substr(0, line->find('#')));
        if (fields.empty()) continue;
        if (fields.size() < 3 || fields.size() > 4)
            reader.fail("expected RR GG BB in hexadecimal and an optional fourth field, got " +
                        std::to_string(fields.size()) + " fields");
        Rgb8 colour{};
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto value = hex_number(fields[i], 1, 2);
            if (!value)
                reader.fail(quoted(fields[i]) +
                            " is not a hexadecimal number of one or two digits");
            if (i < 3) colour[i] = static_cast<std::uint8_t>(*value);
        }
        reader.add(colour);
    }
}

// A decimal channel value 0-255.
int decimal_channel(Reader& reader, std::string_view field) {
    if (field.empty() || field.size() > 9 ||
        field.find_first_not_of("0123456789") != std::string_view::npos)
        reader.fail(quoted(field) + " is not a number 0-" + std::to_string(CHANNEL_MAX));
    const int value = std::stoi(std::string(field));
    if (value > CHANNEL_MAX)
        reader.fail(std::to_string(value) + " is past " + std::to_string(CHANNEL_MAX));
    return value;
}

// "GIMP Palette", then "Name:", "Columns:", "#" comments and "R G B name" lines.
void read_gimp(Reader& reader) {
    reader.use_first_colours_only();
    const auto first = reader.next_line();
    if (!first || strip_blanks(*first) != GIMP_HEADER)
        reader.fail("a GIMP palette starts with \"" + std::string(GIMP_HEADER) + "\"");
    while (const auto line = reader.next_line()) {
        const std::string_view text = strip_blanks(*line);
        if (text.empty() || text.front() == '#' || text.starts_with("Name:") ||
            text.starts_with("Columns:"))
            continue;
        const std::vector<std::string_view> fields = fields_of(text);
        if (fields.size() < 3)
            reader.fail("expected R G B in decimal and a name, got " + quoted(text));
        Rgb8 colour{};
        for (int ch = 0; ch < 3; ++ch)
            colour[ch] = static_cast<std::uint8_t>(decimal_channel(reader, fields[ch]));
        reader.add(colour);
    }
}

// "#RRGGBB" lines.
void read_list(Reader& reader) {
    while (const auto line = reader.next_line()) {
        const std::string_view text = strip_blanks(*line);
        if (text.empty()) continue;
        const auto value = text.front() == '#' ? hex_number(text.substr(1), 6, 6) : std::nullopt;
        if (!value) reader.fail("expected #RRGGBB, got " + quoted(text));
        reader.add({static_cast<std::uint8_t>(*value >> 16), static_cast<std::uint8_t>(*value >> 8),
                    static_cast<std::uint8_t>(*value)});
    }
}

Form form_of(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    const std::string extension = ascii_lower(path.extension().string());
    if (extension == VICE_PALETTE_EXTENSION) return Form::Vice;
    if (extension == GIMP_PALETTE_EXTENSION) return Form::Gimp;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with(UTF8_BOM)) text.remove_prefix(UTF8_BOM.size());
    return strip_blanks(text.substr(0, text.find('\n'))) == GIMP_HEADER ? Form::Gimp : Form::List;
}

}  // namespace

std::string palette_file_extension_list() {
    std::string list;
    for (std::string_view extension : PALETTE_FILE_EXTENSIONS)
        list += (list.empty() ? "" : ", ") + std::string(extension);
    return list;
}

Palette parse_palette_file(std::span<const std::uint8_t> bytes, const std::filesystem::path& path) {
    Reader reader(bytes, path);
    reader.check_text();
    switch (form_of(bytes, path)) {
        case Form::Vice:
            read_vice(reader);
            break;
        case Form::Gimp:
            read_gimp(reader);
            break;
        case Form::List:
            read_list(reader);
            break;
    }
    return reader.palette();
}

Palette load_palette_file(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_file(path, PALETTE_FILE_MAX_BYTES + 1);
    if (bytes.size() > PALETTE_FILE_MAX_BYTES)
        throw PaletteError("Palette file " + path.string() + ": larger than " +
                           std::to_string(PALETTE_FILE_MAX_BYTES >> 20) +
                           " MB, too large for a palette.");
    const Palette read = parse_palette_file(bytes, path);
    // The path as it was meant when read, whatever the working folder becomes later.
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(path, error);
    return Palette(read.colours(), read.name(), error ? path : std::move(file));
}

}  // namespace tessel
