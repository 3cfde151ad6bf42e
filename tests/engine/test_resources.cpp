// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/png.h"
#include "tessel/resources.h"

namespace tessel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One row of the image table. fetch is a std::function because the rows hold two kinds of
// callable: plain functions for the icon and the banner, and a capturing lambda for each button
// icon.
struct ImageCase {
    const char* what;
    std::function<Bytes()> fetch;
    std::uint32_t width;
    std::uint32_t height;
    PngColourType colour_type;
};

std::vector<ImageCase> all_images() {
    std::vector<ImageCase> cases = {
        {"window icon", &Resources::icon_bytes, 128, 128, PngColourType::Rgb},
        {"About banner", &Resources::about_image_bytes, 640, 400, PngColourType::Rgb},
    };
    for (std::string_view name : Resources::BUTTON_ICON_NAMES) {
        // The lambda captures the view by value, since the loop variable is gone when fetch runs.
        // The trace label keeps only name.data(), so the entries of BUTTON_ICON_NAMES must view
        // null-terminated text that outlives the table.
        cases.push_back({name.data(), [name] { return Resources::button_icon_bytes(name); }, 18, 18,
                         PngColourType::Rgba});
    }
    return cases;
}

TEST(Resources, EveryImageHasItsSizeAndPixelFormat) {
    for (const ImageCase& c : all_images()) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.fetch();
        const PngInfo info = read_png_info(bytes);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bit_depth, 8);
        EXPECT_EQ(info.colour_type, c.colour_type);
        // A tRNS chunk can make an RGB PNG transparent without changing its colour type, so its
        // absence is checked separately.
        EXPECT_FALSE(info.has_trns);

        const DecodedPng decoded = decode_png_rgba(bytes);
        EXPECT_EQ(decoded.width, static_cast<int>(c.width));
        EXPECT_EQ(decoded.height, static_cast<int>(c.height));
        // Decoding yields four bytes a pixel for the RGB images too: an 18x18 icon gives 18 * 18 *
        // 4 = 1296 bytes. Starting from std::size_t keeps the whole product in that type.
        EXPECT_EQ(decoded.pixels.size(), std::size_t{c.width} * c.height * 4);
    }
}

TEST(Resources, AboutBannerStaysSmall) {
    EXPECT_LT(Resources::about_image_bytes().size(), 11000u);
}

TEST(Resources, ButtonIconsShowSomethingOnATransparentGround) {
    for (std::string_view name : Resources::BUTTON_ICON_NAMES) {
        SCOPED_TRACE(std::string(name));
        const DecodedPng icon = decode_png_rgba(Resources::button_icon_bytes(name));
        ASSERT_EQ(icon.channels, 4);
        int opaque = 0;
        int clear = 0;
        // Index 3 is the first pixel's alpha, and the step of 4 stays on alpha only because four
        // channels were asserted above. Partly transparent pixels count for neither total, so of
        // an icon's 324 pixels at least 21 must be fully opaque and 21 fully clear.
        for (std::size_t i = 3; i < icon.pixels.size(); i += 4) {
            if (icon.pixels[i] == 255) ++opaque;
            if (icon.pixels[i] == 0) ++clear;
        }
        EXPECT_GT(opaque, 20) << "the icon is (nearly) invisible";
        EXPECT_GT(clear, 20) << "the icon would cover the button's face";
    }
}

TEST(Resources, EachButtonIconIsItsOwnPicture) {
    const auto& names = Resources::BUTTON_ICON_NAMES;
    std::vector<Bytes> icons;
    for (std::string_view name : names)
        icons.push_back(Resources::button_icon_bytes(name));
    // Each pair is compared once, as file bytes and not as decoded pixels. icons was filled in the
    // order of names, so the same index names both files in the message.
    for (std::size_t i = 0; i < icons.size(); ++i) {
        for (std::size_t j = i + 1; j < icons.size(); ++j)
            EXPECT_NE(icons[i], icons[j])
                << names[i] << " and " << names[j] << " are the same file";
    }
}

TEST(Resources, EveryCallReturnsAFreshCopy) {
    const std::vector<std::pair<const char*, std::function<Bytes()>>> operations = {
        {"icon_bytes", &Resources::icon_bytes},
        {"about_image_bytes", &Resources::about_image_bytes},
        {"button_icon_bytes(folder)", [] { return Resources::button_icon_bytes("folder"); }},
        {"build_prg_bytes", &Resources::build_prg_bytes},
    };
    for (const auto& [what, fetch] : operations) {
        SCOPED_TRACE(what);
        Bytes first = fetch();
        const Bytes pristine = fetch();
        ASSERT_EQ(first, pristine);
        ASSERT_FALSE(first.empty());
        // Both the contents and the length of the first result are spoiled, so a later call that
        // saw either change would differ from pristine, which was fetched before this and left
        // alone.
        std::fill(first.begin(), first.end(), std::uint8_t{0xAA});
        first.resize(3);
        EXPECT_EQ(fetch(), pristine);
    }
}

TEST(Resources, UnknownButtonIconNamesThrowNamingTheKey) {
    const char* const names[] = {
        "open",     "",     "icon", "about", "prg_template", "../icon", "icons/play",
        "play.png", "Play", "PLAY", " play", "play ",        "folder/", "../assets/icons/play",
    };
    for (const std::string name : names) {
        SCOPED_TRACE("name '" + name + "'");
        // A try block instead of EXPECT_THROW, because the message is examined as well: it must
        // hold the key in quotes, spaces included. An exception of another type leaves the loop
        // and fails the test.
        try {
            Resources::button_icon_bytes(name);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_NE(std::string(error.what()).find("'" + name + "'"), std::string::npos)
                << error.what();
        }
    }
}

// The viewer routine at $1900 (file offset 4353), 207 bytes, one row per 16 addresses.
// clang-format off
const std::uint8_t VIEWER_ROUTINE[] = {
    0x78, 0x2C, 0x11, 0xD0, 0x10, 0xFB, 0x2C, 0x11, 0xD0, 0x30, 0xFB, 0xA9, 0x00, 0x8D, 0x11, 0xD0,
    0xA9, 0x1B, 0x8D, 0xC8, 0x19, 0xAD, 0x15, 0x08, 0xF0, 0x11, 0xC9, 0x02, 0xF0, 0x08, 0xA9, 0xD8,
    0x8D, 0x16, 0xD0, 0x4C, 0x30, 0x19, 0xA9, 0x5B, 0x8D, 0xC8, 0x19, 0xA9, 0xC8, 0x8D, 0x16, 0xD0,
    0xAD, 0x10, 0x08, 0x8D, 0x20, 0xD0, 0xAD, 0x11, 0x08, 0x8D, 0x21, 0xD0, 0xAD, 0x12, 0x08, 0x8D,
    0x22, 0xD0, 0xAD, 0x13, 0x08, 0x8D, 0x23, 0xD0, 0xAD, 0x14, 0x08, 0x8D, 0x24, 0xD0, 0xA2, 0x00,
    0xBD, 0x00, 0x0D, 0x9D, 0x00, 0xD8, 0xBD, 0x00, 0x0E, 0x9D, 0x00, 0xD9, 0xBD, 0x00, 0x0F, 0x9D,
    0x00, 0xDA, 0xBD, 0x00, 0x10, 0x9D, 0x00, 0xDB, 0xBD, 0x00, 0x09, 0x9D, 0x00, 0x38, 0xBD, 0x00,
    0x0A, 0x9D, 0x00, 0x39, 0xBD, 0x00, 0x0B, 0x9D, 0x00, 0x3A, 0xBD, 0x00, 0x0C, 0x9D, 0x00, 0x3B,
    0xCA, 0xD0, 0xCD, 0xA2, 0x00, 0xBD, 0x00, 0x11, 0x9D, 0x00, 0x30, 0xBD, 0x00, 0x12, 0x9D, 0x00,
    0x31, 0xBD, 0x00, 0x13, 0x9D, 0x00, 0x32, 0xBD, 0x00, 0x14, 0x9D, 0x00, 0x33, 0xBD, 0x00, 0x15,
    0x9D, 0x00, 0x34, 0xBD, 0x00, 0x16, 0x9D, 0x00, 0x35, 0xBD, 0x00, 0x17, 0x9D, 0x00, 0x36, 0xBD,
    0x00, 0x18, 0x9D, 0x00, 0x37, 0xCA, 0xD0, 0xCD, 0xA9, 0xEC, 0x8D, 0x18, 0xD0, 0x2C, 0x11, 0xD0,
    0x10, 0xFB, 0x2C, 0x11, 0xD0, 0x30, 0xFB, 0xA9, 0x00, 0x8D, 0x11, 0xD0, 0x4C, 0xCC, 0x19,
};
// clang-format on

TEST(PrgTemplate, HasTheSizeAndLoadAddressOfABasicProgram) {
    const Bytes prg = Resources::build_prg_bytes();
    ASSERT_EQ(prg.size(), 4560u);
    EXPECT_EQ(prg[0], 0x01);
    EXPECT_EQ(prg[1], 0x08);
    EXPECT_EQ(std::size(VIEWER_ROUTINE), 207u);
}

TEST(PrgTemplate, EveryByteMatchesTheLayout) {
    struct Range {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // Both ends are inclusive, as the table's ranges are written: zeros(14, 16) gives three bytes,
    // and the next range starts at 17.
    const auto zeros = [](std::size_t first, std::size_t last) {
        return std::vector<std::uint8_t>(last - first + 1, 0);
    };
    // Offsets count from the start of the file, whose first two bytes are the load address $0801
    // and are not themselves loaded. The byte for an address therefore sits at address - $0801 +
    // 2: the routine at $1900 is at 6400 - 2049 + 2 = 4353.
    const std::vector<Range> layout = {
        {"load address", 0, {0x01, 0x08}},
        {"BASIC line 10 SYS6400",
         2,
         {0x0B, 0x08, 0x0A, 0x00, 0x9E, 0x36, 0x34, 0x30, 0x30, 0x00, 0x00, 0x00}},
        {"gap before the parameters", 14, zeros(14, 16)},
        {"parameter bytes", 17, {0x00, 0x00, 0x00, 0x00, 0x00, 0xD8}},
        {"gap after the parameters", 23, zeros(23, 256)},
        {"screen map", 257, zeros(257, 1256)},
        {"screen map tail", 1257, zeros(1257, 1280)},
        {"colour-RAM map", 1281, zeros(1281, 2280)},
        {"colour-RAM map tail", 2281, zeros(2281, 2304)},
        {"character set", 2305, zeros(2305, 4352)},
        {"viewer routine", 4353, {std::begin(VIEWER_ROUTINE), std::end(VIEWER_ROUTINE)}},
    };

    const Bytes prg = Resources::build_prg_bytes();
    ASSERT_EQ(prg.size(), 4560u);
    std::size_t next = 0;
    for (const Range& range : layout) {
        SCOPED_TRACE(range.what);
        // Ranges must follow one another without a hole, so that every byte of the file is
        // compared once. The load address covers offsets 0 and 1, which leaves next at 2, where
        // the BASIC line begins.
        ASSERT_EQ(range.offset, next) << "the layout table has a gap or an overlap";
        ASSERT_LE(range.offset + range.bytes.size(), prg.size());
        for (std::size_t i = 0; i < range.bytes.size(); ++i) {
            EXPECT_EQ(prg[range.offset + i], range.bytes[i])
                << "at file offset " << range.offset + i;
        }
        next = range.offset + range.bytes.size();
    }
    EXPECT_EQ(next, prg.size()) << "the layout table does not reach the end of the file";
}

}  // namespace
}  // namespace tessel
