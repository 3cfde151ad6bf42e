// The character set optimiser on small pictures: valid results in every mode, never a
// higher error than the first-come set, the same bytes on every run, exports that load,
// and a cancel that leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/c64_viewer.h"
#include "support/optimiser_harness.h"
#include "support/test_support.h"
#include "tessel/charset_optimiser.h"
#include "tessel/converter.h"
#include "tessel/palette.h"

namespace {

namespace fs = std::filesystem;
using tessel::CharsetProblem;
using tessel::Converter;
using tessel::OptimisedCharset;
using tessel::Palette;
using tessel::Pattern;
using tessel::RgbImage;
using tessel::test::FirstComeSource;
using tessel::test::TempDir;

// Checks the character set optimiser on generated pictures and on the files exported from its
// results. A case supplies picture and settings; convert writes the PNG, runs the Converter and
// measures the first-come error, and the harness then optimises that Converter in place. What a
// test compares with the earlier state must therefore be copied first, as the block colours are
// for check_valid. Other tests call optimise_charset directly to look at progress, cancelling and
// refused input. The pictures depend only on coordinates and seed, so every conversion of a case
// starts from the same pixels.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

// Noise can push a value outside a byte's range; without the clamp 260 would wrap to 4.
std::uint8_t channel(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Photo-like: smooth colour gradients under strong noise, so that nearly every block
// differs and its pixels fall between palette colours.
RgbImage gradient_noise(int w, int h, std::uint32_t seed) {
    return tessel::test::make_image(w, h, [=](int x, int y) {
        // The remainder is 0 to 240, so the noise runs from -120 to 120. It is cast before the
        // subtraction, which would wrap in unsigned arithmetic.
        const int noise = static_cast<int>(mix(x, y, seed) % 241) - 120;
        // Red rises from left to right, green falls from top to bottom and blue repeats every 64
        // pixels along x + y. Blue takes the noise with the opposite sign, so the noise changes
        // the hue as well as the brightness.
        return std::array<std::uint8_t, 3>{channel(255 * x / w + noise),
                                           channel(200 - 180 * y / h + noise),
                                           channel(60 + 120 * ((x + y) % 64) / 64 - noise)};
    });
}

// ECM: every block on one of the four backgrounds, with noise in a foreground of its own;
// block 3 and every eleventh after it plain, so that a blank character exists.
RgbImage ecm_noise(int w, int h, Converter::EcmBackgrounds bgs, std::uint32_t seed) {
    const std::vector<int> fgs = {1, 7, 10, 13, 15};
    return tessel::test::make_image(w, h, [=](int x, int y) {
        // The blocks per row are rounded up, so that a partly filled last column counts: a width
        // of 101 gives 13.
        const int block = (y / 8) * ((w + 7) / 8) + x / 8;
        const bool plain = block >= 3 && (block - 3) % 11 == 0;
        const int bg = bgs[mix(x / 8, y / 8, seed) % 4];
        const int fg = fgs[mix(x / 8, y / 8, seed + 1) % fgs.size()];
        // About a third of the pixels in a block that isn't plain take the foreground. Plain
        // blocks still get the noise of up to 20 below, so they become blank only if the
        // conversion maps it back to the background.
        const auto& rgb = Palette::RGB[!plain && mix(x, y, seed) % 3 == 0 ? fg : bg];
        const int noise = static_cast<int>(mix(y, x, seed + 2) % 41) - 20;
        return std::array<std::uint8_t, 3>{channel(static_cast<int>(rgb[0]) + noise),
                                           channel(static_cast<int>(rgb[1]) + noise),
                                           channel(static_cast<int>(rgb[2]) - noise)};
    });
}

// MC: pixel pairs of the shared colours, and in half of the blocks also a colour of the
// block's own, so that some blocks use colour RAM and others do not.
RgbImage mc_some_own(int w, int h, int bg, int mc0, int mc1, std::uint32_t seed) {
    // These must stay below 8, the range that check_valid demands of a colour-RAM colour in MC.
    const std::vector<int> own = {2, 3, 5, 7};
    return tessel::test::make_image(w, h, [=](int x, int y) {
        std::vector<int> colours = {bg, mc0, mc1};
        if (mix(x / 8, y / 8, seed) % 2) colours.push_back(own[mix(x / 8, y / 8, seed + 1) % 4]);
        // Both pixels of a pair share the palette colour because x is halved, while the noise is
        // drawn for each pixel.
        const auto& rgb = Palette::RGB[colours[mix(x / 2, y, seed + 2) % colours.size()]];
        const int noise = static_cast<int>(mix(x, y, seed + 3) % 31) - 15;
        return std::array<std::uint8_t, 3>{channel(static_cast<int>(rgb[0]) + noise),
                                           channel(static_cast<int>(rgb[1]) + noise),
                                           channel(static_cast<int>(rgb[2]) + noise)};
    });
}

// One conversion to optimise. mc0 and mc1 matter for MC and stay 0 in the other modes' cases; ecm
// is set for the ECM cases alone.
struct Case {
    std::string name;
    std::string mode;
    int bg, mc0, mc1;
    std::optional<Converter::EcmBackgrounds> ecm;
    std::string method;
    RgbImage picture;
    int budget;  // 0: one below the picture's number of distinct blocks
};

// The list is built on the first call and kept, so the pictures are drawn once and references into
// it, such as those from case_named, stay valid.
const std::vector<Case>& cases() {
    static const Converter::EcmBackgrounds ECM{0, 2, 6, 11};
    static const std::vector<Case> all = {
        {"hi_budget_1", "HI", 12, 0, 0, std::nullopt, "None", gradient_noise(64, 48, 1), 1},
        {"hi_just_below", "HI", 6, 0, 0, std::nullopt, "None", gradient_noise(101, 53, 2), 0},
        {"hi_floyd_steinberg", "HI", 0, 0, 0, std::nullopt, "Floyd-Steinberg",
         gradient_noise(96, 64, 3), 16},
        {"hi_levenshtein", "HI", 11, 0, 0, std::nullopt, "Levenshtein", gradient_noise(96, 64, 4),
         24},
        {"mc_budget_1", "MC", 0, 9, 12, std::nullopt, "None", gradient_noise(64, 48, 5), 1},
        {"mc_just_below", "MC", 6, 14, 1, std::nullopt, "None", gradient_noise(120, 48, 6), 0},
        {"mc_shared_colours_coincide", "MC", 0, 0, 12, std::nullopt, "None",
         gradient_noise(96, 64, 7), 20},
        {"mc_colour_ram_in_some_blocks", "MC", 0, 11, 15, std::nullopt, "None",
         mc_some_own(96, 64, 0, 11, 15, 13), 12},
        {"mc_atkinson", "MC", 11, 15, 9, std::nullopt, "Atkinson", gradient_noise(96, 64, 8), 24},
        {"ecm_selectors", "ECM", 0, 0, 0, ECM, "None", ecm_noise(120, 64, ECM, 9), 64},
        {"ecm_budget_above_64", "ECM", 0, 0, 0, ECM, "None", ecm_noise(160, 96, ECM, 10), 256},
        {"ecm_just_below", "ECM", 0, 0, 0, ECM, "Diffuse", ecm_noise(64, 48, ECM, 11), 0},
        {"ecm_budget_1", "ECM", 0, 0, 0, ECM, "None", ecm_noise(48, 32, ECM, 12), 1},
    };
    return all;
}

// The name must be in the list, because the search result is dereferenced directly.
const Case& case_named(const std::string& name) {
    return *std::find_if(cases().begin(), cases().end(),
                         [&](const Case& c) { return c.name == name; });
}

int distinct(const std::vector<Pattern>& patterns) {
    return static_cast<int>(std::set<Pattern>(patterns.begin(), patterns.end()).size());
}

// What a conversion leaves for the later checks: the budget really used, the optimiser's source
// data and the error before optimising.
struct Converted {
    fs::path png;
    int budget = 0;
    FirstComeSource source;
    std::int64_t first_come_error = 0;
};

// Converts the case's picture; a budget of 0 becomes one below its distinct blocks.
Converted convert(Converter& c, const Case& k, const TempDir& dir) {
    Converted out;
    out.png = tessel::test::write_png(dir / (k.name + ".png"), k.picture);
    // A budget of 0 starts with the largest set, as this first run only serves to count the
    // distinct blocks.
    out.budget = k.budget > 0 ? k.budget : Converter::MAX_CHARS;
    const auto run = [&] {
        c.convert(out.png, k.mode, k.bg, k.mc0, k.mc1, out.budget, k.method, k.ecm);
        out.source = tessel::test::first_come_source(c, out.png, k.method);
    };
    run();
    // The conversion is repeated with the final budget, so that the result and the source data
    // belong to it. With 50 distinct patterns the budget becomes 49, one character too few.
    if (k.budget == 0) {
        out.budget = distinct(out.source.block_patterns) - 1;
        run();
    }
    // Measured while output_img still shows the first-come result; optimising renders it anew.
    out.first_come_error = tessel::test::squared_error(c.output_img, out.source.padded);
    return out;
}

// Looks at the four bit pairs of each row for the value 3. 0x0C has one, at shift 2, but 0x18 has
// none: its two set bits lie in different pairs.
bool uses_code_3(const Pattern& pattern) {
    for (std::uint8_t row : pattern)
        for (int shift = 0; shift < 8; shift += 2)
            if (((row >> shift) & 3) == 3) return true;
    return false;
}

// Everything about the result that the mode's rules and the API promise.
void check_valid(const Converter& c, const Case& k, const Converted& conv,
                 const std::vector<tessel::ColourInfo>& colours_before) {
    const int blocks = c.chars_x * c.chars_y;
    // In ECM the character limit may lie below the budget: the case with a budget of 256 must
    // still keep to ECM_MAX_CHARS.
    const int cap = k.mode == "ECM" ? Converter::ECM_MAX_CHARS : Converter::MAX_CHARS;
    EXPECT_GE(c.n_chars, 1);
    EXPECT_LE(c.n_chars, std::min(conv.budget, cap));
    ASSERT_EQ(static_cast<int>(c.char_map().size()), blocks);
    std::set<int> used;
    for (int b = 0; b < blocks; ++b) {
        const int number = c.char_map()[b];
        // These two stop the check at once, because the number is used as an index into the
        // character set further down.
        ASSERT_GE(number, 0);
        ASSERT_LT(number, c.n_chars);
        // Blocks are visited in order, so the first one seen with a number must be the one that
        // first_block names.
        if (used.insert(number).second) {
            EXPECT_EQ(c.first_block(number), b);
        }
    }
    // One character may go unused: a blank one in the last place. It counts as 1 in the sum below,
    // so 15 used numbers and a kept blank make 16 characters.
    const bool blank_kept = std::count(c.charset().begin(), c.charset().end(), Pattern{}) &&
                            !used.count(c.n_chars - 1) && c.charset().back() == Pattern{};
    EXPECT_EQ(static_cast<int>(used.size()) + blank_kept, c.n_chars) << "an unused character";
    EXPECT_EQ(distinct(c.charset()), c.n_chars) << "two characters alike";
    // With the other methods each character must be the pattern of some block, so a set with newly
    // formed patterns fails here.
    if (k.method != "None" && k.method != "Levenshtein") {
        const std::set<Pattern> own(conv.source.block_patterns.begin(),
                                    conv.source.block_patterns.end());
        for (const Pattern& pattern : c.charset())
            EXPECT_TRUE(own.count(pattern)) << "a character no block's dithering made";
    }
    for (int b = 0; b < blocks; ++b) {
        const tessel::ColourInfo& ci = c.block_ci()[b];
        // Starts from the colours before optimising. Only d800 is adjusted, and only in MC, so the
        // final comparison also proves that the block's other colours were left alone.
        tessel::ColourInfo expected = colours_before[b];
        if (k.mode == "MC") {
            // The colour-RAM colour is the block's chosen one when its character uses it.
            const bool used_own = uses_code_3(conv.source.block_patterns[b]);
            const bool uses = uses_code_3(c.charset()[c.char_map()[b]]);
            // Without code 3 the entry must be 0. If the block's own pattern used the code, its
            // earlier colour must remain. Otherwise the new colour isn't predicted, and only the
            // range of 0 to 7 is checked.
            if (!uses)
                expected.d800 = 0;
            else if (used_own)
                expected.d800 = colours_before[b].d800;
            else
                expected.d800 = ci.d800;  // looked up again
            EXPECT_GE(ci.d800, 0);
            EXPECT_LE(ci.d800, 7);
            EXPECT_EQ(c.d800_map()[b], ci.d800);
        } else {
            // Outside MC the colour RAM holds the block's foreground.
            EXPECT_EQ(c.d800_map()[b], ci.fg);
        }
        EXPECT_EQ(ci, expected) << "block " << b;
    }
}

// The parts of a result that must be identical from run to run, compared as a whole.
struct Outcome {
    std::vector<Pattern> charset;
    std::vector<int> char_map;
    std::vector<tessel::ColourInfo> block_ci;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

TEST(CharsetOptimiser, ValidNeverWorseAndRepeatableInEveryMode) {
    TempDir dir;
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        Converter c;
        const Converted conv = convert(c, k, dir);
        // With no more distinct patterns than characters there would be nothing to optimise, and
        // the later checks would fail for the wrong reason.
        ASSERT_GT(distinct(conv.source.block_patterns), c.n_chars) << "fixture fits its budget";
        // This has to be a copy, since optimise changes the Converter that the list comes from.
        const std::vector<tessel::ColourInfo> colours_before = c.block_ci();

        const auto result = tessel::test::optimise(c, conv.source, conv.budget, k.method);
        ASSERT_TRUE(result.has_value());
        check_valid(c, k, conv, colours_before);
        // Computed from the newly rendered picture, which makes it an independent check of the
        // sums the optimiser reports.
        const std::int64_t error = tessel::test::squared_error(c.output_img, conv.source.padded);
        // A strict comparison: every fixture has to leave room for an improvement, and an equal
        // error fails.
        EXPECT_LT(error, conv.first_come_error);
        EXPECT_EQ(result->error_before, conv.first_come_error);
        EXPECT_EQ(result->error_after, error) << "the optimiser's sums differ from the picture";

        const Outcome first{c.charset(), c.char_map(), c.block_ci()};
        // Each repeat uses a new Converter and converts again, so state left over from the first
        // run cannot hide a difference.
        for (int run = 0; run < 2; ++run) {
            Converter again;
            const Converted conv_again = convert(again, k, dir);
            tessel::test::optimise(again, conv_again.source, conv_again.budget, k.method);
            EXPECT_EQ((Outcome{again.charset(), again.char_map(), again.block_ci()}), first);
        }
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
        const Converted conv = convert(c, k, dir);
        // Exporting the first-come result beforehand tells a fixture that cannot be exported from
        // an optimised result that cannot.
        ASSERT_NO_THROW(c.save_prg(dir / "first_come.prg")) << "the fixture cannot export";
        ASSERT_TRUE(tessel::test::optimise(c, conv.source, conv.budget, k.method));

        c.save_prg(dir / "optimised.prg");
        tessel::test::C64 c64;
        c64.load_prg(tessel::test::read_bytes(dir / "optimised.prg"));
        // The program starts at the address in its own BASIC SYS line, as it would when started
        // with RUN.
        c64.run(c64.basic_sys_address());
        const RgbImage screen = c64.render_screen();
        // Only the picture's area is compared, from the top-left corner of the screen; what lies
        // beyond it isn't looked at.
        for (int y = 0; y < c.img_h; ++y)
            for (int x = 0; x < c.img_w; ++x)
                ASSERT_TRUE(std::equal(screen.at(x, y), screen.at(x, y) + 3, c.output_img.at(x, y)))
                    << "pixel (" << x << ", " << y << ")";

        c.save_bin(dir / "charset.bin");
        c.save_map_bin(dir / "map.bin");
        c.save_d800_bin(dir / "d800.bin");
        const auto charset = tessel::test::read_bytes(dir / "charset.bin");
        const auto map = tessel::test::read_bytes(dir / "map.bin");
        const auto d800 = tessel::test::read_bytes(dir / "d800.bin");
        ASSERT_EQ(charset.size(), 8u * c.n_chars);
        ASSERT_EQ(map.size(), c.char_map().size());
        ASSERT_EQ(d800.size(), c.char_map().size());
        for (std::size_t b = 0; b < map.size(); ++b) {
            const tessel::ColourInfo& ci = c.block_ci()[b];
            // In ECM the top two bits of a screen code choose the background, which leaves six for
            // the character: character 5 with selector 2 is stored as 133.
            const int selector = k.mode == "ECM" ? ci.bg_sel << 6 : 0;
            EXPECT_EQ(map[b], c.char_map()[b] | selector);
            // In MC the exported colour has bit 3 set, which switches the cell to multicolour:
            // colour 5 is stored as 13.
            EXPECT_EQ(d800[b], k.mode == "MC" ? ci.d800 + 8 : ci.fg);
        }
    }
}

TEST(CharsetOptimiser, LeavesResultsThatFitTheBudgetAlone) {
    TempDir dir;
    const fs::path png = tessel::test::write_png(dir / "p.png", gradient_noise(48, 32, 20));
    struct Quiet {
        std::string name;
        int budget;
        bool one_to_one;
    };
    // The picture has 6 x 4 = 24 blocks, so 2048 characters are more than enough, and 24 are
    // exactly one per block in the one-to-one conversion.
    for (const Quiet& q : {Quiet{"budget_fits", 2048, false}, Quiet{"one_to_one", 24, true}}) {
        SCOPED_TRACE(q.name);
        Converter c;
        c.convert(png, "MC", 0, 9, 12, q.budget, "None", std::nullopt, false, q.one_to_one);
        const FirstComeSource source = tessel::test::first_come_source(c, png, "None");
        // The answer must be empty, not a set equal to the old one.
        EXPECT_FALSE(
            tessel::optimise_charset(tessel::test::charset_problem(c, source, q.budget, "None")));
    }
}

// A progress callback that throws cancels the run; the inputs are untouched, so the same
// problem then gives the result that an undisturbed run gives.
TEST(CharsetOptimiser, ProgressRisesToTheEndAndMayCancel) {
    TempDir dir;
    Converter c;
    const Converted conv = convert(c, case_named("mc_just_below"), dir);
    // The problem refers to lists held by the Converter and the source instead of owning them, so
    // both must stay alive and unchanged while it is used.
    const CharsetProblem problem =
        tessel::test::charset_problem(c, conv.source, conv.budget, "None");
    const std::vector<int> map_before = c.char_map();

    // The undisturbed run records its progress calls; their number then fixes the points at which
    // the cancelled runs throw.
    std::vector<std::pair<int, int>> calls;
    const auto clean = tessel::optimise_charset(
        problem, [&](int done, int total) { calls.emplace_back(done, total); });
    ASSERT_TRUE(clean);
    ASSERT_GE(calls.size(), 2u);
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first);
        EXPECT_EQ(calls[i].second, calls[0].second);
    }
    // The last call must report the whole total, so a progress display ends at its full length.
    EXPECT_EQ(calls.back().first, calls.back().second);

    struct Cancelled {};
    // Cancels in the first, a middle and the last call. The last works only if a repeated run
    // makes as many calls as the recorded one.
    for (std::size_t at : {std::size_t{0}, calls.size() / 2, calls.size() - 1}) {
        std::size_t count = 0;
        EXPECT_THROW(tessel::optimise_charset(problem,
                                              [&](int, int) {
                                                  if (count++ == at) throw Cancelled{};
                                              }),
                     Cancelled);
    }
    EXPECT_EQ(c.char_map(), map_before);
    // The same problem object is used again after three cancelled runs, so a change they made to
    // its data could show up as a different result.
    const auto again = tessel::optimise_charset(problem);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->charset, clean->charset);
    EXPECT_EQ(again->char_map, clean->char_map);
}

TEST(CharsetOptimiser, RefusesListsThatDoNotFitTheGrid) {
    TempDir dir;
    Converter c;
    const Converted conv = convert(c, case_named("hi_budget_1"), dir);
    const CharsetProblem good = tessel::test::charset_problem(c, conv.source, 1, "None");
    // A budget of 1 leaves a single character, number 0, so 5 points outside the set. The list
    // must outlive the problems that refer to it.
    const std::vector<int> bad_map(c.char_map().size(), 5);
    // Each entry breaks one rule: a grid wider than its lists, one block's colours missing, one
    // pixel of three bytes missing, character numbers out of range, and an empty budget.
    const std::vector<std::function<void(CharsetProblem&)>> damages = {
        [](CharsetProblem& p) { p.chars_x += 1; },
        [](CharsetProblem& p) { p.block_ci = p.block_ci.first(p.block_ci.size() - 1); },
        [](CharsetProblem& p) { p.picture = p.picture.first(p.picture.size() - 3); },
        [&](CharsetProblem& p) { p.char_map = bad_map; },
        [](CharsetProblem& p) { p.budget = 0; },
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE(i);
        // A new copy for each damage keeps them from adding up, so every refusal is due to one
        // fault alone.
        CharsetProblem p = good;
        damages[i](p);
        EXPECT_THROW(tessel::optimise_charset(p), std::invalid_argument);
    }
}

}  // namespace
