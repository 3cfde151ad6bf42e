// SPDX-License-Identifier: MIT

// Source syntaxes: their words and extensions, and the exact text of each syntax's files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessel/palette.h"
#include "tessel/source_text.h"

namespace {

using tessel::ConversionResult;
using tessel::ScreenMode;
using tessel::SourceSyntax;

// A word has to match as a whole, with letter case alone ignored. The parser's result compares
// equal to a syntax when the word is known and converts to false when it is not, so an unknown
// word is told apart from every real syntax instead of falling back to a default.
TEST(SourceSyntax, WordsAreReadInAnyLetterCase) {
    const std::vector<std::pair<std::string, SourceSyntax>> cases{
        {"kick", SourceSyntax::KickAssembler},
        {"KICK", SourceSyntax::KickAssembler},
        {"acme", SourceSyntax::Acme},
        {"Acme", SourceSyntax::Acme},
        {"64tass", SourceSyntax::Tass64},
        {"64TASS", SourceSyntax::Tass64},
        {"ca65", SourceSyntax::Ca65},
        {"CA65", SourceSyntax::Ca65},
        {"c", SourceSyntax::C},
        {"C", SourceSyntax::C},
    };
    for (const auto& [word, syntax] : cases)
        EXPECT_EQ(tessel::parse_source_syntax(word), syntax) << word;
    // Near misses must be refused: the enumerator's own spelling "KickAssembler", the C extension
    // "h", and "acme" with a space before or after it, which shows that the parser does not trim
    // its input.
    for (const std::string word :
         {"", "kickass", "KickAssembler", "asm", " acme", "acme ", "cc65", "tass", "h", "c89"})
        EXPECT_FALSE(tessel::parse_source_syntax(word)) << word;
}

// The 64tass and ca65 syntaxes share ".s", so an extension alone cannot tell which syntax a file
// was written in. Each extension includes its leading dot.
TEST(SourceSyntax, ExtensionsOfTheSaveDialogs) {
    const std::vector<std::pair<SourceSyntax, std::string>> cases{
        {SourceSyntax::KickAssembler, ".asm"},
        {SourceSyntax::Acme, ".a"},
        {SourceSyntax::Tass64, ".s"},
        {SourceSyntax::Ca65, ".s"},
        {SourceSyntax::C, ".h"},
    };
    for (const auto& [syntax, extension] : cases)
        EXPECT_EQ(tessel::source_syntax_info(syntax).extension, extension);
}

// What a header states: the mode, the padded size, the shared colours, the characters.
ConversionResult header_facts(ScreenMode mode, int img_w, int img_h, int bg, int mc0, int mc1,
                              tessel::EcmBackgrounds ecm_bgs, int n_chars) {
    // Fields not assigned below keep their defaults. That includes the palette, which is why
    // headers built from this result have no palette line until a test sets another one.
    ConversionResult r;
    r.mode = mode;
    r.img_w = img_w;
    r.img_h = img_h;
    // Integer division drops a partial block, so callers pass sizes that are already padded to
    // multiples of 8: 320x200 gives 40x25 blocks.
    r.chars_x = img_w / 8;
    r.chars_y = img_h / 8;
    r.bg = bg;
    r.mc0 = mc0;
    r.mc1 = mc1;
    r.ecm_bgs = ecm_bgs;
    r.n_chars = n_chars;
    return r;
}

// The two-block HI example: 16x8 pixels on blue, two characters, character map 0, 1.
const ConversionResult TWO_BLOCKS = header_facts(ScreenMode::HI, 16, 8, 6, 0, 0, {}, 2);

TEST(SourceSyntax, CharacterMapFileOfTheTwoBlockExampleInEachSyntax) {
    // The texts are compared byte for byte, so spacing and the missing newline at the end count
    // too. KickAssembler's header uses non-ASCII rules and multiplication signs, while the other
    // four stay within ASCII. KickAssembler also has no note above its data, ca65 exports its
    // label, and C wraps the array in an include guard whose suffix is part of the expected text.
    const std::vector<std::pair<SourceSyntax, std::string>> cases{
        {SourceSyntax::KickAssembler,
         "// ════════════════════════════════════════════════════\n"
         "//  KARVO - KickAssembler export\n"
         "//  Mode        : HI\n"
         "//  Image size  : 16×8  (2×1 blocks)\n"
         "//  BG          : $06  (blue)\n"
         "//  Unique chars: 2\n"
         "// ════════════════════════════════════════════════════\n"
         "\n"
         ".var character_map = List().add($00,$01)"},
        {SourceSyntax::Acme,
         "; ====================================================\n"
         ";  KARVO - ACME export\n"
         ";  Mode        : HI\n"
         ";  Image size  : 16x8  (2x1 blocks)\n"
         ";  BG          : $06  (blue)\n"
         ";  Unique chars: 2\n"
         "; ====================================================\n"
         "\n"
         "; 2 bytes: 2x1 blocks, row by row, one byte per block\n"
         "character_map\n"
         "        !byte $00,$01"},
        {SourceSyntax::Tass64,
         "; ====================================================\n"
         ";  KARVO - 64tass export\n"
         ";  Mode        : HI\n"
         ";  Image size  : 16x8  (2x1 blocks)\n"
         ";  BG          : $06  (blue)\n"
         ";  Unique chars: 2\n"
         "; ====================================================\n"
         "\n"
         "; 2 bytes: 2x1 blocks, row by row, one byte per block\n"
         "character_map\n"
         "        .byte $00,$01"},
        {SourceSyntax::Ca65,
         "; ====================================================\n"
         ";  KARVO - ca65 export\n"
         ";  Mode        : HI\n"
         ";  Image size  : 16x8  (2x1 blocks)\n"
         ";  BG          : $06  (blue)\n"
         ";  Unique chars: 2\n"
         "; ====================================================\n"
         "\n"
         "; 2 bytes: 2x1 blocks, row by row, one byte per block\n"
         ".export character_map\n"
         "character_map:\n"
         "        .byte $00,$01"},
        {SourceSyntax::C,
         "/* ====================================================\n"
         " *  KARVO - C export\n"
         " *  Mode        : HI\n"
         " *  Image size  : 16x8  (2x1 blocks)\n"
         " *  BG          : 0x06  (blue)\n"
         " *  Unique chars: 2\n"
         " * ==================================================== */\n"
         "\n"
         "#ifndef KARVO_CHARACTER_MAP_1076963A_H\n"
         "#define KARVO_CHARACTER_MAP_1076963A_H\n"
         "\n"
         "/* 2 bytes: 2x1 blocks, row by row, one byte per block */\n"
         "const unsigned char character_map[2] = {\n"
         "    0x00, 0x01\n"
         "};\n"
         "\n"
         "#endif"},
    };
    // Two entries for a map 2 blocks wide and 1 high. Both fit in a byte, so each syntax writes
    // two values and the C array gets length 2.
    const std::vector<int> map{0, 1};
    for (const auto& [syntax, text] : cases)
        EXPECT_EQ(tessel::source_text(syntax, TWO_BLOCKS, tessel::character_map_source(map, 2, 1)),
                  text)
            << tessel::source_syntax_info(syntax).name;
}

TEST(SourceSyntax, HeadersNameTheSharedColoursOfEachMode) {
    // MC lists one background and the two shared multicolours, so 11 and 12 must appear as $0b and
    // $0c with their colour names. ECM below lists its four backgrounds as BG0 to BG3, taken in
    // order from {6, 0, 2, 14}.
    const ConversionResult mc = header_facts(ScreenMode::MC, 320, 200, 0, 11, 12, {}, 300);
    const ConversionResult ecm = header_facts(ScreenMode::ECM, 8, 8, 6, 0, 0, {6, 0, 2, 14}, 1);
    const auto facts = [](SourceSyntax syntax, const ConversionResult& header) {
        const auto lines = tessel::source_header_lines(syntax, header);
        // Drops the opening rule and the title, then the closing rule and the blank line after it,
        // leaving the lines that state facts. The header must have at least four lines for this
        // range to be valid.
        return std::vector<std::string>(lines.begin() + 2, lines.end() - 2);
    };
    EXPECT_EQ(facts(SourceSyntax::Acme, mc),
              (std::vector<std::string>{
                  ";  Mode        : MC", ";  Image size  : 320x200  (40x25 blocks)",
                  ";  BG          : $00  (black)", ";  MC0         : $0b  (dark gray)",
                  ";  MC1         : $0c  (gray)", ";  Unique chars: 300"}));
    EXPECT_EQ(facts(SourceSyntax::C, ecm),
              (std::vector<std::string>{
                  " *  Mode        : ECM", " *  Image size  : 8x8  (1x1 blocks)",
                  " *  BG0         : 0x06  (blue)", " *  BG1         : 0x00  (black)",
                  " *  BG2         : 0x02  (red)", " *  BG3         : 0x0e  (light blue)",
                  " *  Unique chars: 1"}));
}

// Another palette than the default is named after the colours, as each syntax's comment can
// hold it; the default's colours go unsaid, whatever their name.
TEST(SourceSyntax, HeadersNameAPaletteOtherThanTheDefault) {
    const auto palette_line = [](SourceSyntax syntax, const tessel::Palette& palette) {
        ConversionResult r = TWO_BLOCKS;
        r.palette = palette;
        const auto lines = tessel::source_header_lines(syntax, r);
        // A HI header has eight lines without a palette: rule, title, mode, size, BG, character
        // count, rule and blank. A palette line makes nine and sits right after BG, at index 5.
        // Checking the size first keeps the character count from being taken for a palette.
        return lines.size() == 9 ? lines[5] : std::string("no palette line");
    };
    const tessel::Palette colodore = *tessel::named_palette("colodore");
    const tessel::Palette odd(colodore.colours(), "gr\xC3\xBCn\t*/x.vpl");
    // The default's colours under another name: the palette line depends on the colours, so this
    // one must stay unsaid.
    const tessel::Palette pepto_file(tessel::Palette().colours(), "pepto.gpl");
    EXPECT_EQ(palette_line(SourceSyntax::KickAssembler, colodore), "//  Palette     : colodore");
    EXPECT_EQ(palette_line(SourceSyntax::KickAssembler, odd),
              "//  Palette     : gr\xC3\xBCn?*?x.vpl");
    EXPECT_EQ(palette_line(SourceSyntax::Ca65, odd), ";  Palette     : gr??n?*?x.vpl");
    EXPECT_EQ(palette_line(SourceSyntax::C, odd), " *  Palette     : gr??n?*?x.vpl");
    EXPECT_EQ(palette_line(SourceSyntax::C, tessel::Palette()), "no palette line");
    EXPECT_EQ(palette_line(SourceSyntax::Acme, pepto_file), "no palette line");
}

// The lines after the first line that ends with `after`: those that hold the values.
std::vector<std::string> data_lines(const std::string& text, const std::string& after) {
    std::vector<std::string> lines;
    // Searching with the newline attached makes `after` match only at the end of a line. Adding
    // its length plus one then steps over that newline to the first data line.
    std::size_t at = text.find(after + "\n") + after.size() + 1;
    while (at != 0 && at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        // Zero marks the end when the last line has no newline; the substr above has then already
        // taken the rest of the text. A text that does end in a newline stops on the size check
        // instead, without adding an empty line.
        at = end == std::string::npos ? 0 : end + 1;
    }
    return lines;
}

int count(const std::string& line, const std::string& token) {
    int n = 0;
    // The search resumes one position further on, which is enough for "$" and "0x" because neither
    // can overlap itself.
    for (std::size_t at = line.find(token); at != std::string::npos; at = line.find(token, at + 1))
        ++n;
    return n;
}

TEST(SourceSyntax, SixteenBytesPerLineAndMapsPast256CharactersAsBytesLowFirst) {
    // 17 two-byte entries: 34 bytes in lines of 16, 16 and 2; 0x12c is 300.
    std::vector<int> map(17, 0);
    // 300 is 0x12c, so the low byte $2c (character 44) comes first and the high byte $01 (set 1)
    // second. One entry above 255 makes every entry two bytes wide, including the zeros.
    map[0] = 300;
    // Entry 16 fills bytes 32 and 33, just past two full lines, so it stands alone on the third.
    // 2047 is 0x7ff and gives $ff,$07.
    map[16] = 2047;
    const auto data = tessel::character_map_source(map, 17, 1);
    EXPECT_EQ(data.entry_size, 2);
    EXPECT_EQ(data.note,
              "34 bytes: 17x1 blocks, row by row, two bytes per block: the character within its "
              "set, then the set");

    const std::string acme = tessel::source_text(SourceSyntax::Acme, TWO_BLOCKS, data);
    // The leading newline ties the match to a label that starts its line. ACME's file ends with
    // the data, so exactly three lines follow.
    const auto acme_lines = data_lines(acme, "\ncharacter_map");
    ASSERT_EQ(acme_lines.size(), 3u) << acme;
    EXPECT_EQ(acme_lines[0],
              "        !byte $2c,$01,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,$00,"
              "$00,$00,$00");
    EXPECT_EQ(count(acme_lines[1], "$"), 16);
    EXPECT_EQ(acme_lines[2], "        !byte $ff,$07");

    const std::string c = tessel::source_text(SourceSyntax::C, TWO_BLOCKS, data);
    const auto c_lines = data_lines(c, "character_map[34] = {");
    // At least four, because the closing brace and the end of the guard follow the three lines of
    // values.
    ASSERT_GE(c_lines.size(), 4u) << c;
    EXPECT_EQ(c_lines[0].substr(0, 16), "    0x2c, 0x01, ");
    EXPECT_EQ(count(c_lines[0], "0x"), 16);
    // The C values form one list across lines, so a full line ends in a comma and the last one
    // does not. ACME repeats its directive on each line and needs no comma there.
    EXPECT_EQ(c_lines[0].back(), ',');
    EXPECT_EQ(count(c_lines[1], "0x"), 16);
    EXPECT_EQ(c_lines[2], "    0xff, 0x07");
    EXPECT_EQ(c_lines[3], "};");

    // KickAssembler keeps whole values.
    EXPECT_NE(tessel::source_text(SourceSyntax::KickAssembler, TWO_BLOCKS, data)
                  .find("List().add($12c,$00,"),
              std::string::npos);
}

TEST(SourceSyntax, NotesOfTheCharsetAndTheD800Map) {
    const std::vector<tessel::Pattern> charset(3);
    EXPECT_EQ(tessel::charset_source(charset).note,
              "24 bytes: 3 characters of 8 bytes, top row first");
    // Three blocks packed in pairs take two bytes: 0x12 holds 1 and 2, and 0x30 holds 3 with its
    // low nibble left over. The unpacked map below has a single byte, which also checks the
    // singular "1 byte".
    EXPECT_EQ(tessel::d800_map_source(std::vector<int>{0x12, 0x30}, 3, 1, true).note,
              "2 bytes: 3x1 blocks, row by row, two blocks per byte, the first in the high nibble");
    EXPECT_EQ(tessel::d800_map_source(std::vector<int>{9}, 1, 1, false).note,
              "1 byte: 1x1 blocks, row by row, one byte per block");
}

}  // namespace
