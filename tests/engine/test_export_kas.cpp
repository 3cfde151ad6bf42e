// SPDX-License-Identifier: MIT

// KickAssembler source exports: header lines per mode, list layout and value format, and the
// files as written (line ends, no byte order mark).

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/file_io.h"
#include "tessel/source_text.h"

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::ExportFormat;
using tessel::Pattern;
using tessel::ScreenMode;
using tessel::test::TempDir;

// Both the first and the last comment line of a header. The comparisons are byte for byte, so
// these multi-byte characters and the × in the size line must match the exporter's UTF-8 exactly.
const std::string RULE = "// ════════════════════════════════════════════════════";

// A picture of cols x rows blocks; block i shows pattern_of(i) in white on black.
fs::path draw_blocks(const fs::path& path, int cols, int rows,
                     const std::function<Pattern(int)>& pattern_of) {
    return tessel::test::write_png(
        path, tessel::test::make_palette_image(cols * 8, rows * 8, [&](int x, int y) {
            // Blocks are numbered row by row from the top left: with 40 columns, pixel (9, 8) lies
            // in block 1 * 40 + 1 = 41.
            const int block = (y / 8) * cols + x / 8;
            // Bit 7 is the leftmost pixel of a row, so 0x81 sets pixels 0 and 7. The shift binds
            // tighter than &, and & tighter than ?:, so this reads as one bit test choosing
            // palette index 1 (white) or 0 (black).
            return pattern_of(block)[y % 8] >> (7 - x % 8) & 1 ? 1 : 0;
        }));
}

// Splits at '\n' and keeps what follows the last one, so "a\n" gives "a" and an empty line, and an
// empty text gives one empty line. A stray final line end therefore shows up as an extra line in
// the tests' counts.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line end is npos and the count is far too large, but substr cuts it to what
        // is left. start is at most text.size(), which substr still accepts.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// The list lines of an export text: everything after the header's empty line.
std::vector<std::string> list_lines(const std::string& text) {
    const std::vector<std::string> lines = split_lines(text);
    std::size_t i = 0;
    while (i < lines.size() && !lines[i].empty())
        ++i;
    // Skips the empty line itself. If the text has none, i is already lines.size() and i + 1 would
    // point past the end, so min turns that case into an empty result.
    return {lines.begin() + std::min(i + 1, lines.size()), lines.end()};
}

// Counts values by their '$' prefix, which works for two and three digits alike. Header colour
// lines contain a '$' too, so pass list lines.
int count_values(const std::string& line) {
    int n = 0;
    for (char ch : line)
        n += ch == '$';
    return n;
}

// Builds the expected file from the text form: each '\n' becomes the platform's line end and one
// more closes the last line, which the text form leaves open.
std::string with_file_line_ends(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += tessel::LINE_END;
        else
            out += ch;
    }
    return out + std::string(tessel::LINE_END);
}

// ---- The documented example ----

TEST(ExportKas, CharacterMapFileOfTheTwoBlockExampleIsExact) {
    TempDir dir;
    // Block 0 all blue (a blank character), block 1 a white cross on blue.
    const fs::path png = tessel::test::write_png(
        dir / "two.png", tessel::test::make_palette_image(16, 8, [](int x, int y) {
            // The two diagonals of block 1: row 0 sets x = 8 and x = 15, row 3 sets x = 11 and x =
            // 12. Indices 1 and 6 are white and blue.
            return x >= 8 && (x - 8 == y || x - 8 == 7 - y) ? 1 : 6;
        }));
    Converter c;
    // With bg = 6 the first block has no foreground pixel at all, so it becomes the blank
    // character 0 and the cross becomes character 1.
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .bg = 6, .max_chars = 256}));
    ASSERT_EQ(c.result().char_map, (std::vector<int>{0, 1}));

    // The two line ends after the second RULE make the empty line that list_lines looks for. There
    // is none after the closing bracket, because the text form ends with the list.
    const std::string expected = RULE +
                                 "\n"
                                 "//  KARVO - KickAssembler export\n"
                                 "//  Mode        : HI\n"
                                 "//  Image size  : 16×8  (2×1 blocks)\n"
                                 "//  BG          : $06  (blue)\n"
                                 "//  Unique chars: 2\n" +
                                 RULE +
                                 "\n"
                                 "\n"
                                 ".var character_map = List().add($00,$01)";
    EXPECT_EQ(c.char_map_text(), expected);

    c.save_char_map(dir / "map.asm", ExportFormat::Source);
    EXPECT_EQ(tessel::test::read_text(dir / "map.asm"), with_file_line_ends(expected));
}

// ---- Headers per mode ----

struct HeaderCase {
    // settings goes to the conversion unchanged; colour_lines holds just the header lines expected
    // between the image size and the character count.
    tessel::ConversionSettings settings;
    std::vector<std::string> colour_lines;
};

TEST(ExportKasHeader, ColourLinesFollowTheMode) {
    // The HI case sets mc0 and mc1 as well, to show that colours the mode does not use stay out of
    // the header. The ECM case lists its four backgrounds in the order of ecm_bgs.
    const std::vector<HeaderCase> cases = {
        {{.mode = ScreenMode::HI, .bg = 14, .mc0 = 3, .mc1 = 4},
         {"//  BG          : $0e  (light blue)"}},
        {{.mode = ScreenMode::MC, .bg = 0, .mc0 = 10, .mc1 = 15},
         {"//  BG          : $00  (black)", "//  MC0         : $0a  (light red)",
          "//  MC1         : $0f  (light gray)"}},
        {{.mode = ScreenMode::ECM, .bg = 11, .ecm_bgs = tessel::EcmBackgrounds{11, 2, 9, 12}},
         {"//  BG0         : $0b  (dark gray)", "//  BG1         : $02  (red)",
          "//  BG2         : $09  (brown)", "//  BG3         : $0c  (gray)"}},
    };
    TempDir dir;
    // 24 x 9 pixels: padded to 24 x 16, 3 x 2 blocks.
    const fs::path png = tessel::test::write_png(
        dir / "p.png", tessel::test::make_palette_image(
                           24, 9, [](int x, int y) { return (x * 7 + y * 3) % 5 == 0 ? 1 : 0; }));
    for (const auto& tc : cases) {
        const std::string mode(tessel::screen_mode_name(tc.settings.mode));
        SCOPED_TRACE(mode);
        Converter c;
        c.adopt(Converter::build(png, tc.settings));
        std::vector<std::string> expected = {
            RULE,
            "//  KARVO - KickAssembler export",
            "//  Mode        : " + mode,
            "//  Image size  : 24×16  (3×2 blocks)",
        };
        expected.insert(expected.end(), tc.colour_lines.begin(), tc.colour_lines.end());
        // The count comes from the result, as this test is about the layout of the header and not
        // about how many characters the picture needs.
        expected.push_back("//  Unique chars: " + std::to_string(c.result().n_chars));
        expected.push_back(RULE);
        expected.push_back("");
        EXPECT_EQ(tessel::source_header_lines(tessel::SourceSyntax::KickAssembler, c.result()),
                  expected);
        // The same header heads every text.
        const std::vector<std::string> d800 = split_lines(c.d800_map_text());
        // Must be fatal: the range below would run past the end of a shorter text. Greater, not
        // equal, because at least one list line has to follow the header.
        ASSERT_GT(d800.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(d800.begin(), d800.begin() + expected.size()), expected);
    }
}

// ---- List layout ----

TEST(ExportKasList, ValuesAreLowerCaseHexWithAtLeastTwoDigits) {
    // The edges of the format: 0 and 10 are padded to $00 and $0a, 255 is the last value with two
    // digits, 256 needs three, and 2047 is the last index of a set of 2048 characters.
    const std::vector<int> values = {0, 10, 255, 256, 2047};
    EXPECT_EQ(tessel::kick_assembler::list("v", values),
              ".var v = List().add($00,$0a,$ff,$100,$7ff)");
}

TEST(ExportKasList, FortyValuesPerLineOnlyTheLastShorter) {
    // values -> expected values per line
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {1}}, {40, {40}}, {41, {40, 1}}, {80, {40, 40}}, {81, {40, 40, 1}}, {2048, {}},
    };
    for (const auto& [count, expected_in] : cases) {
        SCOPED_TRACE(count);
        std::vector<int> expected = expected_in;
        if (count == 2048) {  // 51 full lines and one of 8
            expected.assign(51, 40);
            expected.push_back(8);
        }
        std::vector<int> values(count);
        for (int i = 0; i < count; ++i)
            values[i] = i % 256;
        const std::vector<std::string> lines =
            split_lines(tessel::kick_assembler::list("data", values));
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(count_values(lines[i]), expected[i]) << "line " << i;
            // The comma stays at the end of the broken line, so a continuation starts directly
            // with a value, and the closing bracket appears on the last line alone.
            EXPECT_EQ(lines[i].back(), i + 1 == lines.size() ? ')' : ',') << "line " << i;
            EXPECT_EQ(lines[i].rfind(".var data = List().add($", 0) == 0, i == 0) << "line " << i;
        }
    }
}

TEST(ExportKasList, SecondLineStartsWithTheFortyFirstValue) {
    std::vector<int> values(41);
    for (int i = 0; i < 41; ++i)
        values[i] = i;
    const std::vector<std::string> lines = split_lines(tessel::kick_assembler::list("m", values));
    ASSERT_EQ(lines.size(), 2u);
    // Nine characters cover the last two values with their commas: 38 and 39 are $26 and $27. The
    // next line then begins with 40, $28, without any indentation.
    EXPECT_EQ(lines[0].substr(lines[0].size() - 9), ",$26,$27,");
    EXPECT_EQ(lines[1], "$28)");
}

// ---- Files and texts of real conversions ----

// 40 x 25 blocks, block i showing pattern i mod 256 (patterns all distinct and non-blank).
class ExportKasFullScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        const fs::path png = draw_blocks(dir / "screen.png", 40, 25, [](int b) {
            // The second byte keeps pattern 0 from being blank. Blocks 0 to 255 introduce the 256
            // patterns in order, and the remaining 744 blocks repeat them.
            return Pattern{static_cast<std::uint8_t>(b % 256), 0x81, 0, 0, 0, 0, 0, 0};
        });
        c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 256}));
        // The tests below rely on the set being exactly full, 256 * 8 = 2048 bytes. A fatal
        // failure in SetUp makes the framework skip the test body.
        ASSERT_EQ(c.result().n_chars, 256);
    }
    TempDir dir;
    Converter c;
};

TEST_F(ExportKasFullScreen, CharsetFileHasEveryByteIn51FullLinesAndOneOf8) {
    c.save_charset(dir / "charset.asm", ExportFormat::Source);
    const std::string file = tessel::test::read_text(dir / "charset.asm");
    ASSERT_GE(file.size(), 3u);
    EXPECT_NE(file.substr(0, 3), "\xEF\xBB\xBF");  // no byte order mark
    ASSERT_EQ(file.substr(file.size() - tessel::LINE_END.size()), tessel::LINE_END);
    EXPECT_NE(file.substr(file.size() - 2 * tessel::LINE_END.size(), tessel::LINE_END.size()),
              tessel::LINE_END);  // exactly one line end after the last line

    // Without this cut split_lines would return an empty 53rd line.
    std::string text = file.substr(0, file.size() - tessel::LINE_END.size());
    if (tessel::LINE_END != "\n") {
        std::string lf;
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text.compare(i, tessel::LINE_END.size(), tessel::LINE_END) == 0) {
                lf += '\n';
                // The loop's own ++i steps over the last byte of the line end, so for "\r\n" just
                // one more is skipped here.
                i += tessel::LINE_END.size() - 1;
            } else {
                lf += text[i];
            }
        text = lf;
    }
    const std::vector<std::string> lines = list_lines(text);
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(count_values(lines[50]), 40);
    EXPECT_EQ(count_values(lines[51]), 8);
    EXPECT_EQ(lines[0].rfind(".var charset_data = List().add(", 0), 0u);
    // Character 1 is block 1's pattern: 01 81 00 00 00 00 00 00.
    EXPECT_NE(lines[0].find("$01,$81,$00,$00,$00,$00,$00,$00"), std::string::npos);
    // The last eight values are character 255, whose first byte is 255 = $ff. They are what
    // remains after 51 * 40 = 2040 values.
    EXPECT_EQ(lines[51], "$ff,$81,$00,$00,$00,$00,$00,$00)");
    EXPECT_NE(text.find("//  Unique chars: 256"), std::string::npos);
}

TEST_F(ExportKasFullScreen, FullMapGives25LinesOf40) {
    const std::vector<std::string> lines = list_lines(c.char_map_text());
    ASSERT_EQ(lines.size(), 25u);
    for (const auto& line : lines)
        EXPECT_EQ(count_values(line), 40);
    // The patterns repeat after 256 blocks: 998 - 768 = 230 = $e6 and 999 - 768 = 231 = $e7.
    EXPECT_EQ(lines[24].substr(lines[24].size() - 9), ",$e6,$e7)");  // blocks 998, 999
}

TEST(ExportKasTexts, MapOfMoreThan256CharactersKeepsThreeDigitValues) {
    TempDir dir;
    const fs::path png = draw_blocks(dir / "2048.png", 64, 32, [](int b) {
        // Low and high byte of the block number make the 64 * 32 = 2048 patterns distinct, and
        // 0x42 keeps block 0 from being blank.
        return Pattern{static_cast<std::uint8_t>(b & 0xFF),
                       static_cast<std::uint8_t>(b >> 8),
                       0x42,
                       0,
                       0,
                       0,
                       0,
                       0};
    });
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::HI, .max_chars = 2048}));
    ASSERT_EQ(c.result().n_chars, 2048);
    const std::vector<std::string> lines = list_lines(c.char_map_text());
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_NE(lines[6].find("$ff,$100,$101,"), std::string::npos);  // values 240..279
    EXPECT_EQ(lines[51].substr(lines[51].size() - 11), ",$7fe,$7ff)");
}

TEST(ExportKasTexts, D800TextIsPackedOnRequest) {
    TempDir dir;
    // MC: block 0 shared colours only (colour RAM 0 -> 8), block 1 yellow (7 -> 15), block 2
    // red (2 -> 10).
    const fs::path png = tessel::test::write_png(
        dir / "mc.png", tessel::test::make_palette_image(24, 8, [](int x, int y) {
            // The upper half of blocks 1 and 2 is solid in the block's own colour. Elsewhere the
            // colours change every two pixels, matching the double-width pixels of multicolour
            // mode.
            if (x >= 8 && y < 4) return x >= 16 ? 2 : 7;
            return x % 4 < 2 ? 0 : 11;
        }));
    Converter c;
    c.adopt(Converter::build(png, {.mode = ScreenMode::MC, .mc0 = 11, .mc1 = 12, .max_chars = 16}));
    // The stored map holds the plain colours; the bit with value 8, which turns multicolour on for
    // a cell, appears in the exported values alone.
    ASSERT_EQ(c.result().d800_map, (std::vector<int>{0, 7, 2}));
    EXPECT_EQ(list_lines(c.d800_map_text()),
              std::vector<std::string>{".var d800_map = List().add($08,$0f,$0a)"});
    // Two blocks share a byte, the first in the high half: 8 and 15 give $8f. The third block has
    // no partner, so 10 gives $a0 with a zero low half.
    EXPECT_EQ(list_lines(c.d800_map_text({.compress_d800 = true})),
              std::vector<std::string>{".var d800_map = List().add($8f,$a0)"});
    EXPECT_EQ(c.d800_map_text().back(), ')');  // no final line end in the text form
}

}  // namespace
