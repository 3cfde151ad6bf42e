// SPDX-License-Identifier: MIT

// Source exports through the real assemblers and compilers: for a table of conversions, the
// three files that `tesselrun -f t -asm <syntax>` writes assemble or compile without a
// warning into exactly the bytes of the binary export of the same settings, and -asm kick
// writes the KickAssembler files of plain -f t.
// A missing tool fails its tests with the Debian package to install; the other syntaxes still
// run (and --gtest_filter can leave one out).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/crop.h"
#include "tessel/file_io.h"
#include "tessel/settings.h"

namespace {

namespace fs = std::filesystem;
using tessel::CropRect;
using tessel::SourceSyntax;
using tessel::test::run_program;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// ---- The conversions ----

fs::path colourful(const fs::path& path, int cols, int rows) {
    // The picture is cols * 8 by rows * 8 pixels, so one block is 8 by 8. A pixel's palette index
    // mixes its column pair, its row and their product: at x = 5, y = 3 it is (14 + 9 + 3) % 16 =
    // 10.
    return tessel::test::write_png(
        path, tessel::test::make_palette_image(cols * 8, rows * 8, [](int x, int y) {
            return ((x / 2) * 7 + y * 3 + (x * y) / 5) % 16;
        }));
}

// Every block a character of its own: 300 blocks give 300 characters.
fs::path distinct_blocks(const fs::path& path, int cols, int rows) {
    // The block number is spread over the first two pattern rows, low byte first: block 299 gets
    // 0x2B and 0x01. One byte alone would repeat after 256 blocks and the 300 characters would not
    // be reached.
    return tessel::test::draw_blocks(path, cols, rows, [](int i) {
        tessel::Pattern pattern{};
        pattern[0] = static_cast<std::uint8_t>(i & 255);
        pattern[1] = static_cast<std::uint8_t>(i >> 8);
        pattern[2] = 0x81;  // never a blank block
        return pattern;
    });
}

// Blocks on blue and on black: ECM backgrounds 0 and 1, so the map uses bits 6-7.
fs::path two_backgrounds(const fs::path& path) {
    // The first function gives the pattern of a block, the second its background: 6 for even block
    // numbers, 0 for odd ones. The first row cycles through 1, 2, 4 and 8, so the 15 blocks share
    // four patterns.
    return tessel::test::draw_blocks(
        path, 5, 3,
        [](int i) {
            return tessel::Pattern{static_cast<std::uint8_t>(1 << (i % 4)), 0x18, 0, 0, 0, 0, 0, 0};
        },
        [](int i) { return i % 2 ? 0 : 6; });
}

// One row of the conversion table: the settings that go on the command line, plus the figures the
// test expects of the binary export. Fields left out of a row keep the defaults here, and cli_args
// turns several of those into an option that is not passed.
struct ExportCase {
    std::string name;
    // Writes the source picture to the path it is given and returns the path to hand to -i.
    std::function<fs::path(const fs::path&)> picture;
    std::string mode;
    int bg = 0, mc0 = 0, mc1 = 0;
    int nchars = 0;  // 0: the default budget
    // Left, right, top and bottom in blocks, both ends included.
    std::optional<CropRect> crop = std::nullopt;
    bool compress = false;
    // Multiplied by map_entry_size this must equal the size of the binary character map, so it
    // counts the blocks after cropping.
    int kept_blocks = 0;     // the blocks of the maps
    int map_entry_size = 1;  // what the case is there to cover
    // Empty leaves out -tiles and also keeps the three tile files out of export_files, so the two
    // stay in step.
    std::string tiles = "";  // -tiles, when the tile files come too
};

// GoogleTest finds this through the namespace of ExportCase and prints the case name in its
// messages. It has to stay in the same namespace as the type.
void PrintTo(const ExportCase& c, std::ostream* out) {
    *out << c.name;
}

// The names become part of the test names, so they must be unique and hold just letters, digits
// and underscores.
const std::vector<ExportCase>& export_cases() {
    // With both crop ends included, {1, 4, 1, 2} keeps 4 columns by 2 rows, 8 blocks, and {0, 19,
    // 0, 11} keeps 20 by 12, 240 blocks. The latter stays below 256 characters and so expects one
    // byte per map entry although -nchars is 2048, while the uncropped 300 characters need two.
    static const std::vector<ExportCase> cases{
        {.name = "hi",
         .picture = [](const fs::path& p) { return colourful(p, 5, 3); },
         .mode = "HI",
         .kept_blocks = 15},
        {.name = "mc",
         .picture = [](const fs::path& p) { return colourful(p, 5, 3); },
         .mode = "MC",
         .mc0 = 11,
         .mc1 = 12,
         .kept_blocks = 15},
        {.name = "ecm", .picture = two_backgrounds, .mode = "ECM", .bg = 6, .kept_blocks = 15},
        {.name = "mc_crop",
         .picture = [](const fs::path& p) { return colourful(p, 6, 4); },
         .mode = "MC",
         .mc0 = 11,
         .mc1 = 12,
         .crop = CropRect{1, 4, 1, 2},
         .kept_blocks = 8},
        {.name = "mc_compress",
         .picture = [](const fs::path& p) { return colourful(p, 5, 3); },
         .mode = "MC",
         .mc0 = 11,
         .mc1 = 12,
         .compress = true,
         .kept_blocks = 15},
        {.name = "hi_crop_compress",
         .picture = [](const fs::path& p) { return colourful(p, 6, 4); },
         .mode = "HI",
         .crop = CropRect{1, 3, 0, 2},
         .compress = true,
         .kept_blocks = 9},
        {.name = "chars300",
         .picture = [](const fs::path& p) { return distinct_blocks(p, 20, 15); },
         .mode = "HI",
         .nchars = 2048,
         .kept_blocks = 300,
         .map_entry_size = 2},
        {.name = "chars300_crop_below_256",
         .picture = [](const fs::path& p) { return distinct_blocks(p, 20, 15); },
         .mode = "HI",
         .nchars = 2048,
         .crop = CropRect{0, 19, 0, 11},
         .kept_blocks = 240},
        {.name = "hi_tiles",
         .picture = [](const fs::path& p) { return colourful(p, 5, 3); },
         .mode = "HI",
         .kept_blocks = 15,
         .tiles = "2x2"},
        {.name = "ecm_tiles",
         .picture = two_backgrounds,
         .mode = "ECM",
         .bg = 6,
         .kept_blocks = 15,
         .tiles = "3x2"},
        {.name = "chars300_tiles",
         .picture = [](const fs::path& p) { return distinct_blocks(p, 20, 15); },
         .mode = "HI",
         .nchars = 2048,
         .kept_blocks = 300,
         .map_entry_size = 2,
         .tiles = "2x2"},
        {.name = "one_char",
         .picture = [](const fs::path& p) { return colourful(p, 1, 1); },
         .mode = "HI",
         .compress = true,
         .kept_blocks = 1},
    };
    return cases;
}

// The binary and the text export both get their arguments here, so they differ in format and
// prefix alone and their bytes can be compared. The caller appends -asm itself.
std::vector<std::string> cli_args(const ExportCase& c, const fs::path& png, const fs::path& prefix,
                                  const std::string& format) {
    std::vector<std::string> args{"-i",   png.string(),
                                  "-s",   c.mode,
                                  "-g",   "false",
                                  "-bg",  std::to_string(c.bg),
                                  "-mc0", std::to_string(c.mc0),
                                  "-mc1", std::to_string(c.mc1),
                                  "-f",   format,
                                  "-o",   prefix.string()};
    if (c.nchars > 0) args.insert(args.end(), {"-nchars", std::to_string(c.nchars)});
    // The four numbers go into one argument: CropRect{1, 4, 1, 2} becomes "1,4,1,2".
    if (c.crop)
        args.insert(
            args.end(),
            {"-crop", std::to_string(c.crop->left) + "," + std::to_string(c.crop->right) + "," +
                          std::to_string(c.crop->top) + "," + std::to_string(c.crop->bottom)});
    if (c.compress) args.push_back("-compress");
    if (!c.tiles.empty()) args.insert(args.end(), {"-tiles", c.tiles});
    return args;
}

// The three files of an export: their names after the prefix, their labels and the bytes
// of their binary form.
struct ExportFile {
    // Follows the prefix directly, underscore included: prefix p and _charset give p_charset.bin.
    std::string suffix;
    // The symbol the source file defines. The C dump program uses it as the array name and for its
    // output file, and the ca65 check looks for it among the exports.
    std::string label;
    // Empty until the test has read the binary export.
    Bytes bin;
};

std::vector<ExportFile> export_files(const ExportCase& c) {
    // The character map must stay at index 1: the size and ECM checks of the test and the repeated
    // include of dump_program reach it as files[1].
    std::vector<ExportFile> files{{"_charset", "charset_data", {}},
                                  {"_charmap", "character_map", {}},
                                  {"_d800", "d800_map", {}}};
    if (!c.tiles.empty())
        files.insert(files.end(), {{"_tiles", "tile_set", {}},
                                   {"_tilecolours", "tile_colours", {}},
                                   {"_tilemap", "tile_map", {}}});
    return files;
}

// ---- The tools ----

struct Tool {
    std::string program;
    std::string package;
};

// KickAssembler ends up with the empty list because its files are compared as text and no
// assembler runs.
const std::vector<Tool>& tools_of(SourceSyntax syntax) {
    static const std::vector<Tool> none;
    static const std::vector<Tool> acme{{"acme", "acme"}};
    static const std::vector<Tool> tass{{"64tass", "64tass"}};
    static const std::vector<Tool> ca65{{"ca65", "cc65"}, {"ld65", "cc65"}, {"od65", "cc65"}};
    // The C export is checked twice, by gcc and g++ on the host and by the cc65 chain, so it needs
    // both sets. od65 is absent because only assemble_ca65 calls it.
    static const std::vector<Tool> c{
        {"gcc", "gcc"}, {"g++", "g++"}, {"cc65", "cc65"}, {"ca65", "cc65"}, {"ld65", "cc65"}};
    switch (syntax) {
        case SourceSyntax::Acme:
            return acme;
        case SourceSyntax::Tass64:
            return tass;
        case SourceSyntax::Ca65:
            return ca65;
        case SourceSyntax::C:
            return c;
        default:
            return none;
    }
}

// Fails the test for every missing tool, naming the package that brings it.
bool have_tools(SourceSyntax syntax) {
    bool all = true;
    for (const Tool& tool : tools_of(syntax)) {
        // The loop goes on after a missing tool, so one run reports all that have to be installed.
        if (tessel::test::find_program(tool.program)) continue;
        ADD_FAILURE() << tool.program << " is not installed: install the Debian package "
                      << tool.package << " (scripts/install-deps.sh installs it)";
        all = false;
    }
    return all;
}

// Runs a tool in dir; it must succeed and print nothing, so not a single warning.
void run_quietly(const fs::path& dir, const std::string& program,
                 const std::vector<std::string>& args) {
    // A failed ASSERT returns from this function only. The caller carries on, and read_or_empty
    // then copes with the output that was never written.
    const auto path = tessel::test::find_program(program);
    ASSERT_TRUE(path) << program;
    const auto result = run_program(*path, args, dir, true);
    std::string command = program;
    for (const std::string& arg : args)
        command += " " + arg;
    EXPECT_EQ(result.exit_code, 0) << command << "\n" << result.out;
    EXPECT_EQ(result.out, "") << command << " printed a warning";
}

Bytes read_or_empty(const fs::path& path) {
    // When a tool fails there may be no output file. Empty bytes let the comparison in the test
    // report that instead of reading a path that does not exist.
    return fs::exists(path) ? tessel::test::read_bytes(path) : Bytes{};
}

// ld65 places the one segment at $1000 and writes it plain.
void write_link_config(const fs::path& path, const std::string& segment) {
    // ld65 replaces %O with the name given to -o. The area runs from $1000 for $F000 bytes, which
    // ends exactly at the top of the 64K address space. The segment name comes from the caller:
    // CODE for ca65 sources, RODATA for compiled headers.
    const std::string text =
        "MEMORY { MAIN: start = $1000, size = $F000, file = %O; }\n"
        "SEGMENTS { " +
        segment + ": load = MAIN, type = ro; }\n";
    tessel::write_file_atomic(path, text);
}

Bytes assemble_acme(const fs::path& dir, const std::string& source) {
    // The wrapper sets the program counter before it takes the exported source in.
    tessel::write_file_atomic(dir / "wrap.a", "* = $1000\n!source \"" + source + "\"\n");
    // The plain format writes no load address, so out.bin holds just the assembled bytes. Two
    // address bytes in front would break the comparison.
    run_quietly(dir, "acme", {"-f", "plain", "-o", "out.bin", "wrap.a"});
    return read_or_empty(dir / "out.bin");
}

Bytes assemble_64tass(const fs::path& dir, const std::string& source) {
    tessel::write_file_atomic(dir / "wrap.asm", "* = $1000\n.include \"" + source + "\"\n");
    // --nostart leaves out the load address, as plain does for acme. -q drops the usual progress
    // messages, which run_quietly would otherwise count as warnings.
    run_quietly(dir, "64tass", {"-q", "-Wall", "--nostart", "-o", "out.bin", "wrap.asm"});
    return read_or_empty(dir / "out.bin");
}

// Assembled on its own and linked, the way ca65 modules are used; its label is exported.
Bytes assemble_ca65(const fs::path& dir, const std::string& source, const std::string& label) {
    write_link_config(dir / "code.cfg", "CODE");
    run_quietly(dir, "ca65", {"-W2", "-o", "out.o", source});
    run_quietly(dir, "ld65", {"-C", "code.cfg", "-o", "out.bin", "out.o"});
    // The linked bytes say nothing about the label, so the export list of the object file is
    // searched too. The quotes around the label make the whole name match, not a part of a longer
    // one.
    const auto exports =
        run_program(*tessel::test::find_program("od65"), {"--dump-exports", "out.o"}, dir);
    EXPECT_NE(exports.out.find("\"" + label + "\""), std::string::npos) << exports.out;
    return read_or_empty(dir / "out.bin");
}

// A cc65 program that takes the header in: the array goes to the RODATA segment.
Bytes compile_cc65(const fs::path& dir, const std::string& header) {
    write_link_config(dir / "rodata.cfg", "RODATA");
    // The source has nothing but the include, with no main and no startup code, so the linked file
    // consists of the array alone.
    tessel::write_file_atomic(dir / "data.c", "#include \"" + header + "\"\n");
    run_quietly(dir, "cc65", {"-t", "c64", "-o", "data.s", "data.c"});
    run_quietly(dir, "ca65", {"-o", "data.o", "data.s"});
    run_quietly(dir, "ld65", {"-C", "rodata.cfg", "-o", "out.bin", "data.o"});
    return read_or_empty(dir / "out.bin");
}

// One C file takes in all three headers (one of them twice) and writes each array to a file
// named after its label; compiled as C89 and as C++.
std::string dump_program(const std::vector<ExportFile>& files) {
    std::string text = "#include <stdio.h>\n";
    for (const ExportFile& file : files)
        text += "#include \"p" + file.suffix + ".h\"\n";
    // The second include of the character map compiles only if the header guards itself against
    // being taken in twice.
    text += "#include \"p" + files[1].suffix + ".h\"\n";
    text +=
        "static int dump(const char* path, const unsigned char* data, size_t size) {\n"
        "    FILE* out = fopen(path, \"wb\");\n"
        "    if (!out || fwrite(data, 1, size, out) != size) return 1;\n"
        "    return fclose(out) != 0;\n"
        "}\n"
        "int main(void) {\n"
        "    int failed = 0;\n";
    // Using |= calls dump for every array even after one has failed, and any failure still gives a
    // nonzero exit code. sizeof takes the length from the array itself, so an array with too many
    // or too few elements shows up in the dumped file.
    for (const ExportFile& file : files)
        text += "    failed |= dump(\"" + file.label + ".out\", " + file.label + ", sizeof " +
                file.label + ");\n";
    text += "    return failed;\n}\n";
    return text;
}

void compile_and_run(const fs::path& dir, const std::string& compiler,
                     const std::vector<std::string>& args, const std::vector<ExportFile>& files) {
    // gcc and g++ runs write the same file names. Without this, a dump that failed after the g++
    // build could be compared against the files left by the gcc build and pass.
    for (const ExportFile& file : files)
        fs::remove(dir / (file.label + ".out"));
    run_quietly(dir, compiler, args);
    // The program opens its output files by relative name, so it has to run in dir for the test to
    // find them there.
    const auto result = run_program(dir / "dump", {}, dir, true);
    EXPECT_EQ(result.exit_code, 0) << result.out;
}

// ---- The test ----

class SourceExport : public testing::TestWithParam<std::tuple<ExportCase, std::string_view>> {};

// The binary export is made first and serves as the reference. The same settings are then exported
// as text, and the text is turned back into bytes by the tools of the syntax. KickAssembler leaves
// early after a text comparison.
TEST_P(SourceExport, GivesTheBytesOfTheBinaryExport) {
    const auto& [c, word] = GetParam();
    // Dereferenced without a check, so each word in the test instantiation must be one that
    // parse_source_syntax knows.
    const SourceSyntax syntax = *tessel::parse_source_syntax(word);
    TempDir dir;
    const fs::path png = c.picture(dir / "picture.png");
    const auto binary = tessel::test::run_tesselrun(cli_args(c, png, dir / "p", "b"));
    ASSERT_EQ(binary.exit_code, 0) << binary.out;
    std::vector<ExportFile> files = export_files(c);
    for (ExportFile& file : files)
        file.bin = tessel::test::read_bytes(dir / ("p" + file.suffix + ".bin"));
    // Confirms that the case covers what it is there for: chars300 must give 300 * 2 = 600 bytes.
    // If the map came out with one byte per entry, the later comparisons could still agree and
    // hide it.
    ASSERT_EQ(files[1].bin.size(), static_cast<std::size_t>(c.kept_blocks * c.map_entry_size));
    if (c.mode == "ECM") {
        // A value of 64 or more has bit 6 or 7 set, so a background other than 0 is in use.
        // Without one the ECM cases would test nothing beyond plain character numbers.
        ASSERT_TRUE(std::any_of(files[1].bin.begin(), files[1].bin.end(),
                                [](std::uint8_t value) { return value >= 64; }));
    }

    // The prefix p is used again. The files do not overwrite the binary export because their
    // extension differs.
    std::vector<std::string> text_args = cli_args(c, png, dir / "p", "t");
    text_args.insert(text_args.end(), {"-asm", std::string(word)});
    const auto text = tessel::test::run_tesselrun(text_args);
    ASSERT_EQ(text.exit_code, 0) << text.out;
    const std::string extension = syntax == SourceSyntax::C ? ".h" : ".asm";

    // The two runs use different prefixes, so equal text also means that the prefix does not show
    // up in the files.
    if (syntax == SourceSyntax::KickAssembler) {
        // Today's KickAssembler files, as plain -f t writes them.
        const auto plain = tessel::test::run_tesselrun(cli_args(c, png, dir / "kick", "t"));
        ASSERT_EQ(plain.exit_code, 0) << plain.out;
        for (const ExportFile& file : files)
            EXPECT_EQ(tessel::test::read_text(dir / ("p" + file.suffix + ".asm")),
                      tessel::test::read_text(dir / ("kick" + file.suffix + ".asm")))
                << file.suffix;
        return;
    }
    // have_tools has already recorded the failures, so leaving here still fails the test.
    if (!have_tools(syntax)) return;

    // This covers the host compilers, with all headers in one program. C then goes on into the
    // loop below, where cc65 compiles each header on its own.
    if (syntax == SourceSyntax::C) {
        tessel::write_file_atomic(dir / "dump.c", dump_program(files));
        tessel::write_file_atomic(dir / "dump.cpp", dump_program(files));
        const std::vector<std::string> warnings{"-Wall", "-Wextra", "-Wpedantic"};
        for (const auto& [compiler, standard, source] : std::vector<std::array<std::string, 3>>{
                 {"gcc", "-std=c89", "dump.c"}, {"g++", "-std=c++20", "dump.cpp"}}) {
            std::vector<std::string> args = warnings;
            args.insert(args.end(), {standard, "-o", "dump", source});
            compile_and_run(dir.path(), compiler, args, files);
            for (const ExportFile& file : files)
                EXPECT_EQ(read_or_empty(dir / (file.label + ".out")), file.bin)
                    << compiler << " " << file.suffix;
        }
    }
    for (const ExportFile& file : files) {
        const std::string source = "p" + file.suffix + extension;
        // Each file of the export is assembled to the same out.bin. Removing it first keeps a
        // failed tool from being judged by the bytes of the file before.
        fs::remove(dir / "out.bin");
        Bytes assembled;
        switch (syntax) {
            case SourceSyntax::Acme:
                assembled = assemble_acme(dir.path(), source);
                break;
            case SourceSyntax::Tass64:
                assembled = assemble_64tass(dir.path(), source);
                break;
            case SourceSyntax::Ca65:
                assembled = assemble_ca65(dir.path(), source, file.label);
                break;
            // Only C gets here, since KickAssembler has returned above.
            default:
                assembled = compile_cc65(dir.path(), source);
                break;
        }
        EXPECT_EQ(assembled, file.bin) << word << " " << file.suffix;
    }
}

// Combine pairs each of the 12 cases with each of the 5 syntaxes, which makes 60 tests.
INSTANTIATE_TEST_SUITE_P(EveryCaseAndSyntax, SourceExport,
                         testing::Combine(testing::ValuesIn(export_cases()),
                                          testing::Values("kick", "acme", "64tass", "ca65", "c")),
                         [](const testing::TestParamInfo<SourceExport::ParamType>& param) {
                             // Gives names such as mc_crop_acme, so a filter on the ending _acme
                             // selects or leaves out one syntax.
                             return std::get<0>(param.param).name + "_" +
                                    std::string(std::get<1>(param.param));
                         });

// Two exports of one label in one C file: a compile error, not the second one left out.
TEST(SourceExportC, TwoDifferentArraysOfOneLabelClashButOneArrayTwiceIsHarmless) {
    if (!have_tools(SourceSyntax::C)) return;
    TempDir dir;
    // Two blocks against three, so the character maps of the two pictures differ while both arrays
    // carry the same label.
    const fs::path first = colourful(dir / "first.png", 2, 1);
    const fs::path second = colourful(dir / "second.png", 3, 1);
    // The prefix copy exports the first picture once more, which puts the same array into a header
    // with another file name.
    for (const auto& [picture, prefix] : std::vector<std::pair<fs::path, std::string>>{
             {first, "a"}, {second, "b"}, {first, "copy"}}) {
        const auto run = tessel::test::run_tesselrun(
            {"-i", picture.string(), "-f", "t", "-asm", "c", "-o", (dir / prefix).string()});
        ASSERT_EQ(run.exit_code, 0) << run.out;
    }

    // C does not allow an initialised array to be defined twice, so this compiles only if the
    // second header notices that the same data is already there, although its file name differs.
    tessel::write_file_atomic(dir / "same.c",
                              "#include \"a_charmap.h\"\n#include \"copy_charmap.h\"\n");
    // -c stops after compiling, so no main is needed.
    run_quietly(dir.path(), "gcc", {"-std=c89", "-Wall", "-Wextra", "-Wpedantic", "-c", "same.c"});

    tessel::write_file_atomic(dir / "clash.c",
                              "#include \"a_charmap.h\"\n#include \"b_charmap.h\"\n");
    // Called directly because run_quietly would demand exit code 0, and here the compiler has to
    // fail.
    const auto clash = run_program(*tessel::test::find_program("gcc"),
                                   {"-std=c89", "-c", "clash.c"}, dir.path(), true);
    EXPECT_NE(clash.exit_code, 0);
    // The message must name the label. A nonzero exit code alone could also come from another
    // error, such as a header that was not found.
    EXPECT_NE(clash.out.find("character_map"), std::string::npos) << clash.out;
}

}  // namespace
