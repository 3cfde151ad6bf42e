// The sixteen C64 colours: the tables, the combo labels and nearest-colour matching.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/palette.h"

namespace tessel {
namespace {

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
    for (const ColourRow& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(Palette::NAMES[row.index], row.name);
        EXPECT_EQ(Palette::RGB[row.index], row.rgb);
        EXPECT_EQ(Palette::HEX[row.index], row.hex);
        EXPECT_EQ(Palette::COMBO[row.index], row.combo);
    }
}

TEST(Palette, HexStringsSpellTheRgbTable) {
    for (int i = 0; i < c64::COLOURS; ++i) {
        SCOPED_TRACE(i);
        const std::string hex(Palette::HEX[i]);
        ASSERT_EQ(hex.size(), 7u);
        EXPECT_EQ(hex[0], '#');
        for (char c : hex.substr(1))
            EXPECT_TRUE(std::isdigit(c) || (c >= 'A' && c <= 'F')) << c;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(std::stoi(hex.substr(1 + 2 * ch, 2), nullptr, 16), Palette::RGB[i][ch]);
    }
}

TEST(Palette, ComboLabelsGiveTheirIndexBackBeforeTheColon) {
    for (int i = 0; i < c64::COLOURS; ++i) {
        const std::string& label = Palette::COMBO[i];
        SCOPED_TRACE(label);
        EXPECT_EQ(label.find(':'), 2u);
        EXPECT_EQ(std::stoi(label.substr(0, 2)), i);
        EXPECT_EQ(label.substr(4), Palette::NAMES[i]);
    }
}

TEST(Palette, D800ColoursAreTheFirstEightInOrder) {
    EXPECT_EQ(Palette::D800_INDICES, (std::array<int, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Palette, BlockToRgbLooksUpEveryPixel) {
    IndexBlock light_green{};
    for (auto& row : light_green)
        row.fill(13);
    for (const auto& row : Palette::block_to_rgb(light_green))
        for (const auto& px : row)
            EXPECT_EQ(px, (std::array<std::uint8_t, 3>{154, 210, 132}));

    IndexBlock mixed{};
    mixed[0][7] = 9;
    mixed[7][0] = 1;
    mixed[3][4] = 10;
    const RgbBlock8 rgb = Palette::block_to_rgb(mixed);
    EXPECT_EQ(rgb[0][7], (std::array<std::uint8_t, 3>{67, 57, 0}));
    EXPECT_EQ(rgb[7][0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(rgb[3][4], (std::array<std::uint8_t, 3>{154, 103, 89}));
    EXPECT_EQ(rgb[4][3], (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(Palette, NearestOfAPaletteColourIsItself) {
    for (int i = 0; i < c64::COLOURS; ++i)
        EXPECT_EQ(Palette::nearest(Palette::RGB[i]), i);
}

struct NearestCase {
    const char* what;
    std::array<float, 3> target;
    std::vector<int> allowed;
    int expected;
};

TEST(Palette, NearestPicksTheClosestAllowedAndTheFirstListedOnATie) {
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
        EXPECT_EQ(Palette::nearest(c.target, c.allowed), c.expected);
    }
}

}  // namespace
}  // namespace tessel
