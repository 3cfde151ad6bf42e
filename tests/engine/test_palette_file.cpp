// SPDX-License-Identifier: MIT

// Palette files: the VICE, GIMP and plain-list forms, and every way a file can be no palette.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/errors.h"
#include "tessel/palette_file.h"

namespace tessel::test {
namespace {

// Checks palette parsing on text built in memory, and loading on files in a temporary folder. The
// lines helper repeats a generator to make the text, and parse hands its bytes to
// parse_palette_file under a chosen file name, since the extension takes part in choosing the
// form. Good input is compared with the colours of colour_k or a named palette. Refused input is
// compared with the full error message, so both its wording and its line number are fixed here.
// The tests share nothing except the process's working folder, which one of them changes and puts
// back.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

Palette parse(const std::string& name, const std::string& text) {
    return parse_palette_file(bytes_of(text), name);
}

// Sixteen lines of a form, colour k made by line(k).
std::string lines(int count, const std::function<std::string(int)>& line) {
    std::string text;
    // The newline is added here, so a generator whose text ends in \r produces a Windows line end,
    // and one whose text holds a \n produces two lines of the file.
    for (int k = 0; k < count; ++k)
        text += line(k) + "\n";
    return text;
}

// Colour k of the palettes below: every channel different, one- and two-digit values.
Rgb8 colour_k(int k) {
    // Meant for k from 0 to 15: 16 * k then peaks at 240 and no cast wraps. For example, k = 10
    // gives (10, 160, 245).
    return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(16 * k),
            static_cast<std::uint8_t>(255 - k)};
}

// Takes 0 to 255: the buffer holds two digits and the terminator. 10 gives "0A".
std::string hex2(int value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

struct FormCase {
    const char* file;
    std::string text;
};

// All three texts hold the same sixteen colours, so a single expected table serves every form and
// file name.
TEST(PaletteFile, ReadsEveryForm) {
    const std::string vice =
        "#\n# VICE Palette file\n#\n# Syntax:\n# Red Green Blue Dither\n#\n\n" +
        lines(16, [](int k) {
            // The first channel is k itself, so hex2 gives it a leading zero that substr(1) drops.
            // k = 10 gives "A A0", a tab, then "F5 0  # After".
            const Rgb8 c = colour_k(k);
            // A one-digit field (c[0] < 16), a fourth field, a comment after the colour,
            // Windows line ends, lower case in every other line.
            std::string line = hex2(c[0]).substr(1) + " " + hex2(c[1]) + "\t" + hex2(c[2]) + " " +
                               std::to_string(k % 10) + "  # After";
            // Lowers the trailing comment as well as the digits. The cast to unsigned char is
            // needed because tolower is undefined for negative char values.
            if (k % 2)
                for (char& ch : line)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Each colour takes two lines of the file, and the comment line must not be counted as
            // a colour. The last \r joins the newline added by lines.
            return "# colour " + std::to_string(k) + "\r\n" + line + "\r";
        });
    // Twenty colours, four more than a palette holds: this form is expected to load with the first
    // sixteen, where the other two refuse a seventeenth.
    const std::string gimp =
        "GIMP Palette\nName: Test colours\nColumns: 4\n#\n" + lines(20, [](int k) {
            const Rgb8 c = colour_k(k % 16);
            // Every third line, from k = 0, has no name, so the name has to be optional.
            return std::to_string(c[0]) + "\t" + std::to_string(c[1]) + "  " +
                   std::to_string(c[2]) + (k % 3 ? "\tcolour " + std::to_string(k) : "");
        });
    // The three leading bytes are the UTF-8 byte order mark, which must not be taken for part of
    // the first colour.
    const std::string list = "\xEF\xBB\xBF" + lines(16, [](int k) {
                                 const Rgb8 c = colour_k(k);
                                 std::string line(k == 8 ? "\n" : "");  // a blank line
                                 line += k % 2 ? " #" : "#";
                                 line += hex2(c[0]) + hex2(c[1]) + hex2(c[2]);
                                 if (k % 2) line += "  \r";
                                 return line;
                             });
    // The same text appears under upper and lower case extensions, and a name without an extension
    // is read as a plain list.
    const FormCase cases[] = {
        {"mine.vpl", vice}, {"MINE.VPL", vice}, {"mine.gpl", gimp},
        {"gimp.txt", gimp},  // a GIMP palette by its first line, whatever the extension
        {"mine.txt", list}, {"mine", list},
    };
    Palette::Colours expected;
    for (int k = 0; k < c64::COLOURS; ++k)
        expected[k] = colour_k(k);
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.file);
        const Palette palette = parse(std::string("some/folder/") + c.file, c.text);
        EXPECT_EQ(palette.colours(), expected);
        EXPECT_EQ(palette.name(), c.file);  // the file's name, without its folder
    }
}

TEST(PaletteFile, LoadsAFileAndReportsAMissingOne) {
    TempDir dir;
    const Palette colodore = *named_palette("colodore");
    // The text of hex(k) serves as a whole line of the plain list, which makes this a round trip
    // through the file.
    write_bytes(dir / "colodore.txt", bytes_of(lines(16, [&](int k) { return colodore.hex(k); })));
    const Palette loaded = load_palette_file(dir / "colodore.txt");
    EXPECT_EQ(loaded.colours(), colodore.colours());
    EXPECT_EQ(loaded.name(), "colodore.txt");
    // A palette read from disk keeps where it came from (dir is absolute); one made from
    // bytes alone keeps no file.
    EXPECT_EQ(loaded.file(), dir / "colodore.txt");
    // The working folder belongs to the whole process, so it is put back before the check. The
    // relative name is expected to come back as an absolute path.
    const std::filesystem::path working_folder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Palette relative = load_palette_file("colodore.txt");
    std::filesystem::current_path(working_folder);
    EXPECT_EQ(relative.file(), dir / "colodore.txt");
    EXPECT_TRUE(
        parse_palette_file(read_bytes(dir / "colodore.txt"), "colodore.txt").file().empty());
    EXPECT_THROW(load_palette_file(dir / "missing.vpl"), FileError);
}

struct MalformedCase {
    const char* what;
    const char* file;
    std::string text;
    std::string message;  // after "Palette file <file>, "
};

TEST(PaletteFile, RefusesAMalformedFileNamingTheLine) {
    const auto vice_line = [](int) { return std::string("12 34 56"); };
    const auto gimp_line = [](int) { return std::string("1 2 3 name"); };
    const auto list_line = [](int) { return std::string("#123456"); };
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const MalformedCase cases[] = {
        {"empty", "a.vpl", "", "line 1: the file is empty."},
        {"empty list", "a.txt", "", "line 1: the file is empty."},
        {"only comments", "a.vpl", "# nothing\n\n", "line 2: no colours; a palette needs 16."},
        {"too few, VICE", "a.vpl", lines(15, vice_line),
         "line 15: the file ends after 15 colours; a palette needs 16."},
        {"too few, GIMP", "a.gpl", "GIMP Palette\n" + lines(3, gimp_line),
         "line 4: the file ends after 3 colours; a palette needs 16."},
        {"too few, list", "a.txt", lines(12, list_line) + "\n",
         "line 13: the file ends after 12 colours; a palette needs 16."},
        {"too many, VICE", "a.vpl", lines(17, vice_line), "line 17: more than 16 colours."},
        {"too many, list", "a.txt", lines(17, list_line), "line 17: more than 16 colours."},
        {"bad number, VICE", "a.vpl", "12 34 56\n12 G4 56\n",
         "line 2: \"G4\" is not a hexadecimal number of one or two digits."},
        {"three digits, VICE", "a.vpl", "12 34 100\n",
         "line 1: \"100\" is not a hexadecimal number of one or two digits."},
        {"two fields, VICE", "a.vpl", "12 34 56\n\n12 34  # 56\n",
         "line 3: expected RR GG BB in hexadecimal and an optional fourth field, got 2 fields."},
        {"five fields, VICE", "a.vpl", "12 34 56 0 0\n",
         "line 1: expected RR GG BB in hexadecimal and an optional fourth field, got 5 fields."},
        {"bad number, GIMP", "a.gpl", "GIMP Palette\n1 2 3 ok\n1 -2 3 bad\n",
         "line 3: \"-2\" is not a number 0-255."},
        {"past 255, GIMP", "a.gpl", "GIMP Palette\nName: x\n" + lines(15, gimp_line) + "0 256 0\n",
         "line 18: 256 is past 255."},
        {"a huge number, GIMP", "a.gpl", "GIMP Palette\n99999999999 0 0\n",
         "line 2: \"99999999999\" is not a number 0-255."},
        {"a bad line past the first 16, GIMP", "a.gpl",
         "GIMP Palette\n" + lines(16, gimp_line) + "1 2\n",
         "line 18: expected R G B in decimal and a name, got \"1 2\"."},
        {"no header, GIMP", "a.gpl", lines(16, gimp_line),
         "line 1: a GIMP palette starts with \"GIMP Palette\"."},
        {"bad line, list", "a.txt", "#123456\n#12345G\n",
         "line 2: expected #RRGGBB, got \"#12345G\"."},
        {"no hash, list", "a.txt", "123456\n", "line 1: expected #RRGGBB, got \"123456\"."},
        {"a long line shortened", "a.txt", "#" + std::string(40, '7') + "\n",
         "line 1: expected #RRGGBB, got \"#777777777777777…\"."},
        {"binary", "a.vpl", png, "line 2: binary data, not a palette."},
        {"binary list", "a.txt",
         std::string("#123456\n#12\0"
                     "3456\n",
                     17),
         "line 2: binary data, not a palette."},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Returning normally is the failure here. ADD_FAILURE records it without leaving the
            // loop, so the remaining cases still run.
            parse(c.file, c.text);
            ADD_FAILURE() << "accepted";
        } catch (const PaletteError& e) {
            EXPECT_EQ(e.what(), "Palette file " + std::string(c.file) + ", " + c.message);
        }
    }
}

TEST(PaletteFile, RefusesAFileLargerThanAnyPalette) {
    TempDir dir;
    std::string text = lines(16, [](int) { return std::string("#123456"); });
    // Padding with newlines adds only blank lines to a valid palette, so the size, one byte over
    // the limit, is the only ground for refusal.
    text.resize(PALETTE_FILE_MAX_BYTES + 1, '\n');
    write_bytes(dir / "big.txt", bytes_of(text));
    try {
        load_palette_file(dir / "big.txt");
        ADD_FAILURE() << "accepted";
    } catch (const PaletteError& e) {
        // The size message names the full path and no line, unlike the messages for malformed
        // text.
        EXPECT_EQ(e.what(), "Palette file " + (dir / "big.txt").string() +
                                ": larger than 1 MB, too large for a palette.");
    }
    text.resize(PALETTE_FILE_MAX_BYTES);  // at the limit: read
    write_bytes(dir / "big.txt", bytes_of(text));
    EXPECT_EQ(load_palette_file(dir / "big.txt").rgb8(15), (Rgb8{0x12, 0x34, 0x56}));
}

}  // namespace
}  // namespace tessel::test
