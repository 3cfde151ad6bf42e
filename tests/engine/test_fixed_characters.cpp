// SPDX-License-Identifier: MIT

// Fitting a conversion into a given character set in the engine: the plan of fixed and
// reserved slots, files of characters, and what the conversion, the optimiser and the .prg
// make of them. The command line's tests (tests/cli/test_cli_fixed.cpp) check the files.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "support/test_support.h"
#include "tessel/c64_program.h"
#include "tessel/character_file.h"
#include "tessel/charset_slots.h"
#include "tessel/converter.h"
#include "tessel/errors.h"

namespace {

namespace fs = std::filesystem;
using tessel::CharacterFileError;
using tessel::CharsetSlots;
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::FixedCharacters;
using tessel::Pattern;
using tessel::ScreenMode;
using tessel::SlotPlanError;
using tessel::SlotRange;
using tessel::SlotUse;
using tessel::test::TempDir;

// A pattern that differs for every n below 2^16.
Pattern numbered(int n) {
    // The low and high byte of n make the patterns distinct, and the constant rows keep them from
    // being blank, even for n = 0. The sixth row repeats the low byte inverted, so numbers with
    // different low bytes differ in at least two rows.
    return Pattern{0x81,
                   static_cast<std::uint8_t>(n & 0xFF),
                   static_cast<std::uint8_t>(n >> 8),
                   0x3C,
                   0x42,
                   static_cast<std::uint8_t>(~n & 0xFF),
                   0x18,
                   0xFF};
}

// A HI picture of cols x rows blocks, block i showing numbered(i % distinct), white on black.
fs::path numbered_picture(const TempDir& dir, int cols, int rows, int distinct) {
    // Blocks repeat after distinct: with 150, block 155 shows the same pattern as block 5.
    return tessel::test::draw_blocks(dir / "blocks.png", cols, rows,
                                     [distinct](int i) { return numbered(i % distinct); });
}

ConversionSettings hires() {
    // Other settings keep their defaults. The background is fixed to black because the test
    // pictures are drawn on black; the tests then change what they need on this copy.
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    settings.bg = 0;
    return settings;
}

TEST(SlotPlan, RangesAreReadAndRefusedAsTyped) {
    struct Case {
        const char* text;
        // nullopt means that the text must be refused as a whole, even when part of it could be
        // read, as in "1,,2".
        std::optional<std::vector<SlotRange>> ranges;
    };
    const Case cases[] = {
        {"0-63", std::vector<SlotRange>{{0, 63}}},
        {"0-63,128-191", std::vector<SlotRange>{{0, 63}, {128, 191}}},
        {" 5 , 7-9", std::vector<SlotRange>{{5, 5}, {7, 9}}},
        {"", std::nullopt},
        {"63-0", std::nullopt},
        {"0-", std::nullopt},
        {"-3", std::nullopt},
        {"1,,2", std::nullopt},
        {"a-b", std::nullopt},
        {"0-9999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tessel::parse_slot_ranges(c.text), c.ranges) << c.text;
        if (c.ranges) {
            // Writing the ranges out and reading them again must give the same list, so the two
            // functions have to agree on one notation.
            EXPECT_EQ(tessel::parse_slot_ranges(tessel::slot_ranges_text(*c.ranges)), c.ranges);
        }
    }
}

TEST(SlotPlan, EveryImpossiblePlanIsRefusedWithItsKind) {
    // Four blank patterns at slots 60 to 63, so the cases turn on the last slot they take.
    const FixedCharacters four{{Pattern{}, Pattern{}, Pattern{}, Pattern{}}, 60};
    struct Case {
        int size;
        FixedCharacters fixed;
        std::vector<SlotRange> reserved;
        std::optional<SlotPlanError::Kind> kind;
    };
    // Range ends are inclusive. A set of 64 just holds slot 63 and one of 63 does not; {250, 256}
    // goes one slot too far in a set of 256; {0, 60} meets the first fixed slot, while {0, 59}
    // stops just before it. Reserving everything leaves no room, unless fixed characters are there
    // to draw with.
    const Case cases[] = {
        {64, four, {}, std::nullopt},
        {63, four, {}, SlotPlanError::Kind::FixedOutside},
        {256, {four.patterns, 300}, {}, SlotPlanError::Kind::FixedOutside},
        {256, four, {{250, 256}}, SlotPlanError::Kind::ReservedOutside},
        {256, four, {{0, 60}}, SlotPlanError::Kind::Overlap},
        {64, {}, {{0, 31}, {32, 63}}, SlotPlanError::Kind::NoRoom},
        {64, four, {{0, 59}}, std::nullopt},         // a map-only set
        {64, {}, {{0, 10}, {5, 20}}, std::nullopt},  // ranges may overlap each other
    };
    for (const Case& c : cases) {
        try {
            const CharsetSlots slots = tessel::plan_slots(c.size, c.fixed, c.reserved);
            EXPECT_FALSE(c.kind) << "accepted a plan of " << c.size << " slots";
            EXPECT_EQ(slots.count(SlotUse::Fixed), static_cast<int>(c.fixed.patterns.size()));
        } catch (const SlotPlanError& e) {
            // Fatal, because the next line reads *c.kind, which is undefined for a plan that
            // should have been accepted.
            ASSERT_TRUE(c.kind) << e.what();
            EXPECT_EQ(e.kind, *c.kind) << e.what();
        }
    }
}

TEST(SlotPlan, SummarySaysWhatEachPartHolds) {
    CharsetSlots slots(256);
    for (int s = 0; s < 64; ++s)
        slots.set(s, SlotUse::Fixed);
    // Slots 64 to 213 are 150 new ones, which leaves 256 - 214 = 42 free.
    for (int s = 64; s < 214; ++s)
        slots.set(s, SlotUse::New);
    EXPECT_EQ(tessel::slots_summary(slots, true),
              "64 fixed (slots 0-63), 150 new, 42 free; 1 colour per character");
    slots.set(255, SlotUse::Reserved);
    EXPECT_EQ(tessel::slots_summary(slots, false),
              "64 fixed (slots 0-63), 1 reserved (slot 255), 150 new, 41 free");
    // The span ends after the last fixed or new slot, 213. The reserved slot 255 does not stretch
    // it.
    EXPECT_EQ(slots.span(), 214);
}

TEST(CharacterFile, RawAnd64cFilesAreReadAndBrokenOnesRefused) {
    TempDir dir;
    std::vector<std::uint8_t> raw(3 * tessel::BLOCK_SIZE);
    for (int c = 0; c < 3; ++c) {
        const Pattern p = numbered(c);
        std::copy(p.begin(), p.end(), raw.begin() + c * tessel::BLOCK_SIZE);
    }
    // Two bytes of load address come before the characters, low byte first, so 0x00 0x30 is $3000.
    // The reader has to drop them, or the patterns would be shifted by two rows.
    std::vector<std::uint8_t> with_address(raw.size() + 2, 0);
    with_address[1] = 0x30;
    std::copy(raw.begin(), raw.end(), with_address.begin() + 2);
    tessel::test::write_bytes(dir / "font.bin", raw);
    // The extension in capitals checks that the file is still taken as one with an address.
    tessel::test::write_bytes(dir / "font.64C", with_address);
    for (const char* name : {"font.bin", "font.64C"}) {
        const std::vector<Pattern> read = tessel::read_character_file(dir / name);
        ASSERT_EQ(read.size(), 3u) << name;
        EXPECT_EQ(read[2], numbered(2)) << name;
    }
    struct Broken {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // The byte count the error must report leaves out the address of a .64c file: 12 bytes
        // count as 10, and a file holding no more than the address, or half of it, counts as 0.
        std::uintmax_t counted;
    };
    const Broken broken[] = {
        {"odd.bin", std::vector<std::uint8_t>(9), 9},
        {"empty.bin", {}, 0},
        {"short.64c", {0x00}, 0},
        {"address.64c", {0x00, 0x30}, 0},
        {"odd.64c", std::vector<std::uint8_t>(12), 10},
    };
    for (const Broken& b : broken) {
        tessel::test::write_bytes(dir / b.name, b.bytes);
        try {
            tessel::read_character_file(dir / b.name);
            ADD_FAILURE() << b.name << " was read";
        } catch (const CharacterFileError& e) {
            EXPECT_EQ(e.kind, CharacterFileError::Kind::NotWhole) << b.name;
            EXPECT_EQ(e.bytes, b.counted) << b.name;
        }
    }
    // A missing file and a directory are reported as unreadable, with a reason, and not as a file
    // of the wrong length.
    for (const fs::path& path : {dir / "missing.bin", dir.path()}) {
        try {
            tessel::read_character_file(path);
            ADD_FAILURE() << path << " was read";
        } catch (const CharacterFileError& e) {
            EXPECT_EQ(e.kind, CharacterFileError::Kind::Unreadable) << path;
            EXPECT_FALSE(e.reason.empty());
        }
    }
}

// Fixed characters stay byte for byte at their slots and draw every block of their pattern
// (the lowest of equal ones); reserved slots stay empty; new characters take the lowest free
// slots. With and without -optimise, which leaves fixed characters alone.
TEST(FixedCharacters, KeepTheirSlotsAndDrawTheirBlocks) {
    TempDir dir;
    // 192 blocks with 150 patterns are more than the 96 slots can hold, so the free slots run out
    // and some blocks must share a character that is not their own.
    const fs::path picture = numbered_picture(dir, 16, 12, 150);
    for (const bool optimise : {false, true}) {
        ConversionSettings settings = hires();
        settings.max_chars = 96;
        settings.optimise = optimise;
        // Blocks 3, 4 and 5 as fixed characters at slots 40-43, block 4's pattern twice.
        settings.fixed = {{numbered(3), numbered(4), numbered(4), numbered(5)}, 40};
        settings.reserved = {{0, 9}, {90, 95}};
        const ConversionResult r = Converter::build(picture, settings);
        SCOPED_TRACE(optimise ? "optimised" : "first come");
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(r.charset[40 + k], settings.fixed.patterns[k]);
        for (int s = 0; s < 10; ++s) {
            EXPECT_EQ(r.charset[s], Pattern{});
            EXPECT_TRUE(r.charset_slots.is(s, SlotUse::Reserved));
        }
        // Block 4's pattern sits at slots 41 and 42 and the lower one is used. Block 155 repeats
        // block 5 and so also gets slot 43.
        EXPECT_EQ(r.char_map[3], 40);
        EXPECT_EQ(r.char_map[4], 41);
        EXPECT_EQ(r.char_map[150 + 5], 43);
        for (int slot : r.char_map) {
            EXPECT_FALSE(r.charset_slots.is(slot, SlotUse::Reserved)) << slot;
            EXPECT_FALSE(r.charset_slots.is(slot, SlotUse::Free)) << slot;
        }
        EXPECT_EQ(r.charset_slots.count(SlotUse::Fixed), 4);
        // 96 slots less 4 fixed and 16 reserved leave 76 for new characters, while 147 patterns
        // are still without one.
        EXPECT_EQ(r.charset_slots.count(SlotUse::Free), 0);  // the picture needs more
        // n_chars is the end of the used part and not a number of characters: slot 89 is the last
        // one used, as 90 to 95 are reserved, although just 80 slots hold a fixed or new
        // character.
        EXPECT_EQ(r.n_chars, 90);
        EXPECT_TRUE(r.charset_slots.is(10, SlotUse::New));
    }
}

TEST(FixedCharacters, AFullSetIsAMapOnlyConversion) {
    TempDir dir;
    const fs::path picture = numbered_picture(dir, 12, 10, 120);
    ConversionSettings settings = hires();
    settings.max_chars = 64;
    std::vector<Pattern> font;
    // 60 characters from slot 4 on fill slots 4 to 63, and the other four are reserved, so no slot
    // is left for a new one.
    for (int c = 0; c < 60; ++c)
        font.push_back(numbered(c * 2));  // every second pattern of the picture
    settings.fixed = {font, 4};
    settings.reserved = {{0, 3}};
    const ConversionResult r = Converter::build(picture, settings);
    EXPECT_EQ(r.charset_slots.count(SlotUse::New), 0);
    EXPECT_EQ(r.n_chars, 64);
    for (int i = 0; i < r.blocks(); ++i) {
        ASSERT_TRUE(r.charset_slots.is(r.char_map[i], SlotUse::Fixed)) << i;
        // Even blocks find their exact pattern, for example block 6 at slot 4 + 3 = 7. Odd ones
        // have none in the set, so the test asks no more than that they get some fixed character.
        if ((i % 120) % 2 == 0) {
            EXPECT_EQ(r.char_map[i], 4 + (i % 120) / 2) << i;
        }
    }
}

TEST(FixedCharacters, OneToOneUsesFixedOnesAndCountsFreeSlots) {
    TempDir dir;
    const fs::path picture = numbered_picture(dir, 8, 4, 8);  // every row the same 8 patterns
    ConversionSettings settings = hires();
    settings.one_to_one = true;
    settings.max_chars = 32;
    settings.fixed = {{numbered(0), numbered(1)}, 0};
    // 8 blocks of patterns 0 and 1 use the fixed characters, 24 need new ones: 30 are free.
    const ConversionResult r = Converter::build(picture, settings);
    // Blocks 8 and 9 start the second row and repeat patterns 0 and 1. They share the fixed
    // characters, though 1:1 otherwise gives a block its own.
    EXPECT_EQ(r.char_map[8], 0);
    EXPECT_EQ(r.char_map[9], 1);
    EXPECT_EQ(r.charset_slots.count(SlotUse::New), 24);
    std::set<int> used(r.char_map.begin(), r.char_map.end());
    // 24 new characters and the two fixed ones: no two of the 24 blocks share a slot, even where
    // their patterns are equal.
    EXPECT_EQ(used.size(), 26u);
    settings.max_chars = 25;  // 23 free for 24
    try {
        Converter::build(picture, settings);
        ADD_FAILURE() << "1:1 beyond the free slots converted";
    } catch (const tessel::ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "1:1 conversion needs one character per block — this image needs 24 new "
                     "characters but only 23 of the 25 slots are free.");
    }
    // Without fixed characters all 32 blocks need a new one, and ten reserved slots leave 25 - 10
    // = 15. Reserved slots thus count against the room just as fixed ones do.
    settings.fixed = {};
    settings.reserved = {{0, 9}};
    try {
        Converter::build(picture, settings);
        ADD_FAILURE() << "1:1 beyond the free slots converted";
    } catch (const tessel::ConversionError& e) {
        EXPECT_STREQ(e.what(),
                     "1:1 conversion needs one character per block — this image needs 32 new "
                     "characters but only 15 of the 25 slots are free.");
    }
}

TEST(FixedCharacters, EcmKeepsAllOfItInsideItsSixtyFourSlots) {
    TempDir dir;
    const fs::path picture = numbered_picture(dir, 12, 10, 120);
    ConversionSettings settings = hires();
    settings.mode = ScreenMode::ECM;
    settings.ecm_bgs = tessel::EcmBackgrounds{0, 2, 5, 6};
    // More than the mode can address: the upper two bits of an ECM screen code choose the
    // background, which leaves six bits, or 64 characters. The size check below shows that the
    // budget is cut to that.
    settings.max_chars = 256;
    settings.fixed = {{numbered(7)}, 63};
    settings.reserved = {{0, 15}};
    const ConversionResult r = Converter::build(picture, settings);
    EXPECT_EQ(r.charset_slots.size(), 64);
    EXPECT_EQ(r.n_chars, 64);
    EXPECT_EQ(r.char_map[7], 63);
    // % 64 takes the background bits off the screen code. What remains is the slot, which must lie
    // above the reserved 0 to 15.
    for (int code : r.encoded_char_map())
        EXPECT_GE(code % 64, 16);
    // One slot further would fit a set of 256, so the refusal shows that the plan is checked
    // against the 64 slots and not against max_chars.
    settings.fixed.slot = 64;
    EXPECT_THROW(Converter::build(picture, settings), SlotPlanError);
    // Cleared so that the slot plan is valid again and the next refusal is due to a colour per
    // character in ECM mode.
    settings.fixed = {};
    settings.char_colour = true;
    EXPECT_THROW(Converter::build(picture, settings), tessel::ConversionError);
}

// Every block shows its character's colour, the same in the D800 map and the character
// colours; a pattern wanted in two colours takes two slots while there is room.
TEST(CharColour, EveryBlockShowsItsCharactersColour) {
    TempDir dir;
    // Two colours of one pattern on a black background: blocks alternate white and red.
    const fs::path picture = tessel::test::write_png(
        dir / "two.png", tessel::test::make_palette_image(64, 16, [](int x, int y) {
            const bool set = (numbered(1)[y % 8] >> (7 - x % 8)) & 1;
            // A checkerboard of colours: even column plus row is white (1), odd is red (2). The
            // shape is the same in all 16 blocks, so colour alone can ask for a second character.
            return set ? ((x / 8 + y / 8) % 2 ? 2 : 1) : 0;
        }));
    for (const ScreenMode mode : {ScreenMode::HI, ScreenMode::MC}) {
        // 256 leaves room for a copy in the other colour; 1 forces both colours onto one
        // character, so half of the blocks must give up theirs.
        for (const int budget : {256, 1}) {
            ConversionSettings settings = hires();
            settings.mode = mode;
            settings.max_chars = budget;
            settings.char_colour = true;
            const ConversionResult r = Converter::build(picture, settings);
            SCOPED_TRACE(std::string(mode == ScreenMode::HI ? "HI" : "MC") + " budget " +
                         std::to_string(budget));
            // Fatal, because the loop below looks up colours by character number and needs an
            // entry for each.
            ASSERT_EQ(r.char_colours.size(), static_cast<std::size_t>(r.n_chars));
            const std::vector<int> colours = r.exported_char_colours();
            const std::vector<int> d800 = r.exported_d800_map();
            for (int i = 0; i < r.blocks(); ++i)
                EXPECT_EQ(d800[i], colours[r.char_map[i]]) << "block " << i;
            if (mode == ScreenMode::HI) {
                EXPECT_EQ(r.n_chars, budget == 256 ? 2 : 1);  // a copy per colour
            }
            // The output picture is what the map, the set and the colours draw.
            EXPECT_EQ(r.output_img.pixels, r.render_output().pixels);
        }
    }
}

TEST(FixedCharacters, ProgramFillerAvoidsReservedSlots) {
    TempDir dir;
    const fs::path picture = numbered_picture(dir, 4, 2, 8);  // smaller than the screen
    ConversionSettings settings = hires();
    // The picture's eight patterns take slots 0 to 7, so the reserved range starts exactly where a
    // filler would otherwise go.
    settings.reserved = {{8, 20}};
    const ConversionResult r = Converter::build(picture, settings);
    EXPECT_EQ(r.n_chars, 8);
    const tessel::PrgDisplay display = tessel::prg_display_of(r);
    EXPECT_EQ(display.charset_slots, r.charset_slots);
    // The viewer fills the screen around the picture with the first slot neither used nor
    // reserved: 21.
    const std::vector<std::uint8_t> prg = tessel::c64_program_bytes(std::span(&r, 1), {});
    const int screen = tessel::c64::prg_offset(tessel::c64::PRG_SCREEN);
    // Column 39 of the first screen row, which a picture four blocks wide does not reach, whether
    // it is centred or at the left edge.
    EXPECT_EQ(prg[screen + 39], 21);
}

}  // namespace
