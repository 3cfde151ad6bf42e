// SPDX-License-Identifier: MIT

// The .prg of several pictures run on the test C64: each picture shows for its delay (or
// until a key goes down), in order, looping; every frame is one whole picture and nothing
// on display changes while the beam draws it; smaller and cropped pictures stand where the
// single-picture viewer puts them; the memory check says how many pictures fit and means
// it; and the player's source assembles to the bytes the program embeds.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/c64_machine.h"
#include "support/c64_viewer.h"
#include "support/palette_pictures.h"
#include "support/screen_compare.h"
#include "support/test_support.h"
#include "tessel/c64.h"
#include "tessel/c64_program.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/resources.h"

namespace {

namespace fs = std::filesystem;
namespace c64 = tessel::c64;
using tessel::ConversionError;
using tessel::ConversionResult;
using tessel::Converter;
using tessel::CropRect;
using tessel::PrgOptions;
using tessel::RgbImage;
using tessel::ScreenMode;
using tessel::test::C64Machine;
using tessel::test::DisplayWrite;
using tessel::test::FrameRun;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// ---- Pictures that share one character set ----

// A conversion of several pictures shares one set, the first picture's characters first.
// So does one conversion of a tall picture, cut into pictures of whole blocks: that is how
// these tests get theirs.
ConversionResult cut(const ConversionResult& whole, const CropRect& blocks) {
    ConversionResult part = whole;
    part.chars_x = blocks.width();
    part.chars_y = blocks.height();
    part.img_w = part.chars_x * c64::BLOCK_SIZE;
    part.img_h = part.chars_y * c64::BLOCK_SIZE;
    part.char_map = tessel::crop_block_values(whole.char_map, blocks, whole.chars_x, whole.chars_y);
    part.d800_map = tessel::crop_block_values(whole.d800_map, blocks, whole.chars_x, whole.chars_y);
    part.block_ci.clear();
    for (int row = blocks.top; row <= blocks.bottom; ++row)
        for (int column = blocks.left; column <= blocks.right; ++column)
            part.block_ci.push_back(whole.block_ci[row * whole.chars_x + column]);
    part.output_img =
        tessel::crop_block_picture(whole.output_img, blocks, whole.chars_x, whole.chars_y);
    part.first_block.clear();
    return part;
}

// A sheet of 40 x 75 blocks in each mode, converted once. MC leaves free slots in its set,
// so a free slot fills the screen around a smaller picture; HI and ECM fill their sets and
// fill with a blank character of it.
const ConversionResult& sheet(ScreenMode mode) {
    static std::map<ScreenMode, ConversionResult> converted;
    if (const auto found = converted.find(mode); found != converted.end()) return found->second;
    tessel::ConversionSettings settings;
    settings.mode = mode;
    tessel::test::PalettePicture picture;
    switch (mode) {
        case ScreenMode::HI:
            settings.bg = 6;
            picture = tessel::test::hi_picture(6, {0, 1, 7, 10, 13}, 11);
            break;
        case ScreenMode::MC:
            settings.mc0 = 5;
            settings.mc1 = 2;
            settings.max_chars = 200;
            picture = tessel::test::mc_picture(0, 5, 2, {1, 3, 4, 6, 7}, 12);
            break;
        case ScreenMode::ECM:
            settings.ecm_bgs = tessel::EcmBackgrounds{11, 6, 9, 12};
            settings.max_chars = c64::ECM_MAX_CHARS;
            picture = tessel::test::ecm_picture({11, 6, 9, 12}, {1, 3, 7, 13, 15}, 40, 13);
            break;
    }
    TempDir dir;
    const fs::path png = tessel::test::write_png(
        dir / "sheet.png", tessel::test::make_palette_image(320, 600, picture));
    return converted[mode] = Converter::build(png, settings);
}

// Pictures cut from the sheet of a mode.
std::vector<ConversionResult> pictures(ScreenMode mode, const std::vector<CropRect>& cuts) {
    std::vector<ConversionResult> cut_pictures;
    for (const CropRect& blocks : cuts)
        cut_pictures.push_back(cut(sheet(mode), blocks));
    return cut_pictures;
}

// Three full screens, one above the other on the sheet.
const std::vector<CropRect> THREE_SCREENS = {{0, 39, 0, 24}, {0, 39, 25, 49}, {0, 39, 50, 74}};

int background_of(const ConversionResult& r) {
    return r.mode == ScreenMode::ECM ? r.ecm_bgs[0] : r.bg;
}

// What each picture should look like on the C64: its output picture in place, with the
// crop's blocks kept, on the background.
std::vector<RgbImage> screens_of(const std::vector<ConversionResult>& shown,
                                 const std::optional<CropRect>& crop = std::nullopt) {
    std::vector<RgbImage> screens;
    for (const ConversionResult& r : shown) {
        screens.push_back(tessel::test::expected_screen(
            r.output_img, background_of(r), [&crop](int column, int row) {
                return !crop || (column >= crop->left && column <= crop->right &&
                                 row >= crop->top && row <= crop->bottom);
            }));
    }
    return screens;
}

// ---- Running the player ----

C64Machine started(const Bytes& prg, int start_line = 0) {
    C64Machine machine(start_line);
    machine.load_prg(prg);
    machine.sys(machine.basic_sys_address());
    return machine;
}

constexpr int BLANK = -1;       // the display off, in the border colour, before the first picture
constexpr int NO_PICTURE = -2;  // a frame that is none of the pictures: torn or wrong

struct Shown {
    int picture = NO_PICTURE;
    long frames = 0;
};

// What each run of frames showed, as picture numbers.
std::vector<Shown> shown(const C64Machine& machine, const std::vector<RgbImage>& screens,
                         int border) {
    std::vector<Shown> sequence;
    for (const FrameRun& run : machine.frame_runs()) {
        int picture = NO_PICTURE;
        if (!run.display_on) {
            picture = BLANK;
        } else {
            for (std::size_t k = 0; k < screens.size() && picture == NO_PICTURE; ++k)
                if (run.screen == screens[k]) picture = static_cast<int>(k);
        }
        if (run.border != border) picture = NO_PICTURE;
        sequence.push_back({picture, run.frames});
    }
    return sequence;
}

std::string text(const std::vector<Shown>& sequence) {
    std::ostringstream out;
    for (const Shown& s : sequence)
        out << (s.picture == BLANK        ? "blank"
                : s.picture == NO_PICTURE ? "NONE"
                                          : std::to_string(s.picture))
            << "x" << s.frames << " ";
    return out.str();
}

// The blank start, then pictures 0, 1, ..., n - 1, 0, ... each for `frames` frames; the
// last run may be cut short by the end of the test.
::testing::AssertionResult in_turn(const std::vector<Shown>& sequence, int n, long frames) {
    auto failure = [&](const std::string& why) {
        return ::testing::AssertionFailure() << why << ": " << text(sequence);
    };
    if (sequence.size() < 2 || sequence.front().picture != BLANK) return failure("no blank start");
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        const Shown& s = sequence[i];
        if (s.picture != static_cast<int>((i - 1) % n)) return failure("run " + std::to_string(i));
        const bool last = i + 1 == sequence.size();
        if (last ? s.frames > frames : s.frames != frames)
            return failure("run " + std::to_string(i) + " lasts " + std::to_string(s.frames));
    }
    return ::testing::AssertionSuccess();
}

// Stores into a text row while the beam draws it (lines 51 + 8 r to 58 + 8 r), from the
// frame the first picture shows on; and any store into the character set then.
std::vector<DisplayWrite> torn_writes(const C64Machine& machine) {
    const auto& runs = machine.frame_runs();
    const auto first =
        std::find_if(runs.begin(), runs.end(), [](const FrameRun& r) { return r.display_on; });
    std::vector<DisplayWrite> torn;
    if (first == runs.end()) return torn;
    for (const DisplayWrite& w : machine.display_writes()) {
        if (w.frame < first->first_frame) continue;
        if (w.target == DisplayWrite::Target::Charset) {
            torn.push_back(w);
            continue;
        }
        if (w.offset >= c64::SCREEN_CELLS) continue;
        const int drawn_from = C64Machine::FIRST_TEXT_LINE + (w.offset / c64::SCREEN_COLUMNS) * 8;
        if (w.line >= drawn_from && w.line < drawn_from + 8) torn.push_back(w);
    }
    return torn;
}

std::string text(const std::vector<DisplayWrite>& writes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < writes.size() && i < 5; ++i) {
        const DisplayWrite& w = writes[i];
        out << "\n  frame " << w.frame << " line " << w.line << " cycle " << w.cycle
            << (w.target == DisplayWrite::Target::ColourRam ? " colour RAM "
                : w.target == DisplayWrite::Target::Screen  ? " screen "
                                                            : " character set ")
            << w.offset;
    }
    return out.str();
}

Bytes player(const std::vector<ConversionResult>& results, const PrgOptions& options) {
    return tessel::c64_program_bytes(results, options);
}

PrgOptions timed(int delay, int border = 0, std::optional<CropRect> crop = std::nullopt) {
    PrgOptions options;
    options.delay = delay;
    options.border_colour = border;
    options.crop = crop;
    return options;
}

// The fewest frames a full-screen picture needs: writing its screen codes and colours
// while another shows, and copying its colours at the switch. A shorter delay is
// stretched to it.
constexpr long FULL_SCREEN_FRAMES = 3;

// ---- Pictures in turn ----

TEST(PrgPlayer, ShowsEachPictureForItsDelayInTurnAndLoops) {
    struct Case {
        ScreenMode mode;
        int delay;
        int start_line;  // where the raster stands when the program starts
        long frames;     // how long it runs
    };
    const std::vector<Case> cases = {
        {ScreenMode::MC, 25, 0, 200},
        {ScreenMode::HI, 4, 100, 60},
        {ScreenMode::ECM, 7, 250, 80},
        {ScreenMode::MC, 300, 311, 1900},  // past 255 frames: the counter's high byte
        {ScreenMode::HI, FULL_SCREEN_FRAMES, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(tessel::screen_mode_name(c.mode)) + " delay " +
                     std::to_string(c.delay));
        const std::vector<ConversionResult> results = pictures(c.mode, THREE_SCREENS);
        const int border = 4;
        C64Machine machine = started(player(results, timed(c.delay, border)), c.start_line);
        machine.run_frames(c.frames);
        const std::vector<Shown> sequence = shown(machine, screens_of(results), border);
        EXPECT_TRUE(in_turn(sequence, 3, c.delay));
        EXPECT_GE(sequence.size(), 6u) << "not looped back to picture 0: " << text(sequence);
        const auto torn = torn_writes(machine);
        EXPECT_TRUE(torn.empty()) << torn.size() << " stores while drawn:" << text(torn);
    }
}

TEST(PrgPlayer, ADelayShorterThanTheWorkIsStretchedToIt) {
    const std::vector<ConversionResult> results = pictures(ScreenMode::MC, THREE_SCREENS);
    C64Machine machine = started(player(results, timed(1)));
    machine.run_frames(40);
    const std::vector<Shown> sequence = shown(machine, screens_of(results), 0);
    EXPECT_TRUE(in_turn(sequence, 3, FULL_SCREEN_FRAMES));
    EXPECT_TRUE(torn_writes(machine).empty());
}

TEST(PrgPlayer, WithoutDelayEachKeyPressShowsTheNextPicture) {
    using tessel::test::KEY_RETURN;
    using tessel::test::KEY_SPACE;
    const std::vector<ConversionResult> results = pictures(ScreenMode::HI, THREE_SCREENS);
    const std::vector<RgbImage> screens = screens_of(results);
    // RETURN, which started the program, is still down at first: it counts once let go.
    C64Machine machine = started(player(results, timed(0)));
    machine.press(KEY_RETURN);
    machine.run_frames(30);
    machine.release(KEY_RETURN);
    machine.run_frames(120);
    auto last_picture = [&] { return shown(machine, screens, 0).back().picture; };
    EXPECT_EQ(last_picture(), 0) << text(shown(machine, screens, 0));

    // Each press advances once, however long the key is held.
    const std::vector<std::pair<tessel::test::MatrixKey, int>> presses = {
        {KEY_SPACE, 1}, {KEY_RETURN, 2}, {KEY_SPACE, 0}, {KEY_SPACE, 1}};
    for (const auto& [key, next] : presses) {
        machine.press(key);
        machine.run_frames(60);
        EXPECT_EQ(last_picture(), next) << text(shown(machine, screens, 0));
        machine.release(key);
        machine.run_frames(5);
        EXPECT_EQ(last_picture(), next);
    }
    const std::vector<Shown> sequence = shown(machine, screens, 0);
    ASSERT_EQ(sequence.size(), 6u) << text(sequence);
    for (std::size_t i = 1; i < sequence.size(); ++i)
        EXPECT_EQ(sequence[i].picture, static_cast<int>((i - 1) % 3));
    EXPECT_TRUE(torn_writes(machine).empty());
}

// ---- Where the pictures stand ----

// What the single-picture viewer shows of one of the pictures.
RgbImage viewer_screen(const ConversionResult& picture, const std::optional<CropRect>& crop,
                       const TempDir& dir) {
    Converter converter;
    converter.adopt(picture);
    converter.save_prg(dir / "one.prg", 0, crop);
    return tessel::test::run_prg(tessel::test::read_bytes(dir / "one.prg")).screen;
}

TEST(PrgPlayer, SmallerAndCroppedPicturesStandWhereTheViewerPutsThem) {
    struct Case {
        std::string name;
        ScreenMode mode;
        std::vector<CropRect> cuts;
        std::optional<CropRect> crop;
    };
    // Bigger and smaller pictures in turn, so that what an earlier picture left in a buffer
    // must be cleared (or may stay) before the next.
    const std::vector<Case> cases = {
        {"small_large_small",
         ScreenMode::MC,
         {{3, 15, 25, 31}, {0, 39, 0, 24}, {10, 29, 50, 74}},
         std::nullopt},
        {"large_small_large_small",
         ScreenMode::HI,
         {{0, 39, 0, 24}, {0, 4, 30, 54}, {0, 39, 50, 74}, {20, 39, 70, 74}},
         std::nullopt},
        {"same_size_off_the_screen_edge",
         ScreenMode::ECM,
         {{0, 20, 0, 11}, {19, 39, 60, 71}},
         std::nullopt},
        {"cropped", ScreenMode::MC, THREE_SCREENS, CropRect{2, 30, 1, 20}},
        {"crop_past_small_pictures",
         ScreenMode::HI,
         {{0, 39, 0, 24}, {0, 7, 30, 37}, {0, 15, 40, 59}},
         CropRect{10, 45, 5, 30}},  // the second picture keeps nothing
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ConversionResult> results = pictures(c.mode, c.cuts);
        std::vector<RgbImage> screens;
        for (const ConversionResult& r : results)
            screens.push_back(viewer_screen(r, c.crop, dir));
        const long delay = 4;
        C64Machine machine = started(player(results, timed(delay, 0, c.crop)));
        machine.run_frames(1 + 2 * delay * results.size() + 8);
        const std::vector<Shown> sequence = shown(machine, screens, 0);
        EXPECT_TRUE(in_turn(sequence, static_cast<int>(results.size()), delay));
        // Where the viewer and the player differ, the picture is named.
        const auto& runs = machine.frame_runs();
        for (std::size_t i = 1; i < runs.size() && i <= results.size(); ++i)
            EXPECT_TRUE(tessel::test::same_screen(runs[i].screen, screens[i - 1],
                                                  c.name + "_" + std::to_string(i - 1)));
        EXPECT_TRUE(torn_writes(machine).empty());
    }
}

// ---- How many pictures fit ----

// The number the refusal names as fitting.
long fitting_number(const std::string& message) {
    const std::regex number(R"(— (?:at most|only the first) (\d+) do\.$)");
    std::smatch match;
    if (!std::regex_search(message, match, number)) return -1;
    return std::stol(match[1]);
}

TEST(PrgPlayer, RefusesOnePictureMoreThanTheNumberItSaysFits) {
    struct Case {
        std::string name;
        ScreenMode mode;
        std::vector<CropRect> cuts;  // repeated as often as needed
        std::optional<CropRect> crop;
        std::string says;  // the refusal's words before the number
    };
    const std::vector<Case> cases = {
        {"full_screens_hi", ScreenMode::HI, THREE_SCREENS, std::nullopt,
         "pictures of 320×200 do not fit"},
        {"full_screens_ecm", ScreenMode::ECM, THREE_SCREENS, std::nullopt, "of 320×200 do not fit"},
        {"cropped", ScreenMode::MC, THREE_SCREENS, CropRect{5, 34, 0, 19},
         "pictures cropped to 240×160"},
        {"odd_width",
         ScreenMode::MC,
         {{0, 12, 0, 8}, {13, 25, 0, 8}, {26, 38, 0, 8}},
         std::nullopt,
         "pictures of 104×72 do not fit"},
        {"different_sizes",
         ScreenMode::MC,
         {{0, 39, 0, 24}, {0, 19, 25, 49}, {20, 39, 50, 74}},
         std::nullopt,
         "pictures of different sizes do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ConversionResult> kinds = pictures(c.mode, c.cuts);
        const tessel::PrgDisplay display = tessel::prg_display_of(kinds.front());
        auto several = [&](std::size_t n) {
            std::vector<tessel::PrgPicture> many;
            for (std::size_t k = 0; k < n; ++k)
                many.push_back(tessel::prg_picture_of(kinds[k % kinds.size()]));
            return many;
        };
        auto refusal = [&](std::size_t n) {
            try {
                tessel::c64_program_bytes(display, several(n), timed(1, 0, c.crop));
            } catch (const ConversionError& e) {
                return std::string(e.what());
            }
            return std::string();
        };
        // Far too many first, to learn the number; one more than it is refused too.
        const std::string message = refusal(1000);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        const long n = fitting_number(message);
        ASSERT_GT(n, 1) << message;
        EXPECT_EQ(fitting_number(refusal(n + 1)), n);

        // As many as it says fit, load below the I/O area and show every one, the last too.
        auto program = [&](std::size_t count) {
            return tessel::c64_program_bytes(display, several(count), timed(1, 0, c.crop));
        };
        const Bytes prg = program(n);
        // The memory left is too little for one picture more: the one after the last is of
        // the kind of the one three before it.
        const std::size_t left = c64::PLAYER_LOAD_END - (c64::PRG_FILE_BASE + prg.size());
        EXPECT_LT(left, program(n - 2).size() - program(n - 3).size());
        C64Machine machine = started(prg);
        machine.run_frames(static_cast<long>(n) * FULL_SCREEN_FRAMES + 10);
        const std::vector<Shown> sequence = shown(machine, screens_of(kinds, c.crop), 0);
        ASSERT_GT(sequence.size(), static_cast<std::size_t>(n)) << text(sequence);
        for (std::size_t i = 1; i <= static_cast<std::size_t>(n); ++i)
            EXPECT_EQ(sequence[i].picture, static_cast<int>((i - 1) % kinds.size())) << "run " << i;
    }
}

// ---- Refusals ----

TEST(PrgPlayer, RefusesWhatItCannotShowNamingThePicture) {
    const std::vector<ConversionResult> screens3 = pictures(ScreenMode::MC, THREE_SCREENS);
    struct Case {
        std::string name;
        std::function<void(std::vector<ConversionResult>&, PrgOptions&)> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"too_wide",
         [](auto& r, auto&) {
             r[1].img_w = 328;
             r[1].chars_x = 41;
         },
         "picture 2: PRG export requires an image no larger than 320×200 (current: 328×200)."},
        {"too_many_characters",
         [](auto& r, auto&) {
             for (auto& p : r)
                 p.charset.resize(257);
         },
         "PRG export supports up to 256 unique characters (current: 257)."},
        {"full_set_without_blank_and_a_smaller_picture",
         [](auto& r, auto&) {
             for (auto& p : r) {
                 p.charset.resize(256, tessel::Pattern{1, 0, 0, 0, 0, 0, 0, 0});
                 std::replace(p.charset.begin(), p.charset.end(), tessel::Pattern{},
                              tessel::Pattern{2, 0, 0, 0, 0, 0, 0, 0});
             }
             r[2] = cut(r[2], {0, 38, 0, 24});
         },
         "picture 3: PRG export: the image needs padding or crop masking but the charset is full "
         "(256 characters) with no blank character available."},
        {"map_of_the_wrong_size", [](auto& r, auto&) { r[0].char_map.pop_back(); },
         "picture 1: PRG export: the screen map has 999 entries but the image has 1000 blocks."},
        {"delay_below_0", [](auto&, auto& o) { o.delay = -1; },
         "PRG export: the delay must be 0 to 65535 fiftieths of a second (current: -1)."},
        {"delay_past_16_bits", [](auto&, auto& o) { o.delay = 65536; },
         "PRG export: the delay must be 0 to 65535 fiftieths of a second (current: 65536)."},
        {"different_colours", [](auto& r, auto&) { r[1].mc1 = 7; },
         "PRG export: the pictures do not share one character set and its colours."},
        {"different_sets", [](auto& r, auto&) { r[2].charset[5][0] ^= 1; },
         "PRG export: the pictures do not share one character set and its colours."},
        {"none", [](auto& r, auto&) { r.clear(); }, "PRG export: no pictures."},
        {"too_many",
         [](auto& r, auto&) {
             const std::vector<ConversionResult> three = r;
             while (r.size() < 40)
                 r.push_back(three[r.size() % 3]);
         },
         "PRG export: 40 pictures of 320×200 do not fit in the C64's memory — at most 32 do."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ConversionResult> results = screens3;
        PrgOptions options = timed(10);
        c.damage(results, options);
        const fs::path path = dir / "refused.prg";
        tessel::test::write_bytes(path, {7});
        try {
            tessel::save_c64_program(path, results, options);
            ADD_FAILURE() << "written";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(tessel::test::read_bytes(path), Bytes{7});
    }
    // Names given by the caller stand for "picture N".
    std::vector<ConversionResult> results = screens3;
    results[1].img_h = 208;
    const std::vector<std::string> names = {"a.png", "b.png", "c.png"};
    try {
        tessel::c64_program_bytes(results, timed(10), names);
        ADD_FAILURE() << "accepted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "b.png: PRG export requires an image no larger than 320×200 (current: 320×208).");
    }
}

TEST(PrgPlayer, OnePictureGetsTheViewerByteForByte) {
    TempDir dir;
    const CropRect crop{1, 20, 2, 9};
    for (const ScreenMode mode : {ScreenMode::HI, ScreenMode::MC, ScreenMode::ECM}) {
        SCOPED_TRACE(tessel::screen_mode_name(mode));
        const std::vector<ConversionResult> one = pictures(mode, {{0, 29, 0, 14}});
        Converter converter;
        converter.adopt(one.front());
        converter.save_prg(dir / "viewer.prg", 9, crop);
        PrgOptions options = timed(50, 9, crop);
        EXPECT_EQ(tessel::c64_program_bytes(one, options),
                  tessel::test::read_bytes(dir / "viewer.prg"));
    }
}

// ---- The player's source ----

// The labels of a 64tass label list: "name = $080d", "= %0101" or "= 9".
std::map<std::string, long> read_labels(const fs::path& path) {
    std::map<std::string, long> labels;
    std::ifstream in(path);
    const std::regex line(R"(^(\w+)\s*=\s*([$%]?)([0-9a-fA-F]+)\s*$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch match;
        if (!std::regex_match(text, match, line)) continue;
        const int base = match[2] == "$" ? 16 : match[2] == "%" ? 2 : 10;
        labels[match[1]] = std::stol(match[3], nullptr, base);
    }
    return labels;
}

TEST(PrgPlayer, SourceAssemblesToTheEmbeddedBytesWithTheParametersWhereTheEngineWritesThem) {
    const auto tass = tessel::test::find_program("64tass");
    ASSERT_TRUE(tass) << "64tass is not installed: install the Debian package 64tass "
                         "(scripts/install-deps.sh installs it)";
    TempDir dir;
    const fs::path source = tessel::test::source_dir() / "assets" / "player" / "multi_player.s";
    const auto result =
        tessel::test::run_program(*tass,
                                  {"-q", "-Wall", "-o", (dir / "player.prg").string(),
                                   "--labels=" + (dir / "labels.txt").string(), source.string()},
                                  dir.path(), true);
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.out, "") << "64tass printed a warning";

    const Bytes assembled = tessel::test::read_bytes(dir / "player.prg");
    EXPECT_EQ(assembled, tessel::test::read_bytes(tessel::test::source_dir() / "assets" / "player" /
                                                  "multi_player.prg"))
        << "assets/player/multi_player.prg is out of date: run scripts/make_player.sh";
    EXPECT_EQ(assembled, tessel::Resources::player_prg_bytes());

    const std::map<std::string, long> labels = read_labels(dir / "labels.txt");
    const std::pair<std::string, int> fields[] = {
        {"border", c64::PLAYER_BORDER},           {"backgrounds", c64::PLAYER_BACKGROUNDS},
        {"control_1", c64::PLAYER_CONTROL_1},     {"control_2", c64::PLAYER_CONTROL_2},
        {"filler", c64::PLAYER_FILLER},           {"delay", c64::PLAYER_DELAY},
        {"charset_at", c64::PLAYER_CHARSET_AT},   {"charset_len", c64::PLAYER_CHARSET_LENGTH},
        {"table_start", c64::PLAYER_TABLE_START}, {"table_end", c64::PLAYER_TABLE_END},
    };
    EXPECT_EQ(labels.at("params"), c64::PLAYER_PARAMS);
    for (const auto& [label, offset] : fields)
        EXPECT_EQ(labels.at(label), c64::PLAYER_PARAMS + offset) << label;
    EXPECT_EQ(labels.at("start"), c64::PLAYER_PARAMS + c64::PLAYER_PARAMS_SIZE);
    EXPECT_EQ(labels.at("ENTRY_SIZE"), c64::PLAYER_ENTRY_SIZE);
    EXPECT_EQ(labels.at("CLEAR_SCREEN"), c64::PLAYER_CLEAR_SCREEN);
    EXPECT_EQ(labels.at("CLEAR_COLOURS"), c64::PLAYER_CLEAR_COLOURS);
}

// ---- The test machine catches what it is there for ----

// A switch in the middle of the screen tears: the machine must see it, in the frames and in
// the stores.
TEST(PrgPlayerMachine, SeesASwitchThatTears) {
    const std::vector<ConversionResult> results = pictures(ScreenMode::MC, THREE_SCREENS);
    Bytes prg = player(results, timed(4));
    // LDA #251 / STA $D012: the raster interrupt moved to line 40, so that the colour copy
    // falls behind the beam.
    const Bytes set_line = {0xA9, 251, 0x8D, 0x12, 0xD0};
    const auto at = std::search(prg.begin(), prg.end(), set_line.begin(), set_line.end());
    ASSERT_NE(at, prg.end());
    at[1] = 40;
    C64Machine machine = started(prg);
    machine.run_frames(40);
    const std::vector<Shown> sequence = shown(machine, screens_of(results), 0);
    EXPECT_TRUE(std::any_of(sequence.begin(), sequence.end(), [](const Shown& s) {
        return s.picture == NO_PICTURE;
    })) << text(sequence);
    EXPECT_FALSE(torn_writes(machine).empty());
}

}  // namespace
