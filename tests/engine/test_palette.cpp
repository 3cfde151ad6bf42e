// SPDX-License-Identifier: MIT

// The sixteen C64 colours: the names, the named palettes, the combo labels and nearest-colour
// matching.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessel/palette.h"

namespace tessel {
namespace {

// Checks the palette tables against values written out by hand, then the lookups built on them:
// palettes by name, the default by its colours, blocks of indices turned into RGB, and the nearest
// colour to a target. The row structs hold one expected result each, and the tests loop over them
// with a trace naming the failing row. Colours are compared exactly, without tolerance, since the
// palettes hold whole numbers. The indices and their order matter throughout, because labels,
// colour RAM and tie breaking rely on them.
struct ColourRow {
    int index;
    const char* name;
    std::array<float, 3> rgb;
    const char* hex;
    const char* combo;
};

TEST(Palette, TablesHoldTheC64Colours) {
    const ColourRow rows[] = {
        {0, "black", {0, 0, 0}, "#000000", " 0: black"},
        {1, "white", {255, 255, 255}, "#FFFFFF", " 1: white"},
        {5, "green", {88, 141, 67}, "#588D43", " 5: green"},
        {9, "brown", {67, 57, 0}, "#433900", " 9: brown"},
        {10, "light red", {154, 103, 89}, "#9A6759", "10: light red"},
        {13, "light green", {154, 210, 132}, "#9AD284", "13: light green"},
        {14, "light blue", {108, 94, 181}, "#6C5EB5", "14: light blue"},
        {15, "light gray", {149, 149, 149}, "#959595", "15: light gray"},
    };
    const Palette palette;
    for (const ColourRow& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Palette::NAMES[row.index], row.name);
        EXPECT_EQ(palette.rgb(row.index), row.rgb);
        EXPECT_EQ(palette.hex(row.index), row.hex);
        EXPECT_EQ(Palette::COMBO[row.index], row.combo);
    }
}

// The named palettes as their sources list them, index 0 to 15.
struct NamedRow {
    const char* name;
    // Sixteen RRGGBB values in capitals with one space between them. The two literals of a row
    // join into one string, so the space that ends the first half is needed.
    const char* colours;
};

TEST(Palette, NamedPalettesHoldTheirSourcesColoursInOrder) {
    const NamedRow rows[] = {
        {"pepto",
         "000000 FFFFFF 68372B 70A4B2 6F3D86 588D43 352879 B8C76F "
         "6F4F25 433900 9A6759 444444 6C6C6C 9AD284 6C5EB5 959595"},
        {"pepto-ntsc",
         "000000 FFFFFF 67372B 70A3B1 6F3D86 588C42 342879 B7C66E "
         "6F4E25 423800 996659 434343 6B6B6B 9AD183 6B5EB5 959595"},
        {"colodore",
         "000000 FFFFFF 813338 75CEC8 8E3C97 56AC4D 2E2C9B EDF171 "
         "8E5029 553800 C46C71 4A4A4A 7B7B7B A9FF9F 706DEB B2B2B2"},
        {"vice-colodore",
         "000000 FFFFFF 96282E 5BD6CE 9F2DAD 41B936 2724C4 EFF347 "
         "9F4815 5E3500 DA5F66 474747 787878 91FF84 6864FF AEAEAE"},
        {"deekay",
         "000000 FFFFFF 882000 68D0A8 A838A0 50B818 181090 F0E858 "
         "A04800 472B1B C87870 484848 808080 98FF98 5090D0 B8B8B8"},
        {"ptoing",
         "000000 FFFFFF 8C3E34 7ABFC7 8D47B3 68A941 3E31A2 D0DC71 "
         "905F25 574200 BB776D 545454 808080 ACEA88 7C70DA ABABAB"},
    };
    // Must stop the test on a mismatch, since the loop below uses one index for both tables and
    // could run past the shorter one.
    ASSERT_EQ(NAMED_PALETTES.size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(rows[n].name);
        EXPECT_EQ(NAMED_PALETTES[n].name, rows[n].name);  // in this order, the default first
        EXPECT_FALSE(NAMED_PALETTES[n].source.empty());
        const std::optional<Palette> palette = named_palette(rows[n].name);
        // An assertion, not an expectation, because the lines after it dereference the optional.
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->name(), rows[n].name);
        EXPECT_EQ(palette->is_default(), n == 0);
        // Rebuilds the row's text from the palette, so that one comparison covers all sixteen
        // colours and their order, and a failure prints both lists in full.
        std::string colours;
        for (int i = 0; i < c64::COLOURS; ++i) {
            if (i > 0) colours += ' ';
            // Drops the leading # that hex() puts before the six digits.
            colours += palette->hex(i).substr(1);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(palette->rgb(i)[ch], palette->rgb8(i)[ch]);
        }
        EXPECT_EQ(colours, rows[n].colours);
    }
    EXPECT_EQ(Palette(), *named_palette("pepto"));
}

TEST(Palette, NamesAreFoundInAnyLetterCaseAndNothingElse) {
    // The palette carries the listed spelling, not the one that was asked for.
    EXPECT_EQ(named_palette("Colodore")->name(), "colodore");
    EXPECT_EQ(named_palette("VICE-COLODORE")->name(), "vice-colodore");
    // The match is on the whole name: a missing letter, a trailing space or a file extension is
    // enough to find nothing.
    for (const char* unknown : {"", "colodor", "colodore ", "pepto.vpl", "pal"})
        EXPECT_FALSE(named_palette(unknown)) << unknown;
}

TEST(Palette, TheDefaultIsKnownByItsColoursWhateverItsName) {
    EXPECT_TRUE(Palette(Palette().colours(), "mine.vpl").is_default());
    Palette::Colours almost = Palette().colours();
    // Light gray is 149, 149, 149, so one step in one channel already makes another palette, even
    // under the name pepto.
    almost[15][2] = 150;
    EXPECT_FALSE(Palette(almost, "pepto").is_default());
}

TEST(Palette, ComboLabelsGiveTheirIndexBackBeforeTheColon) {
    for (int i = 0; i < c64::COLOURS; ++i) {
        const std::string& label = Palette::COMBO[i];
        SCOPED_TRACE(label);
        // Fixed layout: two characters for the number, the colon, a space, then the name from
        // position 4. The padding of one-digit numbers keeps the colon in place.
        EXPECT_EQ(label.find(':'), 2u);
        // stoi skips the padding space, so " 5" gives 5 and "10" gives 10.
        EXPECT_EQ(std::stoi(label.substr(0, 2)), i);
        EXPECT_EQ(label.substr(4), Palette::NAMES[i]);
    }
}

TEST(Palette, D800ColoursAreTheFirstEightInOrder) {
    // Each entry equals its own position, so a colour RAM value from 0 to 7 and its palette index
    // are the same number.
    EXPECT_EQ(Palette::D800_INDICES, (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Palette, BlockToRgbLooksUpEveryPixelInItsColours) {
    IndexBlock light_green{};
    for (auto& row : light_green)
        row.fill(13);
    for (const auto& row : Palette().block_to_rgb(light_green))
        for (const auto& px : row)
            EXPECT_EQ(px, (std::array<std::uint8_t, 3>{154, 210, 132}));

    // The rest stays 0, black. The marked pixels lie off the diagonal, so swapping row and column
    // would show: [3][4] is light red while its mirror [4][3] must remain black.
    IndexBlock mixed{};
    mixed[0][7] = 9;
    mixed[7][0] = 1;
    mixed[3][4] = 10;
    const RgbBlock8 rgb = Palette().block_to_rgb(mixed);
    EXPECT_EQ(rgb[0][7], (std::array<std::uint8_t, 3>{67, 57, 0}));
    EXPECT_EQ(rgb[7][0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(rgb[3][4], (std::array<std::uint8_t, 3>{154, 103, 89}));
    EXPECT_EQ(rgb[4][3], (std::array<std::uint8_t, 3>{0, 0, 0}));
    // The same indices through another palette, to show that the lookup uses the object's own
    // colours and not the default ones.
    EXPECT_EQ(named_palette("colodore")->block_to_rgb(mixed)[3][4],
              (std::array<std::uint8_t, 3>{0xC4, 0x6C, 0x71}));
}

TEST(Palette, NearestOfAPaletteColourIsItself) {
    for (const NamedPalette& named : NAMED_PALETTES) {
        const Palette palette(named.colours, std::string(named.name));
        // Holds only while no palette lists the same colour twice: if 11 and 12 were equal, asking
        // for 12 would give 11, the first on a tie.
        for (int i = 0; i < c64::COLOURS; ++i)
            EXPECT_EQ(palette.nearest(palette.rgb(i)), i) << named.name;
    }
}

struct NearestCase {
    const char* what;
    std::array<float, 3> target;
    // The candidates in order of preference on a tie. An empty list allows all sixteen in palette
    // order.
    std::vector<int> allowed;
    // A palette index, not a position in the list: the light blue case expects 14, which is the
    // fourth entry.
    int expected;
};

TEST(Palette, NearestPicksTheClosestAllowedAndTheFirstListedOnATie) {
    // Halves such as 127.5 and 128.5 are exact in a float, so the ties are true ties and not
    // decided by rounding. Among the dark colours, squared differences from white give 188² + 198²
    // + 255² = 139573 for brown against 195075 for black.
    const NearestCase cases[] = {
        // Exactly halfway between black and white.
        {"half grey, black first", {127.5f, 127.5f, 127.5f}, {0, 1}, 0},
        {"half grey, white first", {127.5f, 127.5f, 127.5f}, {1, 0}, 1},
        // 128.5 is 20.5 from both gray (108) and light gray (149); nothing else is as close.
        {"gray/light gray tie, palette order", {128.5f, 128.5f, 128.5f}, {}, 12},
        {"gray/light gray tie, light gray listed first", {128.5f, 128.5f, 128.5f}, {15, 12}, 15},
        {"gray/light gray tie among others", {128.5f, 128.5f, 128.5f}, {1, 15, 0, 12}, 15},
        // White is far from brown, but black is farther.
        {"only dark colours allowed", {255, 255, 255}, {0, 9}, 9},
        {"a single allowed colour", {255, 255, 255}, {6}, 6},
        {"near light green", {150, 205, 140}, {}, 13},
        {"near light blue, later in the list", {100, 90, 190}, {0, 1, 6, 14}, 14},
    };
    for (const NearestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A tie must keep the earlier candidate, so only a strictly smaller distance may replace
        // the best so far; otherwise {0, 1} and {1, 0} would swap their results.
        EXPECT_EQ(Palette().nearest(c.target, c.allowed), c.expected);
    }
}

}  // namespace
}  // namespace tessel
