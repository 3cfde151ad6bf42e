// SPDX-License-Identifier: MIT

// Several pictures into one character set through the real tesselrun: the first picture as
// it converts alone, later pictures reusing earlier characters, the budget filling in a
// later picture, every map drawing its picture's output with the shared set, pictures of
// different sizes, the refusals that write nothing, and the .prg cycling the pictures on
// the test C64.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/c64_machine.h"
#include "support/screen_compare.h"
#include "support/test_support.h"
#include "tessel/palette.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::Pattern;
using tessel::RgbImage;
using tessel::test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// A pattern of its own for every n (never blank, never full).
Pattern pattern(int n) {
    Pattern p{};
    for (int row = 0; row < 8; ++row)
        p[row] = static_cast<std::uint8_t>((n * 37 + row * 11 + 1) % 254 + 1);
    p[0] = static_cast<std::uint8_t>(n + 1);  // distinct for n < 255
    return p;
}

// A HI picture of cols x rows blocks, white on black, block i drawing pattern(ids[i]).
fs::path blocks_picture(const fs::path& path, int cols, int rows, const std::vector<int>& ids) {
    return tessel::test::draw_blocks(path, cols, rows, [&](int i) { return pattern(ids[i]); });
}

std::vector<int> range(int first, int count) {
    std::vector<int> ids(count);
    for (int k = 0; k < count; ++k)
        ids[k] = first + k;
    return ids;
}

const Args HI = {"-s", "HI", "-g", "false", "-bg", "0"};

Args with(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The picture a HI map draws with the set: every block's character in its colour-RAM colour
// on the black background.
RgbImage drawn(const Bytes& charset, const Bytes& char_map, const Bytes& d800, int cols, int rows) {
    RgbImage image(cols * 8, rows * 8);
    for (int block = 0; block < cols * rows; ++block)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool set = (charset.at(char_map.at(block) * 8 + y) >> (7 - x)) & 1;
                const tessel::Rgb8& rgb =
                    tessel::test::DEFAULT_PALETTE.rgb8(set ? d800.at(block) & 15 : 0);
                std::copy(rgb.begin(), rgb.end(),
                          image.at(block % cols * 8 + x, block / cols * 8 + y));
            }
    return image;
}

RgbImage png_picture(const fs::path& path) {
    return tessel::SourcePicture::load(path, tessel::SourcePicture::Extras::None,
                                       tessel::test::DEFAULT_PALETTE)
        .rgb(0, tessel::test::DEFAULT_PALETTE);
}

TEST(CliSeveral, SharesOneSetInPictureOrderAndEachMapDrawsItsPicture) {
    struct Case {
        const char* what;
        std::string budget;
        int shared_chars;
    };
    // a draws 8 characters, b repeats a's 3 and 5, then 6 new ones.
    for (const Case& c : {Case{"room for all", "256", 14}, Case{"full in b", "10", 10}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        blocks_picture(dir / "a.png", 4, 2, range(0, 8));
        blocks_picture(dir / "b.png", 3, 3, {3, 20, 21, 22, 5, 23, 24, 25, 3});
        const Args budget = {"-nchars", c.budget};
        ASSERT_EQ(tessel::test::run_tesselrun(
                      with(with(HI, budget), {"-i", "a.png", "-o", "alone", "-img"}), dir.path())
                      .exit_code,
                  0);
        const auto run = tessel::test::run_tesselrun(
            with(with(HI, budget), {"-i", "a.png", "-i", "b.png", "-o", "set", "-img"}),
            dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(
            run.out.find("2 pictures, " + std::to_string(c.shared_chars) + " unique chars shared"),
            std::string::npos)
            << run.out;
        EXPECT_EQ(files_in(dir.path()),
                  (std::vector<fs::path>{
                      "a.png", "alone_charmap.bin", "alone_charset.bin", "alone_d800.bin",
                      "alone_output.png", "alone_sheet.png", "b.png", "set_00_charmap.bin",
                      "set_00_d800.bin", "set_00_output.png", "set_01_charmap.bin",
                      "set_01_d800.bin", "set_01_output.png", "set_charset.bin", "set_sheet.png"}));

        // The first picture converts as it does alone; its characters come first.
        const Bytes charset = tessel::test::read_bytes(dir / "set_charset.bin");
        const Bytes alone_charset = tessel::test::read_bytes(dir / "alone_charset.bin");
        ASSERT_EQ(charset.size(), static_cast<std::size_t>(c.shared_chars) * 8);
        EXPECT_TRUE(std::equal(alone_charset.begin(), alone_charset.end(), charset.begin()));
        for (const char* map : {"_charmap.bin", "_d800.bin", "_output.png"})
            EXPECT_EQ(tessel::test::read_bytes(dir / ("set_00" + std::string(map))),
                      tessel::test::read_bytes(dir / ("alone" + std::string(map))))
                << map;

        // A block repeated in b takes a's character for it.
        const Bytes a_map = tessel::test::read_bytes(dir / "set_00_charmap.bin");
        const Bytes b_map = tessel::test::read_bytes(dir / "set_01_charmap.bin");
        ASSERT_EQ(b_map.size(), 9u);  // b is smaller than a, and its own size
        EXPECT_EQ(b_map[0], a_map[3]);
        EXPECT_EQ(b_map[8], a_map[3]);
        EXPECT_EQ(b_map[4], a_map[5]);
        EXPECT_TRUE(std::all_of(b_map.begin(), b_map.end(),
                                [&](std::uint8_t ch) { return ch < c.shared_chars; }));

        // Each map with the shared set draws its own output picture.
        const int sizes[2][2] = {{4, 2}, {3, 3}};
        for (int k = 0; k < 2; ++k) {
            const std::string prefix = "set_0" + std::to_string(k);
            EXPECT_EQ(drawn(charset, tessel::test::read_bytes(dir / (prefix + "_charmap.bin")),
                            tessel::test::read_bytes(dir / (prefix + "_d800.bin")), sizes[k][0],
                            sizes[k][1]),
                      png_picture(dir / (prefix + "_output.png")))
                << prefix;
        }
        EXPECT_EQ(png_picture(dir / "set_sheet.png").width, std::min(c.shared_chars, 32) * 8);
    }
}

TEST(CliSeveral, NamesPastAHundredPicturesTakeMoreDigits) {
    TempDir dir;
    blocks_picture(dir / "a.png", 1, 1, {0});
    Args args = with(HI, {"-o", "many"});
    for (int k = 0; k < 101; ++k)
        args.insert(args.end(), {"-i", "a.png"});
    const auto run = tessel::test::run_tesselrun(args, dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
    EXPECT_TRUE(fs::exists(dir / "many_000_charmap.bin"));
    EXPECT_TRUE(fs::exists(dir / "many_100_d800.bin"));
    EXPECT_FALSE(fs::exists(dir / "many_00_charmap.bin"));
}

// What a run wrote into its folder, by name.
std::map<fs::path, Bytes> written(const fs::path& folder) {
    std::map<fs::path, Bytes> files;
    for (const fs::path& name : files_in(folder))
        files[name] = tessel::test::read_bytes(folder / name);
    return files;
}

// A shell glob after -i ("-i frames/*.png") passes the names one after another: they are
// pictures in the order given, as if each had its own -i, up to the next option.
TEST(CliSeveral, PicturesListedAfterOneIAreAsIfEachHadItsOwn) {
    struct Case {
        const char* what;
        std::string command;    // run by /bin/sh, after the program and the settings
        std::string reference;  // the same pictures, each after its own -i
    };
    const std::vector<Case> cases = {
        {"a shell glob", "-i frames/*.png", "-i frames/1.png -i frames/2.png -i frames/3.png"},
        {"a list in its own order, an option in between, -i again",
         "-i frames/3.png frames/1.png -c64 -i frames/2.png",
         "-i frames/3.png -i frames/1.png -i frames/2.png -c64"},
    };
    const std::string settings = " -s HI -g false -img -c64 -delay 5 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "frames");
        blocks_picture(dir / "frames/1.png", 4, 2, range(0, 8));
        blocks_picture(dir / "frames/2.png", 3, 3, {3, 20, 21, 22, 5, 23, 24, 25, 3});
        blocks_picture(dir / "frames/3.png", 2, 1, {30, 4});
        const auto shell = [&](const std::string& pictures, const std::string& folder) {
            return tessel::test::run_program(
                "/bin/sh",
                {"-c", std::string("'") + TESSELRUN_PATH + "'" + settings + pictures + " -o " +
                           folder + "/set"},
                dir.path());
        };
        const auto run = shell(c.command, "listed");
        const auto reference = shell(c.reference, "each");
        ASSERT_EQ(reference.exit_code, 0) << reference.out;
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_NE(run.out.find("3 pictures, "), std::string::npos) << run.out;
        std::string said = run.out;
        for (std::size_t at; (at = said.find("listed/")) != std::string::npos;)
            said.replace(at, 7, "each/");
        EXPECT_EQ(said, reference.out);
        EXPECT_EQ(written(dir / "listed"), written(dir / "each"));
    }
}

// Scaling and the palette are settings of the run: every picture is scaled and judged in
// the chosen colours, each as a run of that one picture would be.
TEST(CliSeveral, ScalingAndThePaletteApplyToEveryPicture) {
    TempDir dir;
    blocks_picture(dir / "a.png", 3, 2, {0, 1, 2, 3, 4, 5});
    blocks_picture(dir / "b.png", 5, 1, {5, 4, 3, 2, 1});
    const Args options = with(HI, {"-fit", "fit", "-size", "64x32", "-palette", "colodore"});
    ASSERT_EQ(tessel::test::run_tesselrun(
                  with(options, {"-i", "a.png", "-i", "b.png", "-o", "set", "-img"}), dir.path())
                  .exit_code,
              0);
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(
            tessel::test::run_tesselrun(
                with(options, {"-i", std::string(name) + ".png", "-o", name, "-img"}), dir.path())
                .exit_code,
            0);
    }
    // The first picture converts as it would alone; both come out at the target size.
    EXPECT_EQ(tessel::test::read_bytes(dir / "set_00_charmap.bin"),
              tessel::test::read_bytes(dir / "a_charmap.bin"));
    EXPECT_EQ(tessel::test::read_bytes(dir / "set_00_output.png"),
              tessel::test::read_bytes(dir / "a_output.png"));
    for (const char* map : {"set_00_charmap.bin", "set_01_charmap.bin"})
        EXPECT_EQ(tessel::test::read_bytes(dir / map).size(), 8u * 4u) << map;
}

TEST(CliSeveral, ARefusalForAnyPictureWritesNothing) {
    struct Case {
        const char* what;
        Args args;
        std::string error;
        Args mode = HI;
    };
    const std::vector<Case> cases = {
        {"missing", {"-i", "a.png", "-i", "gone.png"}, "Error: gone.png: Could not open image"},
        {"not an image", {"-i", "a.png", "-i", "text.png"}, "Error: text.png: this file is not"},
        {"damaged", {"-i", "a.png", "-i", "cut.png"}, "cut.png"},
        // Read on several threads, still the first damaged picture in order is named.
        {"the first of several damaged, colours guessed",
         {"-i", "a.png", "-i", "cut.png", "-i", "cut2.png", "-i", "cut2.png", "-i", "cut2.png"},
         "Error: Cannot read cut.png:",
         {"-s", "HI"}},
        {"the first of several damaged, colours given",
         {"-i", "a.png", "-i", "cut.png", "-i", "cut2.png", "-i", "cut2.png"},
         "Error: Cannot read cut.png:"},
        {"1:1 past the budget in b",
         {"-i", "a.png", "-i", "a.png", "-1to1", "-nchars", "12"},
         "Error: a.png: 1:1 conversion needs one character per block"},
        {"wider than the screen",
         {"-i", "a.png", "-i", "wide.png", "-c64"},
         "Error: wide.png: PRG"},
        {"past one set for the .prg",
         {"-i", "a.png", "-i", "many.png", "-c64", "-nchars", "300"},
         "Error: PRG export supports up to 256"},
        {"delay out of range", {"-i", "a.png", "-i", "a.png", "-delay", "-1"}, "Error: -delay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        blocks_picture(dir / "a.png", 4, 2, range(0, 8));
        blocks_picture(dir / "wide.png", 41, 1, range(0, 41));
        blocks_picture(dir / "many.png", 20, 15, range(0, 300));
        tessel::test::write_bytes(dir / "text.png", Bytes{'h', 'i', '\n'});
        Bytes cut = tessel::test::read_bytes(dir / "many.png");
        cut.resize(cut.size() / 2);
        tessel::test::write_bytes(dir / "cut.png", cut);
        tessel::test::write_bytes(dir / "cut2.png", cut);
        const std::vector<fs::path> before = files_in(dir.path());
        const auto run =
            tessel::test::run_tesselrun(with(with(c.mode, c.args), {"-o", "out/x"}), dir.path());
        EXPECT_NE(run.exit_code, 0);
        EXPECT_NE(run.out.find(c.error), std::string::npos) << run.out;
        EXPECT_EQ(files_in(dir.path()), before);
    }
}

// ---- The .prg on the test C64 ----

// The picture number each run of shown frames matches, -1 for none; the blank start left out.
std::vector<std::pair<int, long>> shown(const tessel::test::C64Machine& machine,
                                        const std::vector<RgbImage>& screens) {
    std::vector<std::pair<int, long>> runs;
    for (const tessel::test::FrameRun& run : machine.frame_runs()) {
        if (!run.display_on) continue;
        const auto found = std::find(screens.begin(), screens.end(), run.screen);
        runs.emplace_back(found == screens.end() ? -1 : static_cast<int>(found - screens.begin()),
                          run.frames);
    }
    return runs;
}

TEST(CliSeveral, TheProgramShowsThePicturesInTurnAndLoops) {
    TempDir dir;
    blocks_picture(dir / "a.png", 4, 2, range(0, 8));
    blocks_picture(dir / "b.png", 3, 3, {3, 20, 21, 22, 5, 23, 24, 25, 3});
    std::vector<RgbImage> screens;
    for (const int delay : {25, 0}) {
        SCOPED_TRACE(delay);
        const auto run =
            tessel::test::run_tesselrun(with(HI, {"-i", "a.png", "-i", "b.png", "-o", "set", "-img",
                                                  "-c64", "-delay", std::to_string(delay)}),
                                        dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        screens = {tessel::test::expected_screen(png_picture(dir / "set_00_output.png"), 0),
                   tessel::test::expected_screen(png_picture(dir / "set_01_output.png"), 0)};
        tessel::test::C64Machine machine;
        machine.load_prg(tessel::test::read_bytes(dir / "set.prg"));
        machine.sys(machine.basic_sys_address());
        if (delay > 0) {
            machine.run_frames(160);
            const auto runs = shown(machine, screens);
            ASSERT_GE(runs.size(), 4u);
            EXPECT_EQ(runs[0].first, 0);
            EXPECT_EQ(runs[1], (std::pair<int, long>{1, 25}));
            EXPECT_EQ(runs[2], (std::pair<int, long>{0, 25}));
            EXPECT_EQ(runs[3].first, 1);
        } else {
            // Until a key goes down; RETURN, which started it, counts once let go.
            machine.run_frames(100);
            EXPECT_EQ(shown(machine, screens).back().first, 0);
            for (const int next : {1, 0}) {
                machine.press(tessel::test::KEY_SPACE);
                machine.run_frames(30);
                machine.release(tessel::test::KEY_SPACE);
                machine.run_frames(30);
                EXPECT_EQ(shown(machine, screens).back().first, next);
            }
        }
    }
}

}  // namespace
