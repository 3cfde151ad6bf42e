// SPDX-License-Identifier: MIT

// Damaged and odd PNGs, some found by the fuzz target in fuzz/ and some made by hand: the
// loader must read each one or refuse it with a tessel::Error, and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::ScreenMode;

fs::path fixture_dir() {
    return tessel::test::source_dir() / "tests" / "fixtures" / "fuzz";
}

std::vector<std::string> fixture_names() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fixture_dir(), ec))
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Loads the picture; on success also converts it when it is small, since a picture that
// decodes oddly may still upset the conversion.
void load_and_convert(const fs::path& path) {
    const tessel::RgbImage image = Converter::load_rgb(path, 6, tessel::test::DEFAULT_PALETTE);
    ASSERT_GT(image.width, 0);
    ASSERT_GT(image.height, 0);
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * 3);
    if (static_cast<long long>(image.width) * image.height > 64 * 64) return;
    for (ScreenMode mode : tessel::SCREEN_MODES) {
        SCOPED_TRACE(std::string(tessel::screen_mode_name(mode)));
        Converter converter;
        converter.adopt(Converter::build(path, {.mode = mode,
                                                .bg = 6,
                                                .mc0 = 2,
                                                .mc1 = 14,
                                                .max_chars = 4,
                                                .dither = DitherMethod::FloydSteinberg}));
        EXPECT_EQ(converter.result().img_w, (image.width + 7) / 8 * 8);
        EXPECT_EQ(converter.result().img_h, (image.height + 7) / 8 * 8);
    }
}

class EveryFixture : public testing::TestWithParam<std::string> {};

TEST_P(EveryFixture, LoadsOrIsRefusedWithAnError) {
    const fs::path path = fixture_dir() / GetParam();
    try {
        // The command line's quick check first, on a buffer of exactly the file's size, so
        // that a read past its end is caught by the sanitizers.
        try {
            tessel::read_png_header(tessel::test::read_bytes(path));
        } catch (const tessel::Error&) {
        }
        load_and_convert(path);
    } catch (const tessel::Error&) {
        // A clear refusal is fine.
    } catch (const std::exception& e) {
        FAIL() << "not a tessel::Error: " << e.what();
    } catch (...) {
        FAIL() << "an exception that is not a std::exception";
    }
}

INSTANTIATE_TEST_SUITE_P(FuzzRegressions, EveryFixture, testing::ValuesIn(fixture_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = fs::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(FuzzRegressions, FixtureDirectoryIsNotEmpty) {
    EXPECT_GE(fixture_names().size(), 5u) << fixture_dir();
}

// What each kept input must give: the picture's size when it loads, or a phrase that the
// ImageError's message must contain.
struct Outcome {
    const char* file;
    int width = 0;  // 0: refused
    int height = 0;
    const char* phrase = "";
};

const Outcome OUTCOMES[] = {
    {"empty.png", 0, 0, "the file is empty"},
    {"signature_only.png", 0, 0, "the PNG data is truncated"},
    {"zero_width.png", 0, 0, "the PNG data is invalid"},
    {"over_limit_100000001x1.png", 0, 0, "too large to convert: 100000001×1 pixels"},
    {"bad_crc_ihdr.png", 0, 0, "the PNG data is corrupt"},
    {"idat_before_plte.png", 0, 0, "the PNG data is invalid"},
    {"two_ihdr.png", 0, 0, "the PNG data is invalid"},
    {"bad_filter_type.png", 0, 0, "the PNG data is invalid"},
    {"bad_adler.png", 0, 0, "the PNG data is invalid"},
    {"index_past_palette.png", 4, 4},
    {"trns_longer_than_palette.png", 4, 4},
    {"interlaced_1x1_grey16_key.png", 1, 1},
    {"garbage_after_iend.png", 9, 7},
    // Found by the fuzzer: a 58-byte file whose header claims 19×2097154 16-bit pixels,
    // just under the pixel limit, so the decoder sets up a full-size picture first.
    {"fuzz_claims_19x2097154_truncated.png", 0, 0, "the PNG data is truncated"},
    {"fuzz_text_chunk_over_size_limit.png", 0, 0, "the PNG data is invalid"},
    {"fuzz_ihdr_bad_crc.png", 0, 0, "the PNG data is corrupt"},
    {"fuzz_iend_without_idat.png", 0, 0, "the PNG data is invalid"},
    {"fuzz_interlaced_idat_truncated.png", 0, 0, "the PNG data is truncated"},
    {"fuzz_ihdr_without_crc.png", 0, 0, "the PNG data is truncated"},
};

TEST(FuzzRegressions, KeptInputsGiveTheirOutcome) {
    for (const Outcome& expected : OUTCOMES) {
        SCOPED_TRACE(expected.file);
        const fs::path path = fixture_dir() / expected.file;
        ASSERT_TRUE(fs::exists(path));
        if (expected.width > 0) {
            const tessel::RgbImage image =
                Converter::load_rgb(path, 1, tessel::test::DEFAULT_PALETTE);
            EXPECT_EQ(image.width, expected.width);
            EXPECT_EQ(image.height, expected.height);
            continue;
        }
        try {
            Converter::load_rgb(path, 1, tessel::test::DEFAULT_PALETTE);
            ADD_FAILURE() << "loaded, but should have been refused";
        } catch (const tessel::ImageError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Cannot read " + path.string() + ": "), std::string::npos)
                << message;
            EXPECT_NE(message.find(expected.phrase), std::string::npos) << message;
        }
    }
}

TEST(FuzzRegressions, HeaderCheckRefusesAHeaderChunkCutBeforeItsCrc) {
    // Found by the fuzzer: the signature and a whole header chunk body, but not all of the
    // chunk's CRC. The CRC is laid just past the end of the span the check is given, so a
    // check that reads beyond its span finds it there and wrongly accepts the header.
    const std::vector<std::uint8_t> whole = tessel::encode_png(tessel::RgbImage(9, 7));
    ASSERT_GE(whole.size(), 33u);
    for (std::size_t size = 29; size < 33; ++size) {
        SCOPED_TRACE(size);
        const std::span<const std::uint8_t> cut(whole.data(), size);
        try {
            tessel::read_png_header(cut);
            ADD_FAILURE() << "accepted a header chunk without its whole CRC";
        } catch (const tessel::ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
        }
    }
    EXPECT_NO_THROW(tessel::read_png_header(std::span<const std::uint8_t>(whole.data(), 33)));
}

TEST(FuzzRegressions, GreyColourKeyIsNotTransparency) {
    // A 16-bit grey pixel 0x1234 that equals the picture's colour key: it is used as stored
    // (0x12 after scaling to 8 bits), not replaced by the white fill.
    const tessel::RgbImage image = Converter::load_rgb(
        fixture_dir() / "interlaced_1x1_grey16_key.png", 1, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0x12, 0x12, 0x12}));
}

}  // namespace
