// SPDX-License-Identifier: MIT
// -f ctm, ctm8 and petmate through the real tesselrun: every project file, read back as its
// editor reads it and drawn with the palette, is the output picture the same run writes: in
// HI, MC and ECM, whole and cropped, per character and as 1x1 tiles, past 256 characters and
// for several pictures. And the refusals, which write nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/editor_files.h"
#include "support/palette_pictures.h"
#include "support/screen_compare.h"
#include "support/test_support.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::Pattern;
using tessel::RgbImage;
using tessel::test::CtmFile;
using tessel::test::EcmReading;
using tessel::test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Takes the first list by value and returns the longer copy, so the shared HI, MC and ECM lists
// stay unchanged and one list can serve as the base of several runs.
Args with(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Bare names, without descending into subfolders. The set sorts them, so a comparison does not
// depend on the order in which the folder is listed, and one unexpected file is enough to make it
// fail.
std::set<std::string> files_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Reads picture 0 of the file through a default-constructed palette, which gives RGB pixels that
// can be held against a rendered project.
RgbImage png_picture(const fs::path& path) {
    const tessel::Palette pepto;
    return tessel::SourcePicture::load(path, tessel::SourcePicture::Extras::None, pepto)
        .rgb(0, pepto);
}

// The picture function is asked for a palette index at each pixel, so a test states its colours as
// numbers from 0 to 15 and not as RGB.
void write_palette_png(const fs::path& path, int w, int h,
                       const tessel::test::PalettePicture& picture) {
    tessel::test::write_png(path, tessel::test::make_palette_image(w, h, picture));
}

// A pattern of its own for every n below 65536, never blank.
Pattern numbered(int n) {
    // The first two rows hold n, low byte first: 300 is 0x012C and gives 0x2C, 0x01. The six fixed
    // rows below are the same for every n and keep even n = 0 from being blank.
    return {static_cast<std::uint8_t>(n),
            static_cast<std::uint8_t>(n >> 8),
            0x81,
            0x42,
            0x24,
            0x18,
            0x3C,
            0x7E};
}

// A picture of blocks, cols to a row: block i shows pattern(i) (HI bit layout), its set
// pixels in colour fg(i), the others in bg(i).
tessel::test::PalettePicture block_picture(
    int cols, const std::function<Pattern(int)>& pattern, const std::function<int(int)>& fg,
    const std::function<int(int)>& bg = [](int) { return 0; }) {
    // Captures by value, because the returned function is called after the parameters of this one
    // are gone.
    return [=](int x, int y) {
        // Blocks count from the left, row by row. With cols = 8, pixel (17, 9) lies in block 1 * 8
        // + 2 = 10. The picture must be cols * 8 pixels wide, or blocks at the end of a row would
        // share numbers with the next row.
        const int block = y / 8 * cols + x / 8;
        // Bit 7 is the leftmost pixel. The shift binds before the &, and the & before the ?:, so x
        // % 8 = 1 tests bit 6.
        return pattern(block)[y % 8] >> (7 - x % 8) & 1 ? fg(block) : bg(block);
    };
}

// An MC picture of blocks, cols to a row: block i shows pattern(i) (MC bit layout) in the
// shared colours 0, 11 and 12 and its own colour own(i).
tessel::test::PalettePicture mc_blocks(int cols, const std::function<Pattern(int)>& pattern,
                                       const std::function<int(int)>& own) {
    return [=](int x, int y) {
        const int block = y / 8 * cols + x / 8;
        // The & 6 rounds the column down to an even one, so both pixels of a pair read the same
        // two bits. Columns 4 and 5 both shift by 6 - 4 = 2 and take bits 3 and 2.
        const int bits = pattern(block)[y % 8] >> (6 - (x % 8 & 6)) & 3;
        // The pair value picks the colour: 0 to 2 are the shared ones in the order of -bg, -mc0
        // and -mc1 in the MC arguments, 3 is the block's own.
        return std::array{0, 11, 12, own(block)}[bits];
    };
}

// The colours given here must agree with those the pictures are drawn in: background 0 is the
// default of block_picture, 0, 11 and 12 are the shared colours of mc_blocks, and 0, 6, 2 and 5
// are the backgrounds of the ECM cases.
const Args HI = {"-s", "HI", "-g", "false", "-bg", "0"};
const Args MC = {"-s", "MC", "-g", "false", "-bg", "0", "-mc0", "11", "-mc1", "12"};
const Args ECM = {"-s", "ECM", "-g", "false", "-bg", "0", "-bg1", "6", "-bg2", "2", "-bg3", "5"};

// The picture a project shows, as CharPad draws it; in ECM the same under either reading of
// the selector.
RgbImage shown(const CtmFile& file) {
    // Drawn with the default reading of the selector. For screen mode 2, which is ECM in these
    // tests, a second drawing from the low bits must match it; the check does not stop the caller,
    // which still gets the first drawing.
    const RgbImage picture = tessel::test::render_ctm(file);
    if (file.screen_mode == 2) {
        EXPECT_TRUE(tessel::test::same_screen(
            tessel::test::render_ctm(file, tessel::test::DEFAULT_PALETTE, EcmReading::LowBits),
            picture, "ECM selector read from the low bits"));
    }
    return picture;
}

// Runs every case in both CharPad formats, whole and cropped. Besides the picture, it pins down
// how the project stores its colours: per character where each character has one colour in the
// part shown, otherwise through 1x1 tiles.
TEST(CliEditors, CharPadProjectShowsTheOutputPicture) {
    struct Case {
        const char* what;
        tessel::test::PalettePicture picture;
        Args args;
        // The number expected in the project: 0 for HI, 1 for MC, 2 for ECM.
        int screen_mode;
        // 1x1 tiles coloured per tile, not characters coloured each: whole, and cropped.
        bool tiles;
        // Kept apart from tiles because a crop can leave out the cells that gave a character its
        // second colour, as in the random ECM case.
        bool cropped_tiles;
    };
    // Six patterns (HI, or MC with every pair value), each in one colour; or the same six
    // again in another colour.
    const auto six = [](int block) { return numbered(block % 6); };
    // 0x1B is 00 01 10 11, each pair value once. The multiples run from 0 to 5 * 27 = 135, so they
    // fit in one byte and the six patterns differ in their first row.
    const auto six_mc = [](int block) { return numbered(block % 6 * 0x1B); };
    // The picture has 8 x 6 = 48 blocks. As 24 is a multiple of six, both halves repeat all six
    // patterns, so a colour that depends on the half gives each pattern two colours.
    const auto first_half = [](int block) { return block < 24; };
    const std::vector<Case> cases = {
        {"HI, each character in one colour", block_picture(8, six, [](int b) { return b % 6 + 1; }),
         HI, 0, false, false},
        {"HI, characters in two colours",
         block_picture(8, six, [&](int b) { return first_half(b) ? 1 : 7; }), HI, 0, true, true},
        {"HI, random", tessel::test::hi_picture(0, {1, 7, 14}, 7), HI, 0, true, true},
        {"MC, each character in one colour", mc_blocks(8, six_mc, [](int b) { return b % 6; }), MC,
         1, false, false},
        {"MC, characters in two colours",
         mc_blocks(8, six_mc, [&](int b) { return first_half(b) ? 2 : 5; }), MC, 1, true, true},
        {"MC, random", tessel::test::mc_picture(0, 11, 12, {2, 5, 7}, 3), MC, 1, false, false},
        {"ECM, each screen code in one colour",
         block_picture(
             8, six, [](int) { return 1; },
             [](int b) {
                 // The background changes after every six blocks: 0 to 5 get colour 0, 6 to 11
                 // colour 6, and block 24 starts again at 0. Each pattern thus meets each
                 // background, while the foreground stays 1.
                 return std::array{0, 6, 2, 5}[b / 6 % 4];
             }),
         ECM, 2, false, false},
        {"ECM, random", tessel::test::ecm_picture({0, 6, 2, 5}, {1, 7}, 8, 5), ECM, 2, true, false},
    };
    // The version expected in the file depends on the screen mode for ctm (5, or 7 for ECM), but
    // is 8 throughout for ctm8.
    struct Layout {
        const char* format;
        int version_hi_mc;
        int version_ecm;
    };
    // Those in several colours are so inside the crop too.
    for (const Case& c : cases)
        for (const Layout& layout : {Layout{"ctm", 5, 7}, Layout{"ctm8", 8, 8}})
            for (const bool cropped : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + ", -f " + layout.format +
                             (cropped ? ", cropped" : ""));
                // A new folder for each run, so the exact list of files below cannot contain
                // leftovers of an earlier one.
                TempDir dir;
                write_palette_png(dir / "pic.png", 64, 48, c.picture);
                Args args = with(c.args, {"-i", "pic.png", "-f", layout.format, "-img", "-o", "p"});
                // Columns 0 to 6 and rows 1 to 5, both ends included. The crop reaches into both
                // halves of the picture.
                if (cropped) args = with(args, {"-crop", "0,6,1,5"});
                const auto run = tessel::test::run_tesselrun(args, dir.path());
                ASSERT_EQ(run.exit_code, 0) << run.out;
                EXPECT_EQ(
                    files_in(dir.path()),
                    (std::set<std::string>{"pic.png", "p.ctm", "p_output.png", "p_sheet.png"}));
                const CtmFile file = tessel::test::read_ctm(dir / "p.ctm");
                EXPECT_EQ(file.version,
                          c.screen_mode == 2 ? layout.version_ecm : layout.version_hi_mc);
                EXPECT_EQ(file.screen_mode, c.screen_mode);
                const bool tiles = cropped ? c.cropped_tiles : c.tiles;
                EXPECT_EQ(file.tiles_on, tiles);
                // 1 stands for colours per tile, 2 for colours per character.
                EXPECT_EQ(file.colouring, tiles ? 1 : 2);
                // The note is checked both ways: it has to appear when the project holds tiles and
                // be absent when it does not.
                const bool noted = run.out.find(
                                       "  note: characters appear in several colours, "
                                       "so p.ctm holds 1×1 tiles") != std::string::npos;
                EXPECT_EQ(noted, tiles) << run.out;
                EXPECT_TRUE(tessel::test::same_screen(shown(file),
                                                      png_picture(dir / "p_output.png"),
                                                      "project against the output picture"));
            }
}

// Two pictures converted in one run share one character set, and each project must carry all of
// it, including characters that only the other picture uses.
TEST(CliEditors, CharPadProjectsOfSeveralPicturesHoldTheWholeSharedSet) {
    TempDir dir;
    const auto first = [](int block) { return numbered(block); };
    // Blocks 0, 3 and 6 repeat patterns of the first picture. The other six become 101, 102, 104,
    // 105, 107 and 108, which the first picture, with blocks 0 to 7, does not have.
    const auto later = [](int block) { return numbered(block % 3 == 0 ? block : 100 + block); };
    write_palette_png(dir / "a.png", 32, 16, block_picture(4, first, [](int) { return 1; }));
    write_palette_png(dir / "b.png", 24, 24,
                      block_picture(3, later, [](int b) { return 2 + b % 2; }));
    const auto run = tessel::test::run_tesselrun(
        with(HI, {"-i", "a.png", "-i", "b.png", "-f", "ctm", "-img", "-o", "set"}), dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_EQ(files_in(dir.path()),
              (std::set<std::string>{"a.png", "b.png", "set_00.ctm", "set_00_output.png",
                                     "set_01.ctm", "set_01_output.png", "set_sheet.png"}));
    std::optional<std::vector<Pattern>> shared;
    for (const char* picture : {"set_00", "set_01"}) {
        SCOPED_TRACE(picture);
        const CtmFile file = tessel::test::read_ctm(dir / (std::string(picture) + ".ctm"));
        EXPECT_EQ(file.version, 5);
        // The first project sets the standard, and the second is held against it, order included.
        if (!shared) shared = file.images;
        EXPECT_EQ(file.images, *shared);
        EXPECT_TRUE(tessel::test::same_screen(
            shown(file), png_picture(dir / (std::string(picture) + "_output.png")), picture));
    }
    EXPECT_EQ(shared->size(), 8u + 6u);  // b repeats three of a's characters
}

// 20 x 15 blocks, each its own character: 300, so the codes take 16 bits.
TEST(CliEditors, CharPadProjectPast256Characters) {
    for (const char* format : {"ctm", "ctm8"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        // Foregrounds run from 1 to 15 and skip 0, the background, since a block drawn in the
        // background colour would lose its pattern.
        write_palette_png(dir / "pic.png", 160, 120,
                          block_picture(20, numbered, [](int block) { return 1 + block % 15; }));
        // Without -o the outputs take their name from the input, pic. The crop drops columns 0 and
        // 1, so the map shows 18 x 15 = 270 cells.
        const auto run = tessel::test::run_tesselrun(
            with(HI,
                 {"-i", "pic.png", "-unrestricted", "-f", format, "-img", "-crop", "2,19,0,14"}),
            dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        const CtmFile file = tessel::test::read_ctm(dir / "pic.ctm");
        // All 300 characters are stored although the crop shows fewer. The highest code, 299, is
        // beyond what one byte can hold.
        EXPECT_EQ(file.images.size(), 300u);
        EXPECT_EQ(*std::max_element(file.map.begin(), file.map.end()), 299);
        EXPECT_TRUE(tessel::test::same_screen(shown(file), png_picture(dir / "pic_output.png"),
                                              "project against the output picture"));
    }
}

// ---- Petmate ----

TEST(CliEditors, PetmateWorkspaceShowsTheOutputPictures) {
    struct Case {
        const char* what;
        Args args;
        std::vector<std::string> pictures;
        int border;
    };
    const std::vector<Case> cases = {
        {"one picture", {}, {"title"}, 0},
        {"cropped, a border of its own", {"-crop", "1,3,1,2", "-c64-border", "14"}, {"title"}, 14},
        {"several pictures", {}, {"one", "two", "three"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Args args = with(HI, c.args);
        args = with(args, {"-img", "-o", "ws"});
        for (std::size_t k = 0; k < c.pictures.size(); ++k) {
            // Each picture has 20 blocks and starts five patterns later: 0 to 19, 5 to 24, 10 to
            // 29. They overlap without being equal, so a screen paired with the wrong picture
            // would show.
            const int shift = static_cast<int>(k) * 5;
            write_palette_png(dir / (c.pictures[k] + ".png"), 40, 32,
                              block_picture(
                                  5, [shift](int b) { return numbered(b + shift); },
                                  [](int b) { return 1 + b % 15; }));
            args = with(args, {"-i", c.pictures[k] + ".png"});
        }
        // The format is added for this call only, which leaves args free for the charset export
        // further down.
        const auto run = tessel::test::run_tesselrun(with(args, {"-f", "petmate"}), dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("  Saved: ws.petmate, ws_charset.64c\n"), std::string::npos)
            << run.out;
        const tessel::test::PetmateFile file = tessel::test::read_petmate(dir / "ws.petmate");
        ASSERT_EQ(file.screens.size(), c.pictures.size());
        for (std::size_t k = 0; k < c.pictures.size(); ++k) {
            SCOPED_TRACE(c.pictures[k]);
            const auto& screen = file.screens[k];
            // A screen is named after its input picture, while the font takes the name given with
            // -o.
            EXPECT_EQ(screen.name, c.pictures[k]);
            EXPECT_EQ(screen.background, 0);
            EXPECT_EQ(screen.border, c.border);
            // Only a run of several pictures numbers its outputs. The fixed 0 before the digit is
            // enough for up to ten pictures.
            const std::string output = c.pictures.size() == 1
                                           ? "ws_output.png"
                                           : "ws_0" + std::to_string(k) + "_output.png";
            EXPECT_TRUE(tessel::test::same_screen(tessel::test::render_petmate(file, k),
                                                  png_picture(dir / output),
                                                  "workspace against the output picture"));
        }
        EXPECT_EQ(file.font(file.screens[0].charset).name, "ws");
        // The font file holds the same characters as the charset export of the same run.
        ASSERT_EQ(tessel::test::run_tesselrun(with(args, {"-f", "b"}), dir.path()).exit_code, 0);
        const Bytes charset = tessel::test::read_bytes(dir / "ws_charset.bin");
        // A .64c file starts with a two-byte load address, low byte first, here 0x3000. The
        // characters follow, filled up with zeros to a full set of 256 * 8 = 2048 bytes.
        Bytes font = {0x00, 0x30};
        font.insert(font.end(), charset.begin(), charset.end());
        font.resize(2 + 2048, 0);
        EXPECT_EQ(tessel::test::read_bytes(dir / "ws_charset.64c"), font);
    }
}

// ---- Refusals ----

TEST(CliEditors, PetmateRefusalsWriteNothing) {
    // The mode cases expect this one line, for a mode given in lower case and for several pictures
    // alike.
    const std::string not_hires =
        "Error: -f petmate needs HI mode (Petmate shows hires screens only)\n";
    struct Case {
        const char* what;
        Args args;
        int pictures;
        std::string last_line;
        bool whole_output;  // refused before the conversion: the line is all that is said
    };
    const std::vector<Case> cases = {
        {"MC", {"-s", "mc"}, 1, not_hires, true},
        {"ECM, several pictures", {"-s", "ECM"}, 2, not_hires, true},
        {"300 characters", with(HI, {"-unrestricted"}), 1,
         "Error: -f petmate needs at most 256 characters (got 300)\n", false},
        {"300 characters over two pictures", with(HI, {"-nchars", "300"}), 2,
         "Error: -f petmate needs at most 256 characters (got 300)\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::set<std::string> inputs;
        // -img and -c64 ask for further outputs, so the check of the folder also shows that none
        // of these is written before the refusal.
        Args args = with(c.args, {"-f", "petmate", "-img", "-c64"});
        for (int k = 0; k < c.pictures; ++k) {
            const std::string name = k == 0 ? "p0.png" : "p1.png";
            // 300 different blocks in all: 20 x 15, or 15 x 10 each.
            const int cols = c.pictures == 1 ? 20 : 15;
            // One picture holds 20 x 15 blocks, two hold 15 x 10 = 150 each. The second starts at
            // pattern 150, so no pattern repeats and the shared set really needs 300 characters.
            const int blocks = 300 / c.pictures;
            write_palette_png(dir / name, cols * 8, blocks / cols * 8,
                              block_picture(
                                  cols, [k, blocks](int b) { return numbered(b + k * blocks); },
                                  [](int) { return 1; }));
            args = with(args, {"-i", name});
            inputs.insert(name);
        }
        const auto run = tessel::test::run_tesselrun(args, dir.path());
        EXPECT_EQ(run.exit_code, 1);
        if (c.whole_output) {
            EXPECT_EQ(run.out, c.last_line);
        } else {
            // Here the count is known only after the conversion, so other output may come first
            // and only the end is compared.
            EXPECT_TRUE(run.out.ends_with(c.last_line)) << run.out;
        }
        // Only the input pictures may remain in the folder.
        EXPECT_EQ(files_in(dir.path()), inputs);
    }
}

}  // namespace
