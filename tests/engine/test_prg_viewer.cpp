// SPDX-License-Identifier: MIT

// The exported .prg run on an emulated C64: the screen its viewer routine leaves must be the
// converter's own picture at the top-left, with plain background everywhere else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/c64_viewer.h"
#include "support/palette_pictures.h"
#include "support/screen_compare.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/palette.h"

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
using tessel::CropRect;
using tessel::DitherMethod;
using tessel::Palette;
using tessel::RgbImage;
using tessel::ScreenMode;
using tessel::test::C64;
using tessel::test::C64Error;
using tessel::test::C64Picture;
using tessel::test::diff_screens;
using tessel::test::ecm_picture;
using tessel::test::expected_screen;
using tessel::test::hi_picture;
using tessel::test::mc_picture;
using tessel::test::rgb_text;
using tessel::test::same_screen;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

constexpr int SCREEN_W = C64::SCREEN_W;
constexpr int SCREEN_H = C64::SCREEN_H;
// Offsets into the .prg file, not C64 addresses. The file starts with a two-byte load address of
// $0801, so offset n lands at $07FF + n: 17 is $0810, 1281 is $0D00 and 2305 is $1100. The damage
// cases patch exported files through these, so they have to move together with the export layout.
constexpr std::size_t PARAMS = 17;
constexpr std::size_t COLRAM = 1281;
constexpr std::size_t CHARSET = 2305;

// Loads the program as a C64 would, starts it at the address named by its own BASIC SYS line and
// returns what is on screen once it has stopped. The checks use EXPECT rather than ASSERT because
// ASSERT can only return from a void function. 6400 is $1900, where the machine code begins.
C64Picture run(const Bytes& prg) {
    C64 c64;
    c64.load_prg(prg);
    EXPECT_EQ(c64.basic_sys_address(), 6400);
    c64.run(c64.basic_sys_address());
    EXPECT_TRUE(c64.interrupts_disabled());
    EXPECT_GT(c64.raster_reads(), 0) << "the routine never waited for a frame";
    return {c64.render_screen(), c64.border_colour()};
}

// The colour the VIC-II shows behind everything: BG0 in ECM, the background otherwise.
int background_of(const Converter& c) {
    return c.result().mode == ScreenMode::ECM ? c.result().ecm_bgs[0] : c.result().bg;
}

// ---- Fixture pictures ----

struct ModeCase {
    // Names the trace, the PNG and the .prg, and is the key for mode_case(), so it has to be
    // unique and usable as a file name.
    std::string name;
    std::string mode;
    // Palette indices. HI cases use only bg and ECM cases take their four backgrounds from ecm, so
    // the unused values are left at 0.
    int bg, mc0, mc1;
    std::optional<tessel::EcmBackgrounds> ecm;
    // In pixels, and free to end in the middle of a block: 101 x 53 becomes 104 x 56, which is 13
    // x 7 blocks.
    int width, height;  // before padding to whole blocks
    std::function<int(int, int)> picture;
    // Passed to the converter as max_chars, the upper limit on distinct characters.
    int budget;
};

const std::vector<ModeCase>& mode_cases() {
    // Built once on first use and kept until the program ends, which is what allows mode_case() to
    // hand out references into it.
    static const std::vector<ModeCase> cases = {
        {"hi_small_padded", "HI", 6, 0, 0, std::nullopt, 101, 53,
         hi_picture(6, {0, 1, 2, 7, 9, 10, 13, 15}, 1), 256},
        {"hi_full_screen_substituted", "HI", 0, 0, 0, std::nullopt, 320, 200,
         hi_picture(0, {1, 3, 5, 8, 11, 12, 14}, 2), 256},
        {"hi_light_background", "HI", 15, 0, 0, std::nullopt, 72, 40,
         hi_picture(15, {0, 4, 6, 11}, 3), 256},
        {"mc_shared_above_7", "MC", 11, 15, 9, std::nullopt, 96, 64,
         mc_picture(11, 15, 9, {0, 1, 2, 3, 4, 5, 6, 7}, 4), 256},
        {"mc_shared_below_8", "MC", 0, 5, 2, std::nullopt, 120, 48,
         mc_picture(0, 5, 2, {1, 3, 4, 6, 7}, 5), 256},
        {"mc_small_budget", "MC", 6, 14, 1, std::nullopt, 160, 96,
         mc_picture(6, 14, 1, {0, 2, 3, 5, 7}, 6), 40},
        {"ecm_four_backgrounds", "ECM", 0, 0, 0, tessel::EcmBackgrounds{0, 2, 5, 14}, 80, 48,
         ecm_picture({0, 2, 5, 14}, {1, 7, 10, 15}, 10, 7), 64},
        {"ecm_full_set_of_64", "ECM", 0, 0, 0, tessel::EcmBackgrounds{11, 6, 9, 12}, 120, 64,
         ecm_picture({11, 6, 9, 12}, {1, 3, 7, 13, 15}, 15, 8), 64},
    };
    return cases;
}

const ModeCase& mode_case(const std::string& name) {
    for (const ModeCase& c : mode_cases())
        if (c.name == name) return c;
    // Throwing makes a misspelt fixture name fail its test at once instead of testing some other
    // picture.
    throw std::runtime_error("no mode case " + name);
}

// Draws the case's picture, writes it as a PNG and converts that file, so the image loader is
// exercised too. The mode text must be one that parse_screen_mode() knows, because its result is
// dereferenced directly.
void convert_case(Converter& c, const ModeCase& mc, const TempDir& dir) {
    const fs::path png =
        tessel::test::write_png(dir / (mc.name + ".png"),
                                tessel::test::make_palette_image(mc.width, mc.height, mc.picture));
    c.adopt(Converter::build(png, {.mode = *tessel::parse_screen_mode(mc.mode),
                                   .bg = mc.bg,
                                   .mc0 = mc.mc0,
                                   .mc1 = mc.mc1,
                                   .max_chars = mc.budget,
                                   .ecm_bgs = mc.ecm}));
}

// Saves the program and reads it back, so the tests run the bytes that reached the disk. An
// existing path can be reused, as each caller is done with the previous file by then.
Bytes export_prg(const Converter& c, const fs::path& path, int border = 0,
                 const std::optional<CropRect>& crop = std::nullopt) {
    c.save_prg(path, border, crop);
    return tessel::test::read_bytes(path);
}

// True if a multicolour pattern contains the bit pair 11, the one that takes its colour from the
// cell's colour RAM. The row 00011011 ends in 11 and counts; 00100100 splits into 00, 10, 01, 00
// and does not.
bool pattern_uses_own_colour(const tessel::Pattern& pattern) {
    return std::any_of(pattern.begin(), pattern.end(), [](std::uint8_t row) {
        for (int shift = 0; shift < 8; shift += 2)
            if (((row >> shift) & 3) == 3) return true;
        return false;
    });
}

// The fixture really holds what its case is about.
void check_fixture(const Converter& c, const ModeCase& mc) {
    // Blocks of the picture itself, not the 1000 cells of the screen.
    const int blocks = c.result().chars_x * c.result().chars_y;
    if (c.result().mode == ScreenMode::MC) {
        // Some blocks must use the pair 11 and some must not. With only one kind, a viewer that
        // treats all cells alike could still draw the right picture.
        int own = 0;
        for (int i = 0; i < blocks; ++i)
            own += pattern_uses_own_colour(c.result().charset[c.result().char_map[i]]) ? 1 : 0;
        EXPECT_GT(own, 0) << mc.name << ": no block uses its own colour";
        EXPECT_LT(own, blocks) << mc.name << ": every block uses its own colour";
        // Black as a cell's own colour is the edge case here: its index is 0, so it is easily
        // confused with a cell that has no colour set.
        EXPECT_TRUE(std::count(c.result().d800_map.begin(), c.result().d800_map.end(), 0) > 0)
            << mc.name << ": no colour-RAM value 0";
    }
    if (c.result().mode == ScreenMode::ECM) {
        // In ECM the top two bits of a screen code select one of four backgrounds. Each needs at
        // least one block, or a wrong register value for it would not show up in the picture.
        for (int sel = 0; sel < 4; ++sel)
            EXPECT_TRUE(std::any_of(c.result().block_ci.begin(), c.result().block_ci.end(),
                                    [sel](const auto& ci) { return ci.bg_sel == sel; }))
                << mc.name << ": background " << sel << " unused";
    }
    if (mc.name == "ecm_full_set_of_64") {
        // All 64 codes an ECM screen can address are taken, so no unused character is left over to
        // serve as a blank for the area around the picture.
        EXPECT_EQ(c.result().n_chars, 64);
        EXPECT_NE(c.result().charset[0], tessel::Pattern{})
            << "character 0 is blank, so a filler of 64 would go unnoticed";
    }
    if (mc.name == "hi_full_screen_substituted") {
        // The count reaches the case's budget of 256, so this is a picture with a completely
        // filled character set.
        EXPECT_EQ(c.result().n_chars, 256);
    }
}

// ---- The viewer shows the converted picture ----

TEST(PrgViewer, EveryModeShowsThePictureOnBackground) {
    TempDir dir;
    int border = 0;
    for (const ModeCase& mc : mode_cases()) {
        SCOPED_TRACE(mc.name);
        Converter c;
        convert_case(c, mc, dir);
        check_fixture(c, mc);
        // Stepping by 5 modulo 16 gives the eight cases the borders 5, 10, 15, 4, 9, 14, 3 and 8.
        // They are all different and never 0, so a border that is left unset or fixed cannot pass.
        border = (border + 5) % 16;
        const C64Picture shown = run(export_prg(c, dir / (mc.name + ".prg"), border));
        EXPECT_TRUE(same_screen(shown.screen,
                                expected_screen(c.result().output_img, background_of(c)), mc.name));
        EXPECT_EQ(shown.border_colour, border);
    }
}

TEST(PrgViewer, CropKeepsBlocksInPlaceAndBlanksTheRest) {
    struct CropCase {
        std::string name;
        CropRect crop;
    };
    // CropRect is left, right, top, bottom in blocks, with both ends included: {2, 5, 1, 3} keeps
    // 4 x 3 blocks. With left 5 and right 2 no column qualifies, so the whole screen is expected
    // to be background.
    const std::vector<CropCase> crops = {
        {"inner", {2, 5, 1, 3}},
        {"single_block", {4, 4, 2, 2}},
        {"right_beyond_picture", {3, 99, 2, 40}},
        {"encloses_nothing", {5, 2, 0, 0}},
        {"whole_picture", {0, -1, 0, -1}},  // right and bottom filled in per picture
    };
    TempDir dir;
    for (const std::string name :
         {"hi_small_padded", "mc_shared_above_7", "ecm_four_backgrounds", "ecm_full_set_of_64"}) {
        const ModeCase& mc = mode_case(name);
        Converter c;
        convert_case(c, mc, dir);
        // Copied on purpose: the next line may replace the crop with the size of the current
        // picture, and the -1 marker in the list must still be there for the next fixture.
        for (CropCase cc : crops) {
            SCOPED_TRACE(name + " crop " + cc.name);
            if (cc.crop.right < 0) cc.crop = {0, c.result().chars_x - 1, 0, c.result().chars_y - 1};
            const CropRect k = cc.crop;
            const C64Picture shown = run(export_prg(c, dir / "crop.prg", 0, k));
            // The expectation starts from the full, uncropped picture and keeps only the cells the
            // predicate accepts. Kept blocks therefore stay at their original position instead of
            // moving to the top-left corner.
            const RgbImage expected =
                expected_screen(c.result().output_img, background_of(c), [&](int col, int row) {
                    return col >= k.left && col <= k.right && row >= k.top && row <= k.bottom;
                });
            EXPECT_TRUE(same_screen(shown.screen, expected, name + "_" + cc.name));
        }
    }
}

TEST(PrgViewer, BorderColourReachesD020ClampedToThePalette) {
    // Pairs of the border passed to save_prg() and the one the machine must show. Values outside 0
    // to 15 go to the nearest end: 16 gives 15 and -1 gives 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {9, 9}, {15, 15}, {16, 15}, {-1, 0}};
    TempDir dir;
    for (const std::string name :
         {"hi_small_padded", "mc_shared_below_8", "ecm_four_backgrounds"}) {
        Converter c;
        convert_case(c, mode_case(name), dir);
        for (auto [given, shown] : cases) {
            SCOPED_TRACE(name + " border " + std::to_string(given));
            EXPECT_EQ(run(export_prg(c, dir / "border.prg", given)).border_colour, shown);
        }
    }
}

// ---- The bundled sample picture ----

fs::path sample_png() {
    return tessel::test::source_dir() / "examples" / "sample.png";
}

TEST(PrgViewer, SampleInMulticolourWithABudgetOf256) {
    TempDir dir;
    // The sample has no hand-picked colours, so the converter's own guess supplies the background
    // and the two shared colours.
    const tessel::McGuess guess =
        Converter::guess_mc_colours(sample_png(), tessel::test::DEFAULT_PALETTE);
    Converter c;
    c.adopt(Converter::build(sample_png(), {.mode = ScreenMode::MC,
                                            .bg = guess.bg,
                                            .mc0 = guess.mc0,
                                            .mc1 = guess.mc1,
                                            .max_chars = 256}));
    // The sample has to fill all 320 x 200 pixels, because it is compared directly below, without
    // expected_screen() adding background around it.
    ASSERT_EQ(c.result().output_img.width, SCREEN_W);
    ASSERT_EQ(c.result().output_img.height, SCREEN_H);
    const C64Picture shown = run(export_prg(c, dir / "sample.prg", 3));
    EXPECT_TRUE(same_screen(shown.screen, c.result().output_img, "sample_mc"));
    EXPECT_EQ(shown.border_colour, 3);
}

TEST(PrgViewer, SampleThroughTheCommandLineShowsItsOutputPicture) {
    struct CliCase {
        std::string name;
        std::vector<std::string> args;
        std::optional<CropRect> crop;  // as given with -crop, inside the picture
        std::optional<int> border;     // -c64-border; the background when absent
    };
    const std::vector<CliCase> cases = {
        {"mc_defaults", {}, std::nullopt, std::nullopt},
        {"hi", {"-s", "HI"}, std::nullopt, std::nullopt},
        {"ecm", {"-s", "ECM"}, std::nullopt, std::nullopt},
        {"mc_dithered", {"-d", "floyd", "-c64-border", "4"}, std::nullopt, 4},
        {"mc_cropped", {"-crop", "4,33,2,20"}, CropRect{4, 33, 2, 20}, std::nullopt},
        {"ecm_cropped", {"-s", "ECM", "-crop", "0,9,10,24"}, CropRect{0, 9, 10, 24}, std::nullopt},
    };
    for (const CliCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        // A fresh directory per case, since every case writes to the same base name "s". Output
        // left by an earlier case can then never be mistaken for this one's.
        TempDir dir;
        std::vector<std::string> args = {"-i", sample_png().string(), "-c64", "-img",
                                         "-o", (dir / "s").string()};
        args.insert(args.end(), cc.args.begin(), cc.args.end());
        const tessel::test::RunResult result = tessel::test::run_tesselrun(args);
        // Fatal, because the output files read further down exist only after a successful run.
        ASSERT_EQ(result.exit_code, 0) << result.out;

        const bool ecm = std::find(cc.args.begin(), cc.args.end(), "ECM") != cc.args.end();
        const bool hi = std::find(cc.args.begin(), cc.args.end(), "HI") != cc.args.end();
        // The command line is given no colours and chooses them itself, so the background is
        // worked out here with the library guess for the same mode. Without -s the mode is
        // multicolour, hence the last branch.
        const int background =
            ecm  ? Converter::guess_ecm_colours(sample_png(), tessel::test::DEFAULT_PALETTE).bg0
            : hi ? Converter::guess_hi_colours(sample_png(), tessel::test::DEFAULT_PALETTE).bg
                 : Converter::guess_mc_colours(sample_png(), tessel::test::DEFAULT_PALETTE).bg;

        // The output picture holds only the cropped blocks; on the C64 they stay in place.
        const RgbImage output =
            Converter::load_rgb(dir / "s_output.png", 0, tessel::test::DEFAULT_PALETTE);
        // Without a crop the picture covers the full 40 x 25 cells, so the same code serves both
        // kinds of case.
        const CropRect k = cc.crop.value_or(CropRect{0, 39, 0, 24});
        RgbImage placed(SCREEN_W, SCREEN_H);
        // Both ends of a crop count, hence the + 1: 4,33,2,20 is 30 x 19 blocks, or 240 x 152
        // pixels. Checking this first keeps the copy below inside the placed image.
        ASSERT_EQ(output.width, (k.right - k.left + 1) * 8);
        ASSERT_EQ(output.height, (k.bottom - k.top + 1) * 8);
        // Moves the cropped output back to its place on the screen. With left 4 and top 2 its
        // first pixel goes to x 32, y 16. Three bytes are copied per pixel, one each for red,
        // green and blue.
        for (int y = 0; y < output.height; ++y)
            for (int x = 0; x < output.width; ++x)
                std::copy_n(output.at(x, y), 3, placed.at(x + k.left * 8, y + k.top * 8));
        // Cells outside the crop were never copied into the placed image, so the predicate has
        // them filled with the background colour.
        const RgbImage expected = expected_screen(placed, background, [&](int col, int row) {
            return col >= k.left && col <= k.right && row >= k.top && row <= k.bottom;
        });

        const C64Picture shown = run(tessel::test::read_bytes(dir / "s.prg"));
        EXPECT_TRUE(same_screen(shown.screen, expected, "cli_" + cc.name));
        // When -c64-border is absent the border is expected to match the picture's background.
        EXPECT_EQ(shown.border_colour, cc.border.value_or(background));
    }
}

// ---- The emulated machine itself ----

// A deliberately damaged program must show a different picture: the comparison is only as
// good as the machine's sensitivity to what the export writes.
TEST(PrgViewerMachine, DamagedProgramsShowAWrongPicture) {
    struct Damage {
        std::string name;
        std::string fixture;
        // Edits the exported file in place. The program must still run to its end afterwards,
        // because run() keeps checking the start address, the interrupt state and the frame wait.
        std::function<void(Bytes&)> apply;
    };
    auto every_char_byte = [](const std::function<std::uint8_t(std::uint8_t)>& f) {
        // Captures f by value: the returned function is stored in the list and called long after
        // the reference parameter has gone.
        return [f](Bytes& prg) {
            // 2048 bytes are 256 characters of 8 rows. The range ends at offset 4352, right before
            // the machine code at 4353.
            for (std::size_t i = CHARSET; i < CHARSET + 2048; ++i)
                prg[i] = f(prg[i]);
        };
    };
    // Flipping the lowest bit with ^= 1 always yields a different palette index, such as 15 to 14
    // or 6 to 7. Offsets written as 4353 + n count from the start of the routine at $1900 and
    // point at single operand bytes, so any change to the routine's code means finding them again.
    const std::vector<Damage> damages = {
        {"mc_mode_byte_says_hi", "mc_shared_above_7", [](Bytes& p) { p[PARAMS + 5] = 0; }},
        {"hi_mode_byte_says_mc", "hi_small_padded", [](Bytes& p) { p[PARAMS + 5] = 1; }},
        {"ecm_mode_byte_says_hi", "ecm_four_backgrounds", [](Bytes& p) { p[PARAMS + 5] = 0; }},
        {"ecm_mode_byte_says_mc", "ecm_four_backgrounds", [](Bytes& p) { p[PARAMS + 5] = 1; }},
        {"mc_d022_wrong", "mc_shared_above_7", [](Bytes& p) { p[PARAMS + 2] ^= 1; }},
        {"mc_d023_wrong", "mc_shared_above_7", [](Bytes& p) { p[PARAMS + 3] ^= 1; }},
        {"ecm_d024_wrong", "ecm_four_backgrounds", [](Bytes& p) { p[PARAMS + 4] ^= 1; }},
        {"hi_background_wrong", "hi_small_padded", [](Bytes& p) { p[PARAMS + 1] ^= 1; }},
        {"mc_codes_01_and_10_swapped", "mc_shared_above_7", every_char_byte([](std::uint8_t b) {
             std::uint8_t out = 0;
             for (int shift = 0; shift < 8; shift += 2) {
                 int code = (b >> shift) & 3;
                 // XOR with 3 turns 01 into 10 and back, while 00 and 11 are left alone. The row
                 // 00011011 becomes 00100111, which exchanges the two shared colours.
                 if (code == 1 || code == 2) code ^= 3;
                 out |= static_cast<std::uint8_t>(code << shift);
             }
             return out;
         })},
        {"hi_bits_mirrored", "hi_light_background", every_char_byte([](std::uint8_t b) {
             // Reverses the order of the pixels in a row: 10110001 becomes 10001101.
             std::uint8_t out = 0;
             for (int bit = 0; bit < 8; ++bit)
                 out |= ((b >> bit) & 1) << (7 - bit);
             return out;
         })},
        {"mc_colour_ram_flag_cleared", "mc_shared_below_8",
         [](Bytes& p) {
             // Bit 3 of a colour RAM value marks the cell as multicolour. Masking it off keeps the
             // colour in the low three bits, so $0B becomes $03, but the cell is then drawn in
             // high resolution. The 1000 bytes are one per screen cell.
             for (std::size_t i = COLRAM; i < COLRAM + 1000; ++i)
                 p[i] &= 0x07;
         }},
        {"routine_charset_at_2000", "hi_small_padded",
         [](Bytes& p) { p[4353 + 0xB9] = 0xE8; }},  // LDA #$EC before STA $D018
        {"routine_copies_last_colour_page_over_the_first", "mc_shared_below_8",
         [](Bytes& p) { p[4353 + 0x67] = 0xD8; }},  // STA $DB00,X now hits $D800
    };
    TempDir dir;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Converter c;
        convert_case(c, mode_case(d.fixture), dir);
        Bytes prg = export_prg(c, dir / "damaged.prg");
        const RgbImage expected = expected_screen(c.result().output_img, background_of(c));
        // The unharmed program has to match first. Otherwise a difference after the damage would
        // say nothing about whether the damage was noticed.
        ASSERT_EQ(diff_screens(run(prg).screen, expected).count, 0) << "undamaged already differs";
        d.apply(prg);
        EXPECT_GT(diff_screens(run(prg).screen, expected).count, 0);
    }
}

// Palette indices written as hexadecimal digits, one per colour: "6E13" is 6, 14, 1, 3.
std::vector<int> colour_digits(std::string_view digits) {
    std::vector<int> colours;
    for (char d : digits)
        colours.push_back(std::stoi(std::string(1, d), nullptr, 16));
    return colours;
}

// One cell drawn from hand-set registers and memory, against colours worked out by hand.
TEST(PrgViewerMachine, RendersTextModesAsTheVicII) {
    struct CellCase {
        std::string name;
        // Control registers: $D011 holds the ECM, bitmap and display-on bits and the vertical
        // scroll, $D016 the multicolour and 40-column bits and the horizontal scroll.
        std::uint8_t d011, d016;
        int col, row;
        // The screen code, the colour RAM value and the bits of pixel row 5.
        std::uint8_t code, colour, pattern_row;
        std::string backgrounds;  // $D021-$D024
        std::string pixels;       // the cell's pixel row 5, left to right
    };
    // $1B is display on, 25 rows and a vertical scroll of 3; $5B adds the ECM bit $40. $C8 is 40
    // columns without horizontal scroll; $D8 adds the multicolour bit $10.
    const std::uint8_t text = 0x1B, ecm = 0x5B, hi = 0xC8, mc = 0xD8;
    // In mc_pairs the colour 8 + 5 is the multicolour flag plus colour 5, and 00011011 reads as
    // 00, 01, 10, 11: background 6, then E, then 1, then 5, each two pixels wide. In
    // ecm_background_2 the code 10000001 selects background 2, colour 5, and character 1. With 38
    // columns the border covers the first seven pixels, so only the eighth shows C.
    const std::vector<CellCase> cases = {
        {"hi", text, hi, 3, 2, 0x41, 13, 0b10110001, "6123", "D6DD666D"},
        {"hi_colour_above_7", text, hi, 39, 24, 0xFF, 10, 0xF0, "6123", "AAAA6666"},
        {"mc_pairs", text, mc, 3, 2, 0x07, 8 + 5, 0b00011011, "6E13", "66EE1155"},
        {"mc_own_colour_black", text, mc, 0, 0, 0x80, 8, 0b11100100, "6E13", "0011EE66"},
        {"mc_cell_without_flag_is_hi", text, mc, 20, 10, 0x07, 3, 0b11100100, "6E13", "33366366"},
        {"ecm_background_2", ecm, hi, 3, 2, 0b10000001, 7, 0b01000001, "6250", "57555557"},
        {"ecm_background_3", ecm, hi, 3, 2, 0b11000000, 7, 0x00, "6259", "99999999"},
        {"ecm_background_0", ecm, hi, 3, 2, 0b00000001, 12, 0x81, "6259", "C666666C"},
        {"ecm_with_mc_is_black", ecm, mc, 3, 2, 0x01, 12, 0x81, "6259", "00000000"},
        {"display_off_is_border", 0x0B, hi, 3, 2, 0x01, 12, 0x81, "6259", "44444444"},
        {"38_columns_cover_the_left_edge", text, 0xC0, 0, 2, 0x01, 12, 0xFF, "6259", "4444444C"},
    };
    for (const CellCase& cc : cases) {
        SCOPED_TRACE(cc.name);
        C64 c64;
        c64.set_vic(0x11, cc.d011);
        c64.set_vic(0x16, cc.d016);
        c64.set_vic(0x18, 0xEC);  // screen $3800, characters $3000
        // Border colour 4 is in none of the background sets, so a covered pixel cannot be mistaken
        // for background.
        c64.set_vic(0x20, 4);
        const std::vector<int> backgrounds = colour_digits(cc.backgrounds);
        for (int i = 0; i < 4; ++i)
            c64.set_vic(0x21 + i, static_cast<std::uint8_t>(backgrounds[i]));
        // Cells count row by row, so column 39 of row 24 is 999, the last one.
        const int cell = cc.row * 40 + cc.col;
        c64.set_ram(static_cast<std::uint16_t>(0x3800 + cell), cc.code);
        c64.set_colour_ram(cell, cc.colour);
        const bool ecm_on = cc.d011 & 0x40;
        // ECM leaves six bits for the character, because the top two choose the background: code
        // $81 draws character 1.
        const int character = ecm_on ? cc.code & 0x3F : cc.code;
        // The rows all differ from one another, so fetching the wrong row of the character changes
        // the pixels.
        for (int r = 0; r < 8; ++r)  // row 5 is the one under test; the others are noise
            c64.set_ram(static_cast<std::uint16_t>(0x3000 + character * 8 + r),
                        r == 5 ? cc.pattern_row : static_cast<std::uint8_t>(0x5A + r));
        // Plants the inverted pattern where an unmasked code would look, for $81 at $3408, so a
        // renderer that forgets the mask draws the opposite pixels. It is skipped when both
        // numbers agree, since it would then overwrite the real character.
        if (ecm_on && character != cc.code)  // the character the whole code names: unused
            for (int r = 0; r < 8; ++r)
                c64.set_ram(static_cast<std::uint16_t>(0x3000 + cc.code * 8 + r),
                            static_cast<std::uint8_t>(~cc.pattern_row));
        const RgbImage screen = c64.render_screen();
        const std::vector<int> pixels = colour_digits(cc.pixels);
        for (int px = 0; px < 8; ++px) {
            const auto& want = tessel::test::DEFAULT_PALETTE.rgb(pixels[px]);
            const std::uint8_t* got = screen.at(cc.col * 8 + px, cc.row * 8 + 5);
            EXPECT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                << "pixel " << px << " is " << rgb_text(screen, cc.col * 8 + px, cc.row * 8 + 5)
                << ", want colour " << pixels[px];
        }
    }
}

TEST(PrgViewerMachine, RefusesWhatItCannotShow) {
    struct SetupCase {
        std::string name;
        std::uint8_t d011, d016, d018;
    };
    // Each case departs in one register from $1B, $C8, $EC, the set-up that renders normally in
    // the cell test, so the refusal can be traced to that register alone.
    const std::vector<SetupCase> cases = {
        {"character_rom", 0x1B, 0xC8, 0x15},            // BASIC's set-up: characters at $1000
        {"screen_in_character_rom", 0x1B, 0xC8, 0x4C},  // screen at $1000
        {"bitmap", 0x3B, 0xC8, 0xEC},                   // bitmap mode on
        {"vertical_scroll", 0x1C, 0xC8, 0xEC},          // y scroll 4
        {"horizontal_scroll", 0x1B, 0xC9, 0xEC},        // x scroll 1
    };
    for (const SetupCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        C64 c64;
        c64.set_vic(0x11, sc.d011);
        c64.set_vic(0x16, sc.d016);
        c64.set_vic(0x18, sc.d018);
        // An error is wanted rather than a best guess, so that an export relying on such a set-up
        // fails its test visibly.
        EXPECT_THROW(c64.render_screen(), C64Error);
    }
}

// Bytes written as hexadecimal pairs separated by blanks.
Bytes hex_bytes(std::string_view text) {
    Bytes bytes;
    std::istringstream in{std::string(text)};
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(pair, nullptr, 16)));
    return bytes;
}

// Small programs and what they leave behind: the border colour they store, or the failure.
TEST(PrgViewerMachine, InterpretsTheRoutinesInstructions) {
    struct ProgramCase {
        std::string name;
        std::uint16_t at;
        std::string code;
        // Not looked at in the cases that expect an error.
        int border;         // $D020 afterwards when the program ends
        std::string error;  // part of the expected failure, or empty
    };
    // A program ends with a JMP to its own address, as 4C 05 C0 does at $C005. Only the low four
    // bits of $D020 are the colour, so storing $8D gives $0D. The never_ends case cycles through
    // DEX, BNE and BEQ without such a JMP, so it has to be stopped by the limit given to run().
    const std::vector<ProgramCase> cases = {
        {"lda_sta", 0xC000, "A9 05 8D 20 D0 4C 05 C0", 5, ""},
        // LDA #2, CMP #2, BEQ over LDA #9, STA $D020
        {"cmp_equal_takes_beq", 0xC000, "A9 02 C9 02 F0 02 A9 09 8D 20 D0 4C 0B C0", 2, ""},
        {"cmp_unequal_skips_beq", 0xC000, "A9 01 C9 02 F0 02 A9 09 8D 20 D0 4C 0B C0", 9, ""},
        {"cmp_unequal_takes_bne", 0xC000, "A9 01 C9 02 D0 02 A9 09 8D 20 D0 4C 0B C0", 1, ""},
        // LDX #0, DEX, BPL to LDA #9 must not branch
        {"dex_from_0_is_negative", 0xC000, "A2 00 CA 10 05 A9 04 4C 0C C0 A9 09 8D 20 D0 4C 0F C0",
         4, ""},
        {"bmi_after_negative_load", 0xC000, "A9 8D 30 02 A9 09 8D 20 D0 4C 09 C0", 0x0D, ""},
        // LDA $C100,X for X = 3, 2, 1: the last one stays
        {"dex_loop_and_lda_abs_x", 0xC000, "A2 03 BD 00 C1 CA D0 FA 8D 20 D0 4C 0B C0", 0x0B, ""},
        {"jmp_forward", 0xC000, "4C 05 C0 A9 09 A9 03 8D 20 D0 4C 0A C0", 3, ""},
        // BIT $D011 / BPL, BIT $D011 / BMI: both waits end
        {"frame_wait_ends", 0xC000, "2C 11 D0 10 FB 2C 11 D0 30 FB A9 0E 8D 20 D0 4C 0F C0", 14,
         ""},
        // stores into the operand of the LDA at $19C7, as the viewer does
        {"self_modifying_operand", 0x19C2, "A9 0C 8D C8 19 A9 00 8D 20 D0 4C CC 19", 12, ""},
        {"unknown_opcode", 0xC000, "A9 01 EA", 0, "opcode $EA at $C002"},
        {"store_to_default_screen", 0xC000, "A9 01 8D 00 04", 0, "to $0400"},
        {"store_to_cia", 0xC000, "A9 01 8D 00 DD", 0, "to $DD00"},
        {"read_from_kernal_rom", 0xC000, "AD 00 E0", 0, "from $E000"},
        {"read_of_raster_low_byte", 0xC000, "AD 12 D0", 0, "from $D012"},
        {"never_ends", 0xC000, "A2 00 CA D0 FD F0 FB", 0, "no endless loop"},
    };
    for (const ProgramCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        C64 c64;
        // None of the programs that end normally expects 0, so one that never reaches its store is
        // noticed.
        c64.set_vic(0x20, 0);
        const Bytes code = hex_bytes(pc.code);
        for (std::size_t i = 0; i < code.size(); ++i)
            c64.set_ram(static_cast<std::uint16_t>(pc.at + i), code[i]);
        // Table for the dex_loop_and_lda_abs_x case. It is read from $C103 down to $C101, so $0B
        // is the value that remains; leaving the loop too early or too late gives another one.
        c64.set_ram(0xC101, 0x0B);
        c64.set_ram(0xC102, 0x02);
        c64.set_ram(0xC103, 0x01);
        if (pc.error.empty()) {
            EXPECT_NO_THROW(c64.run(pc.at, 10'000));
            EXPECT_EQ(c64.border_colour(), pc.border);
        } else {
            // Caught by hand instead of with EXPECT_THROW because the message matters as well: it
            // has to name the expected opcode, address or reason, not just any failure.
            try {
                c64.run(pc.at, 10'000);
                ADD_FAILURE() << "ran without complaint";
            } catch (const C64Error& e) {
                EXPECT_NE(std::string(e.what()).find(pc.error), std::string::npos) << e.what();
            }
        }
    }
}

TEST(PrgViewerMachine, LoadsOnlyProgramsThatRunCanStart) {
    C64 c64;
    // One byte is too short to hold the two-byte load address.
    EXPECT_THROW(c64.load_prg(Bytes{0x01}), C64Error);
    EXPECT_THROW(c64.load_prg(Bytes{0x00, 0xC0, 0xEA}), C64Error);  // not at BASIC's start
    // 10 SYS 49152
    c64.load_prg(Bytes{0x01, 0x08, 0x0C, 0x08, 0x0A, 0x00, 0x9E, 0x20, 0x34, 0x39, 0x31, 0x35, 0x32,
                       0x00, 0x00, 0x00});
    EXPECT_EQ(c64.basic_sys_address(), 49152);
    // 10 PRINT
    c64.load_prg(Bytes{0x01, 0x08, 0x07, 0x08, 0x0A, 0x00, 0x99, 0x00, 0x00, 0x00});
    EXPECT_THROW(c64.basic_sys_address(), C64Error);
}

}  // namespace
