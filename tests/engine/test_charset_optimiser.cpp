// SPDX-License-Identifier: MIT

// The character set optimiser as a step of the conversion, on small pictures: valid results
// in every mode, never a higher error than the first-come set, the same bytes on every run,
// exports that load, progress through it and a cancel that leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/charset_optimiser.h"
#include "engine/png.h"
#include "support/c64_viewer.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/palette.h"

namespace {

namespace fs = std::filesystem;
using tessel::CharsetProblem;
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::Palette;
using tessel::Pattern;
using tessel::RgbImage;
using tessel::ScreenMode;
using tessel::test::TempDir;

// Hashes two values and a seed into 32 bits. The result depends only on its arguments and the
// unsigned arithmetic simply wraps, so a fixture has the same pixels on every run. Callers pass x
// / 8 and y / 8 to give a whole block one value, or another seed for a second, unrelated draw at
// the same place.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

// Clamps before narrowing: a gradient of 255 with noise of 120 gives 375, which becomes 255 here
// but would wrap to 119 in a plain cast.
std::uint8_t channel(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Photo-like: smooth colour gradients under strong noise, so that nearly every block
// differs and its pixels fall between palette colours.
RgbImage gradient_noise(int w, int h, std::uint32_t seed) {
    return tessel::test::make_image(w, h, [=](int x, int y) {
        // The remainder is 0 to 240, so the noise runs from -120 to 120. The cast to int has to
        // come before the subtraction, or the unsigned value would wrap below zero.
        const int noise = static_cast<int>(mix(x, y, seed) % 241) - 120;
        // Red rises from left to right, green falls from top to bottom, and blue repeats a
        // diagonal ramp every 64 pixels with the noise subtracted instead of added, so the
        // channels do not move together.
        return std::array<std::uint8_t, 3>{channel(255 * x / w + noise),
                                           channel(200 - 180 * y / h + noise),
                                           channel(60 + 120 * ((x + y) % 64) / 64 - noise)};
    });
}

// ECM: every block on one of the four backgrounds, with noise in a foreground of its own;
// block 3 and every eleventh after it plain, so that a blank character exists.
RgbImage ecm_noise(int w, int h, tessel::EcmBackgrounds bgs, std::uint32_t seed) {
    const std::vector<int> fgs = {1, 7, 10, 13, 15};
    return tessel::test::make_image(w, h, [=](int x, int y) {
        // Blocks are numbered row by row, with the width rounded up so that a partly filled column
        // counts too: at a width of 120 a row has 15 blocks, and pixel (8, 8) lies in block 16.
        const int block = (y / 8) * ((w + 7) / 8) + x / 8;
        const bool plain = block >= 3 && (block - 3) % 11 == 0;
        // Hashing the block's coordinates, not the pixel's, gives all 64 pixels of a block the
        // same background. The foreground on the next line uses seed + 1 so that it is drawn
        // independently.
        const int bg = bgs[mix(x / 8, y / 8, seed) % 4];
        const int fg = fgs[mix(x / 8, y / 8, seed + 1) % fgs.size()];
        // About a third of the pixels take the foreground, unless the block is plain. The
        // foreground list shares no colour with the backgrounds used in the cases, so a drawn
        // pixel always differs from its background.
        const auto& rgb =
            tessel::test::DEFAULT_PALETTE.rgb(!plain && mix(x, y, seed) % 3 == 0 ? fg : bg);
        // Only -20 to 20, to put the pixels off the exact palette colours. The swapped coordinates
        // and the new seed keep it apart from the draw that picks the foreground.
        const int noise = static_cast<int>(mix(y, x, seed + 2) % 41) - 20;
        return std::array<std::uint8_t, 3>{channel(static_cast<int>(rgb[0]) + noise),
                                           channel(static_cast<int>(rgb[1]) + noise),
                                           channel(static_cast<int>(rgb[2]) - noise)};
    });
}

// MC: pixel pairs of the shared colours, and in half of the blocks also a colour of the
// block's own, so that some blocks use colour RAM and others do not.
RgbImage mc_some_own(int w, int h, int bg, int mc0, int mc1, std::uint32_t seed) {
    // All below 8, because colour RAM in multicolour mode can only choose among the first eight
    // colours.
    const std::vector<int> own = {2, 3, 5, 7};
    return tessel::test::make_image(w, h, [=](int x, int y) {
        // The list has three entries, or four in a block with a colour of its own; the later
        // remainder by its size spreads the pixels over whichever there are.
        std::vector<int> colours = {bg, mc0, mc1};
        if (mix(x / 8, y / 8, seed) % 2) colours.push_back(own[mix(x / 8, y / 8, seed + 1) % 4]);
        // x / 2 is the same for both pixels of a pair, so they share a base colour at
        // multicolour's double-width resolution. The noise added afterwards still differs between
        // the two.
        const auto& rgb =
            tessel::test::DEFAULT_PALETTE.rgb(colours[mix(x / 2, y, seed + 2) % colours.size()]);
        const int noise = static_cast<int>(mix(x, y, seed + 3) % 31) - 15;
        return std::array<std::uint8_t, 3>{channel(static_cast<int>(rgb[0]) + noise),
                                           channel(static_cast<int>(rgb[1]) + noise),
                                           channel(static_cast<int>(rgb[2]) + noise)};
    });
}

// One conversion to try: the mode with its colours, the dithering and the picture. The colour
// fields a mode has no use for are left at 0.
struct Case {
    std::string name;
    ScreenMode mode;
    int bg, mc0, mc1;
    // Set in the ECM cases only; convert() takes the padding colour from its first entry there.
    std::optional<tessel::EcmBackgrounds> ecm;
    DitherMethod method;
    RgbImage picture;
    int budget;  // 0: one below the picture's number of distinct blocks
    const char* palette = "pepto";
};

// The table is built on the first call and kept for the rest of the run, so the pictures are
// generated once and references to a case stay valid.
const std::vector<Case>& cases() {
    using enum ScreenMode;
    using enum DitherMethod;
    // Declared ahead of the table because its initialisers use it twice per ECM case: as the
    // setting and to draw a picture that suits those backgrounds.
    static const tessel::EcmBackgrounds ECM_BGS{0, 2, 6, 11};
    // Some sizes matter. 101 by 53 is no multiple of 8, so it is padded to 104 by 56. The ECM
    // pictures with budgets of 64 and 256 have 120 and 240 blocks, too many for a 1:1 conversion,
    // so they need an explicit budget; a budget of 0 needs the 1:1 patterns to count.
    static const std::vector<Case> all = {
        {"hi_budget_1", HI, 12, 0, 0, std::nullopt, None, gradient_noise(64, 48, 1), 1},
        {"hi_just_below", HI, 6, 0, 0, std::nullopt, None, gradient_noise(101, 53, 2), 0},
        {"hi_floyd_steinberg", HI, 0, 0, 0, std::nullopt, FloydSteinberg, gradient_noise(96, 64, 3),
         16},
        {"hi_levenshtein", HI, 11, 0, 0, std::nullopt, Levenshtein, gradient_noise(96, 64, 4), 24},
        {"mc_budget_1", MC, 0, 9, 12, std::nullopt, None, gradient_noise(64, 48, 5), 1},
        {"mc_just_below", MC, 6, 14, 1, std::nullopt, None, gradient_noise(120, 48, 6), 0},
        {"mc_shared_colours_coincide", MC, 0, 0, 12, std::nullopt, None, gradient_noise(96, 64, 7),
         20},
        {"mc_colour_ram_in_some_blocks", MC, 0, 11, 15, std::nullopt, None,
         mc_some_own(96, 64, 0, 11, 15, 13), 12},
        {"mc_atkinson", MC, 11, 15, 9, std::nullopt, Atkinson, gradient_noise(96, 64, 8), 24},
        {"ecm_selectors", ECM, 0, 0, 0, ECM_BGS, None, ecm_noise(120, 64, ECM_BGS, 9), 64},
        {"ecm_budget_above_64", ECM, 0, 0, 0, ECM_BGS, None, ecm_noise(160, 96, ECM_BGS, 10), 256},
        {"ecm_just_below", ECM, 0, 0, 0, ECM_BGS, Diffuse, ecm_noise(64, 48, ECM_BGS, 11), 0},
        {"ecm_budget_1", ECM, 0, 0, 0, ECM_BGS, None, ecm_noise(48, 32, ECM_BGS, 12), 1},
        // Errors measured in another palette's colours.
        {"mc_colodore", MC, 6, 14, 1, std::nullopt, None, gradient_noise(120, 48, 13), 0,
         "colodore"},
        {"ecm_deekay", ECM, 0, 0, 0, ECM_BGS, Diffuse, ecm_noise(64, 48, ECM_BGS, 14), 0, "deekay"},
    };
    return all;
}

// The name must be one from the table, since the search result is dereferenced directly.
const Case& case_named(const std::string& name) {
    return *std::find_if(cases().begin(), cases().end(),
                         [&](const Case& c) { return c.name == name; });
}

// Equal patterns collapse in the set, so its size is the number of characters a lossless
// conversion would need.
int distinct(const std::vector<Pattern>& patterns) {
    return static_cast<int>(std::set<Pattern>(patterns.begin(), patterns.end()).size());
}

// The budget is an argument and not read from the case, where 0 is only a marker that convert()
// resolves. The 1:1 option is left at its default for callers to switch on.
ConversionSettings settings_of(const Case& k, int budget, bool optimise) {
    ConversionSettings s;
    s.mode = k.mode;
    s.bg = k.bg;
    s.mc0 = k.mc0;
    s.mc1 = k.mc1;
    s.ecm_bgs = k.ecm;
    s.dither = k.method;
    s.max_chars = budget;
    s.optimise = optimise;
    s.palette = *tessel::named_palette(k.palette);
    return s;
}

ConversionResult build(const fs::path& png, const ConversionSettings& settings,
                       const tessel::ProgressCallback& progress = {}) {
    return Converter::build(png, settings, progress);
}

// The picture grown to whole blocks with the fill colour, as the conversion pads it.
RgbImage padded(const RgbImage& image, int fill, const Palette& palette) {
    // Rounds up to whole blocks: 101 becomes 104, while 96 stays 96.
    const int w = (image.width + 7) / 8 * 8;
    const int h = (image.height + 7) / 8 * 8;
    return tessel::test::make_image(w, h, [&](int x, int y) {
        std::array<std::uint8_t, 3> rgb;
        // The bounds are tested before the source is read, so the image is never asked for a pixel
        // in the padding.
        for (int ch = 0; ch < 3; ++ch)
            rgb[ch] =
                x < image.width && y < image.height ? image.at(x, y)[ch] : palette.rgb8(fill)[ch];
        return rgb;
    });
}

// The sum of the squared channel differences of two pictures of the same size.
std::int64_t squared_error(const RgbImage& a, const RgbImage& b) {
    // These checks do not end the function, so the loop below also limits itself to the shorter of
    // the two pixel lists.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // 64 bits are needed: a 320 by 200 picture has 192,000 channel values, each adding up to
    // 65,025, which can pass 12 thousand million.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        // The bytes are promoted to int, so the difference may be negative without wrapping.
        const int d = a.pixels[i] - b.pixels[i];
        sum += d * d;
    }
    return sum;
}

// Everything the tests need about one case, made by convert(). The two results differ in the
// optimise setting alone, so any difference between them is the optimiser's doing.
struct Converted {
    fs::path png;
    int budget = 0;
    RgbImage source;         // the padded picture
    ConversionResult first;  // without optimisation
    ConversionResult optimised;
    // Every block's own pattern, from a 1:1 conversion; empty where that cannot be (ECM
    // over 64 blocks).
    std::vector<Pattern> own;
};

// Converts the case's picture with and without optimisation; a budget of 0 becomes one
// below its distinct blocks.
Converted convert(const Case& k, const TempDir& dir) {
    Converted out;
    out.png = tessel::test::write_png(dir / (k.name + ".png"), k.picture);
    // Run first to learn the number of blocks, which decides whether a 1:1 conversion is possible
    // in ECM, where a character number has only six bits.
    const ConversionResult all = build(out.png, settings_of(k, tessel::c64::MAX_CHARS, false));
    if (k.mode != ScreenMode::ECM || all.blocks() <= tessel::c64::ECM_MAX_CHARS) {
        ConversionSettings one_to_one = settings_of(k, tessel::c64::MAX_CHARS, false);
        one_to_one.one_to_one = true;
        // In a 1:1 conversion character b belongs to block b, so this charset can be indexed by
        // block number, as check_valid() does.
        out.own = build(out.png, one_to_one).charset;
    }
    // One character too few forces at least one merge: 90 distinct blocks give a budget of 89.
    // With no 1:1 patterns the count would be 0 and the budget -1, so such cases must state
    // theirs.
    out.budget = k.budget > 0 ? k.budget : distinct(out.own) - 1;
    out.first = build(out.png, settings_of(k, out.budget, false));
    out.optimised = build(out.png, settings_of(k, out.budget, true));
    // The optimiser's error covers the padding as well, so the source to compare with needs the
    // same fill: the first ECM background, or the common background in the other modes.
    out.source = padded(k.picture, k.mode == ScreenMode::ECM ? k.ecm->at(0) : k.bg,
                        *tessel::named_palette(k.palette));
    return out;
}

// Reads each row as four two-bit pixels and looks for 3, the code that shows colour RAM in
// multicolour mode. Row $36 is 00 11 01 10 and counts; row $66 is 01 10 01 10 and does not,
// although it has neighbouring 1 bits.
bool uses_code_3(const Pattern& pattern) {
    for (std::uint8_t row : pattern)
        for (int shift = 0; shift < 8; shift += 2)
            if (((row >> shift) & 3) == 3) return true;
    return false;
}

// Everything about the result that the mode's rules and the API promise.
void check_valid(const Case& k, const Converted& conv) {
    const ConversionResult& r = conv.optimised;
    const int blocks = r.blocks();
    // In ECM the mode's limit of 64 wins over a larger budget, as in the case that asks for 256.
    const int cap = k.mode == ScreenMode::ECM ? tessel::c64::ECM_MAX_CHARS : tessel::c64::MAX_CHARS;
    EXPECT_GE(r.n_chars, 1);
    EXPECT_LE(r.n_chars, std::min(conv.budget, cap));
    // Fatal, like the range checks below, because the rest indexes both lists. A fatal failure
    // leaves only this function; the calling test goes on.
    ASSERT_EQ(static_cast<int>(r.charset.size()), r.n_chars);
    ASSERT_EQ(static_cast<int>(r.char_map.size()), blocks);
    std::set<int> used;
    for (int b = 0; b < blocks; ++b) {
        const int number = r.char_map[b];
        ASSERT_GE(number, 0);
        ASSERT_LT(number, r.n_chars);
        // insert() reports true only the first time a number turns up, so b is then the lowest
        // block showing that character.
        if (used.insert(number).second) {
            EXPECT_EQ(r.first_block_of(number), b);
        }
    }
    // One character may go unused: a blank one, and only in the last place. It counts as 1 in the
    // sum below, so 23 used characters and a kept blank make 24.
    const bool blank_kept = std::count(r.charset.begin(), r.charset.end(), Pattern{}) &&
                            !used.count(r.n_chars - 1) && r.charset.back() == Pattern{};
    EXPECT_EQ(static_cast<int>(used.size()) + blank_kept, r.n_chars) << "an unused character";
    EXPECT_EQ(distinct(r.charset), r.n_chars) << "two characters alike";
    // For these methods a character must be one of the blocks' own patterns, not a newly made one.
    // That can only be checked with the 1:1 patterns, so a case with such a method cannot be an
    // ECM picture of over 64 blocks.
    if (tessel::shapes_for(k.method) == tessel::CharacterShapes::FromBlocks) {
        ASSERT_FALSE(conv.own.empty());
        const std::set<Pattern> own(conv.own.begin(), conv.own.end());
        for (const Pattern& pattern : r.charset)
            EXPECT_TRUE(own.count(pattern)) << "a character no block's dithering made";
    }
    for (int b = 0; b < blocks; ++b) {
        const tessel::ColourInfo& ci = r.block_ci[b];
        // Starts from the unoptimised block's colours: the optimiser may exchange characters, but
        // the colours, including the ECM background choice, must stay as they were. Only the
        // multicolour branch below allows an exception.
        tessel::ColourInfo expected = conv.first.block_ci[b];
        if (k.mode == ScreenMode::MC) {
            // The colour-RAM colour is the block's chosen one when its character uses it.
            const bool used_own = uses_code_3(conv.own[b]);
            const bool uses = uses_code_3(r.charset[r.char_map[b]]);
            // Three outcomes: a character without code 3 leaves the colour at 0; one with it in a
            // block that had none may bring any colour, held only to the range below; if both use
            // it, the original colour must survive.
            if (!uses)
                expected.d800 = 0;
            else if (!used_own)
                expected.d800 = ci.d800;  // looked up again
            EXPECT_GE(ci.d800, 0);
            EXPECT_LE(ci.d800, 7);
            EXPECT_EQ(r.d800_map[b], ci.d800);
        } else {
            // Outside multicolour mode colour RAM simply holds the block's foreground.
            EXPECT_EQ(r.d800_map[b], ci.fg);
        }
        EXPECT_EQ(ci, expected) << "block " << b;
    }
    // The stored pictures must match a fresh drawing from the characters, map and colours;
    // otherwise they would show the state before the optimisation.
    EXPECT_EQ(r.output_img.pixels, r.render_output().pixels);
    EXPECT_EQ(r.charset_img.pixels, r.render_sheet().pixels);
}

TEST(CharsetOptimiser, ValidLowerErrorAndRepeatableInEveryMode) {
    TempDir dir;
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        const Converted conv = convert(k, dir);
        // If the blocks fitted the budget there would be nothing to optimise and the strict
        // comparison below could not hold. Without 1:1 patterns there is nothing to count.
        if (!conv.own.empty()) {
            ASSERT_GT(distinct(conv.own), conv.budget) << "the fixture fits its budget";
        }
        check_valid(k, conv);
        // Strictly lower, not just no worse: every case is chosen so that the first-come set
        // leaves room for improvement.
        EXPECT_LT(squared_error(conv.optimised.output_img, conv.source),
                  squared_error(conv.first.output_img, conv.source));

        // Uses the budget convert() worked out, since the case's own may be 0.
        const ConversionResult again = build(conv.png, settings_of(k, conv.budget, true));
        EXPECT_EQ(again.charset, conv.optimised.charset);
        EXPECT_EQ(again.char_map, conv.optimised.char_map);
        EXPECT_EQ(again.d800_map, conv.optimised.d800_map);
        EXPECT_EQ(again.output_img.pixels, conv.optimised.output_img.pixels);
    }
}

// The .prg of an optimised result shows its output picture on the emulated C64, and the
// binary exports hold what the result holds.
TEST(CharsetOptimiser, ExportsOfAnOptimisedResultLoad) {
    TempDir dir;
    for (const std::string name : {"hi_just_below", "mc_colour_ram_in_some_blocks", "mc_atkinson",
                                   "ecm_selectors", "ecm_budget_above_64"}) {
        SCOPED_TRACE(name);
        const Case& k = case_named(name);
        Converter c;
        // Hands the finished result to a converter, so the exports work on exactly what convert()
        // produced, with no second conversion.
        c.adopt(convert(k, dir).optimised);
        const ConversionResult& r = c.result();

        c.save_prg(dir / "optimised.prg");
        tessel::test::C64 c64;
        c64.load_prg(tessel::test::read_bytes(dir / "optimised.prg"));
        c64.run(c64.basic_sys_address());
        const RgbImage screen = c64.render_screen();
        // Only the picture's area is compared, as most of these pictures are smaller than the
        // screen.
        for (int y = 0; y < r.img_h; ++y)
            for (int x = 0; x < r.img_w; ++x)
                ASSERT_TRUE(std::equal(screen.at(x, y), screen.at(x, y) + 3, r.output_img.at(x, y)))
                    << "pixel (" << x << ", " << y << ")";

        c.save_charset(dir / "charset.bin", tessel::ExportFormat::Binary);
        c.save_char_map(dir / "map.bin", tessel::ExportFormat::Binary);
        c.save_d800_map(dir / "d800.bin", tessel::ExportFormat::Binary);
        const auto charset = tessel::test::read_bytes(dir / "charset.bin");
        const auto map = tessel::test::read_bytes(dir / "map.bin");
        const auto d800 = tessel::test::read_bytes(dir / "d800.bin");
        ASSERT_EQ(charset.size(), 8u * r.n_chars);
        ASSERT_EQ(map.size(), r.char_map.size());
        ASSERT_EQ(d800.size(), r.char_map.size());
        for (std::size_t b = 0; b < map.size(); ++b) {
            const tessel::ColourInfo& ci = r.block_ci[b];
            // In ECM the top two bits of a screen code choose the background: character 5 on
            // background 2 is stored as 128 + 5 = 133. Numbers below 64 leave those bits free.
            const int selector = k.mode == ScreenMode::ECM ? ci.bg_sel << 6 : 0;
            EXPECT_EQ(map[b], r.char_map[b] | selector);
            // Bit 3 of colour RAM switches a cell to multicolour, so colour 3 is exported as 11.
            EXPECT_EQ(d800[b], k.mode == ScreenMode::MC ? ci.d800 + 8 : ci.fg);
        }
    }
}

// Within the budget, and in 1:1 mode, the option changes nothing.
TEST(CharsetOptimiser, LeavesResultsThatFitTheBudgetAlone) {
    TempDir dir;
    const fs::path png = tessel::test::write_png(dir / "p.png", gradient_noise(48, 32, 20));
    struct Quiet {
        std::string name;
        int budget;
        bool one_to_one;
    };
    // The picture has 6 by 4 = 24 blocks. 2048 characters are more than enough, and 24 is exactly
    // one for each block in the 1:1 case.
    for (const Quiet& q : {Quiet{"budget_fits", 2048, false}, Quiet{"one_to_one", 24, true}}) {
        SCOPED_TRACE(q.name);
        // Borrows only the mode and colours of that case; its picture and its budget of 1 are not
        // used.
        ConversionSettings settings = settings_of(case_named("mc_budget_1"), q.budget, false);
        settings.one_to_one = q.one_to_one;
        const ConversionResult plain = build(png, settings);
        settings.optimise = true;
        const ConversionResult optimised = build(png, settings);
        EXPECT_EQ(optimised.charset, plain.charset);
        EXPECT_EQ(optimised.char_map, plain.char_map);
        EXPECT_EQ(optimised.d800_map, plain.d800_map);
    }
}

// Progress goes on through the optimisation with the same total and never falls; a cancel
// there stops the conversion at once, and the next conversion is undisturbed.
TEST(CharsetOptimiser, ProgressRisesToTheEndAndMayCancel) {
    TempDir dir;
    const Case& k = case_named("mc_just_below");
    const Converted conv = convert(k, dir);
    const ConversionSettings settings = settings_of(k, conv.budget, true);

    std::vector<std::pair<int, int>> calls;
    build(conv.png, settings, [&](int done, int total) { calls.emplace_back(done, total); });
    // Also keeps calls.size() - 2 further down from wrapping below zero.
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, calls[0].second);
    }
    EXPECT_EQ(calls.back().first, calls.back().second);
    const int blocks = conv.first.blocks();
    // The first call whose count exceeds the number of blocks marks the start of the optimisation,
    // as converting the blocks accounts for no more than that.
    const auto optimising =
        std::find_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first > blocks; });
    ASSERT_NE(optimising, calls.end());
    ASSERT_LT(optimising->first, optimising->second) << "no progress during the optimisation";

    // Cancels at two points: the first call inside the optimisation and the last but one of the
    // whole run.
    for (const std::size_t at :
         {static_cast<std::size_t>(optimising - calls.begin()), calls.size() - 2}) {
        SCOPED_TRACE(at);
        std::size_t count = 0;
        EXPECT_THROW(build(conv.png, settings,
                           [&](int, int) {
                               // The count is compared before it is raised, so with at = 5 the
                               // sixth call throws and leaves the count at 6. Any call after the
                               // throw would raise it further and fail the check below.
                               if (count++ == at) throw tessel::Cancelled();
                           }),
                     tessel::Cancelled);
        EXPECT_EQ(count, at + 1);  // it stopped at once
    }
    const ConversionResult again = build(conv.png, settings);
    EXPECT_EQ(again.charset, conv.optimised.charset);
    EXPECT_EQ(again.char_map, conv.optimised.char_map);
}

// The optimiser's own error figures are those of the pictures drawn in the palette: it
// measures in the conversion's colours.
TEST(CharsetOptimiser, MeasuresErrorsInThePalettesColours) {
    TempDir dir;
    for (const std::string name : {"mc_colodore", "ecm_deekay", "mc_just_below"}) {
        SCOPED_TRACE(name);
        const Case& k = case_named(name);
        const Converted conv = convert(k, dir);
        // Gives the optimiser directly what the conversion has: the padded pixels, the colours,
        // the 1:1 patterns and the first-come map. The pixels and colours are views, so conv must
        // outlive the call.
        const tessel::CharsetPicture picture{conv.source.pixels, conv.first.chars_x,
                                             conv.first.chars_y, conv.first.block_ci,
                                             conv.own,           conv.first.char_map};
        CharsetProblem problem;
        problem.mode = k.mode;
        problem.pictures = std::span(&picture, 1);
        problem.charset = conv.first.charset;
        problem.budget = conv.budget;
        problem.shapes = tessel::shapes_for(k.method);
        problem.palette = conv.first.palette;
        const auto better = tessel::optimise_charset(problem);
        ASSERT_TRUE(better);
        // Both figures are checked against drawn pictures. The second also shows that this direct
        // call reaches the same error as the optimisation inside the converter.
        EXPECT_EQ(better->error_before, squared_error(conv.first.output_img, conv.source));
        EXPECT_EQ(better->error_after, squared_error(conv.optimised.output_img, conv.source));
    }
}

TEST(CharsetOptimiser, RefusesListsThatDoNotFitTheGrid) {
    // Two blocks of 8x8 black pixels, two different patterns, one character.
    const std::vector<std::uint8_t> picture(16 * 8 * 3, 0);
    const std::vector<tessel::ColourInfo> colours(2);
    const std::vector<Pattern> patterns{Pattern{}, Pattern{1}};
    const std::vector<Pattern> charset{Pattern{}};
    const std::vector<int> map{0, 0};
    // 5 points past the end of a set with a single character.
    const std::vector<int> bad_map{0, 5};
    const tessel::CharsetPicture good_picture{picture, 2, 1, colours, patterns, map};
    CharsetProblem good;
    good.pictures = std::span(&good_picture, 1);
    good.charset = charset;
    good.budget = 1;
    // The undamaged problem must pass first, so that each refusal below can be put down to its one
    // change.
    EXPECT_NO_THROW(tessel::optimise_charset(good));
    using tessel::CharsetPicture;
    // Each entry breaks one agreement: a grid of three columns with lists for two, one block's
    // colours missing, the last pixel's three bytes missing, or a map entry outside the set.
    const std::vector<std::function<void(CharsetPicture&)>> damages = {
        [](CharsetPicture& p) { p.chars_x += 1; },
        [](CharsetPicture& p) { p.block_ci = p.block_ci.first(p.block_ci.size() - 1); },
        [](CharsetPicture& p) { p.pixels = p.pixels.first(p.pixels.size() - 3); },
        [&](CharsetPicture& p) { p.char_map = bad_map; },
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        // The damaged picture second, after a good one.
        std::array<CharsetPicture, 2> pictures{good_picture, good_picture};
        // With the damage in the second picture, a check of the first one alone would not notice
        // it.
        damages[i](pictures[1]);
        CharsetProblem p = good;
        p.pictures = pictures;
        EXPECT_THROW(tessel::optimise_charset(p), std::invalid_argument);
    }
    CharsetProblem no_budget = good;
    no_budget.budget = 0;
    EXPECT_THROW(tessel::optimise_charset(no_budget), std::invalid_argument);
    CharsetProblem no_pictures = good;
    no_pictures.pictures = {};
    EXPECT_THROW(tessel::optimise_charset(no_pictures), std::invalid_argument);
}

// The command line's -optimise: a lower error than without it, and a .prg that shows the
// output picture on the emulated C64.
TEST(CharsetOptimiserCli, OptimiseGivesALowerErrorAndARunnableProgram) {
    TempDir dir;
    // Exactly 40 by 25 blocks, the full screen: no padding is needed, and the whole screen can be
    // compared with the output.
    const RgbImage picture = gradient_noise(320, 200, 30);
    tessel::test::write_png(dir / "photo.png", picture);
    std::vector<std::int64_t> errors;
    // The order fixes the indexes used at the end: errors[0] is the plain run, errors[1] the
    // optimised one. Both runs write the same file names, so each output is read before the next
    // run replaces it.
    for (const bool optimise : {false, true}) {
        SCOPED_TRACE(optimise);
        std::vector<std::string> args{"-i", "photo.png", "-nchars", "128", "-img", "-c64"};
        if (optimise) args.push_back("-optimise");
        const auto run = tessel::test::run_tesselrun(args, dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        const auto png = tessel::decode_png_rgb(tessel::test::read_bytes(dir / "photo_output.png"));
        RgbImage output(png.width, png.height);
        output.pixels = png.pixels;
        errors.push_back(squared_error(output, picture));

        tessel::test::C64 c64;
        c64.load_prg(tessel::test::read_bytes(dir / "photo.prg"));
        c64.run(c64.basic_sys_address());
        EXPECT_EQ(c64.render_screen().pixels, output.pixels);
    }
    EXPECT_LT(errors[1], errors[0]);
}

}  // namespace
