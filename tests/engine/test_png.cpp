// SPDX-License-Identifier: MIT

// Reading pictures: every PNG pixel format to 8-bit RGB, transparency over the fill colour,
// damaged and oversized files, and the PNG writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/parallel.h"
#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/palette.h"

namespace tessel {

// Readable failure messages: the size, then the pixels as (r,g,b) triples.
static void PrintTo(const RgbImage& image, std::ostream* os) {
    *os << image.width << "x" << image.height << ":";
    // The bound i + 2 < size skips an incomplete triple at the end. int{} makes the stream print
    // numbers, since it would print a std::uint8_t as a character.
    for (std::size_t i = 0; i + 2 < image.pixels.size(); i += 3)
        *os << " (" << int{image.pixels[i]} << "," << int{image.pixels[i + 1]} << ","
            << int{image.pixels[i + 2]} << ")";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<std::uint8_t, 3>;
using test::TempDir;

// ---- building PNG files -------------------------------------------------------------------
//
// The pictures are written here byte by byte rather than with the decoder's own library, so
// that a fault shared by its encoder and decoder cannot hide. The image data is stored
// uncompressed (deflate "stored" blocks) with no filtering.

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
    // The CRC-32 that PNG uses: it starts from all ones, takes the low bit first and is inverted
    // at the end. It works bit by bit without a table, which is fast enough for pictures of this
    // size.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The caller makes sure that four bytes exist from at onwards. The bytes are widened before the
// shift, because a byte promoted to int would overflow when 0x80 or more is shifted by 24.
std::uint32_t read_be32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Overwrites four bytes that must already exist, the highest first: the shifts are 24, 16, 8 and
// 0.
void write_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

void append_be32(Bytes& bytes, std::uint32_t value) {
    bytes.resize(bytes.size() + 4);
    write_be32(bytes, bytes.size() - 4, value);
}

// Writes a chunk as length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, so an empty chunk such as IEND still takes 12 bytes.
void append_chunk(Bytes& png, const char* type, const Bytes& data) {
    append_be32(png, static_cast<std::uint32_t>(data.size()));
    // Noted after the length field, so that the checksum below starts at the type.
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    // The checksum is worked out before append_be32 is entered, so the pointer into png is used
    // before the vector can move its storage.
    append_be32(png, crc32_of(&png[start], png.size() - start));
}

// A zlib stream of stored blocks.
Bytes zlib_stored(const Bytes& data) {
    // The zlib header: deflate with no preset dictionary. Read as one big-endian number, the two
    // bytes must be a multiple of 31, and 0x7801 = 30721 = 31 x 991.
    Bytes out{0x78, 0x01};
    std::size_t at = 0;
    // Runs at least once, so empty data still gets the final block that a deflate stream must
    // have.
    do {
        // A stored block gives its length in 16 bits, so longer data is split: 70000 bytes become
        // blocks of 65535 and 4465.
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        // The lowest bit marks the last block and the next two, both zero, mean "stored". The
        // length then starts on a byte boundary, so the header fills a whole byte.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(n & 0xFF));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated with its bits inverted, low byte first, as the format demands for
        // a stored block.
        out.push_back(static_cast<std::uint8_t>(~n & 0xFF));
        out.push_back(static_cast<std::uint8_t>((~n >> 8) & 0xFF));
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    // The Adler-32 checksum that closes a zlib stream. It runs over the data itself, not over the
    // block headers, and is stored high byte first.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append_be32(out, b << 16 | a);
    return out;
}

// Samples per pixel. The default covers grey (0) and palette (3), where the single sample is a
// grey value or an index.
int channels_of(int colour_type) {
    switch (colour_type) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// Appends scanlines (each with filter byte 0) for samples listed row by row, channel by
// channel: rows start on a byte, samples below 8 bits fill a byte from its high bits, 16-bit
// samples are big-endian.
void append_scanlines(Bytes& out, const std::vector<std::uint16_t>& samples, std::uint32_t width,
                      std::uint32_t height, int bit_depth, int channels) {
    const std::size_t per_row = std::size_t{width} * channels;
    for (std::uint32_t y = 0; y < height; ++y) {
        out.push_back(0);
        unsigned byte = 0;
        int used = 0;
        for (std::size_t i = 0; i < per_row; ++i) {
            // Samples are used unmasked, so each must fit the bit depth. A larger one would spill
            // into the bits of the samples before it.
            const std::uint16_t s = samples[y * per_row + i];
            if (bit_depth == 16) {
                out.push_back(static_cast<std::uint8_t>(s >> 8));
                out.push_back(static_cast<std::uint8_t>(s & 0xFF));
            } else {
                // Earlier samples move up as later ones arrive. At 2 bits, the samples 0, 1, 2, 3
                // give 00 01 10 11, the byte 0x1B.
                byte = byte << bit_depth | s;
                used += bit_depth;
                if (used == 8) {
                    out.push_back(static_cast<std::uint8_t>(byte));
                    byte = 0;
                    used = 0;
                }
            }
        }
        // Fills a row's last byte with zero bits. A row of 13 one-bit pixels leaves 5 bits over,
        // which are shifted up by 3.
        if (used > 0) out.push_back(static_cast<std::uint8_t>(byte << (8 - used)));
    }
}

// The tables below fill this by position, so the order of the fields matters. Samples are wide
// enough for every bit depth and hold indices when the colour type is 3.
struct PngPicture {
    std::uint32_t width;
    std::uint32_t height;
    int colour_type;
    int bit_depth;
    std::vector<std::uint16_t> samples;
    // The defaults let a picture without a palette or transparency leave out the last fields.
    std::vector<Rgb> plte = {};
    std::optional<Bytes> trns = std::nullopt;  // the chunk's body
};

// Turns samples into a complete PNG file: scanlines first, in plain or interlaced order, then the
// chunks in the order PNG requires.
Bytes build(const PngPicture& picture, bool interlaced = false) {
    const int channels = channels_of(picture.colour_type);
    // Catches a miscounted table entry. EXPECT only records the mismatch, and the rows below still
    // index samples by the stated size.
    EXPECT_EQ(picture.samples.size(), std::size_t{picture.width} * picture.height * channels);

    Bytes scanlines;
    if (!interlaced) {
        append_scanlines(scanlines, picture.samples, picture.width, picture.height,
                         picture.bit_depth, channels);
    } else {
        // Adam7: seven sub-pictures, each (first column, first row, column step, row step).
        const std::uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        // Each pass collects its pixels into a small picture that is packed like one of its own.
        // For 4 x 2 pixels the passes hold 1, 0, 0, 1, 0, 2 and 4 pixels, together all 8.
        for (const auto& [x0, y0, dx, dy] : passes) {
            std::vector<std::uint16_t> sub;
            std::uint32_t sub_w = 0, sub_h = 0;
            for (std::uint32_t y = y0; y < picture.height; y += dy, ++sub_h) {
                // Counted afresh for each row, so after the loop it holds the width of one row
                // rather than the sum of them.
                sub_w = 0;
                for (std::uint32_t x = x0; x < picture.width; x += dx, ++sub_w)
                    for (int ch = 0; ch < channels; ++ch)
                        sub.push_back(picture.samples[(y * picture.width + x) * channels + ch]);
            }
            // An empty pass must add nothing, not even filter bytes. With 4 x 2 pixels the second
            // pass has a row but no columns, and its lone filter byte would shift everything after
            // it.
            if (sub_w > 0 && sub_h > 0)
                append_scanlines(scanlines, sub, sub_w, sub_h, picture.bit_depth, channels);
        }
    }

    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Starts as zeros, so bytes 10 and 11, the compression and filter methods, keep 0, the one
    // value PNG defines for each.
    Bytes ihdr(13);
    write_be32(ihdr, 0, picture.width);
    write_be32(ihdr, 4, picture.height);
    ihdr[8] = static_cast<std::uint8_t>(picture.bit_depth);
    ihdr[9] = static_cast<std::uint8_t>(picture.colour_type);
    ihdr[12] = interlaced ? 1 : 0;
    append_chunk(png, "IHDR", ihdr);
    // The palette has to come before tRNS, whose alphas refer to its entries, and both have to
    // come before the image data.
    if (!picture.plte.empty()) {
        Bytes plte;
        for (const Rgb& entry : picture.plte)
            plte.insert(plte.end(), entry.begin(), entry.end());
        append_chunk(png, "PLTE", plte);
    }
    if (picture.trns) append_chunk(png, "tRNS", *picture.trns);
    append_chunk(png, "IDAT", zlib_stored(scanlines));
    append_chunk(png, "IEND", {});
    return png;
}

// Bounded by both sizes, so a list of the wrong length is reported by the EXPECT and does not run
// past the image.
RgbImage image_of(int width, int height, const std::vector<Rgb>& pixels) {
    RgbImage image(width, height);
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size() && i * 3 < image.pixels.size(); ++i)
        std::copy(pixels[i].begin(), pixels[i].end(), image.pixels.begin() + i * 3);
    return image;
}

std::vector<Rgb> greys(const std::vector<std::uint8_t>& values) {
    std::vector<Rgb> out;
    for (std::uint8_t v : values)
        out.push_back({v, v, v});
    return out;
}

// Goes through a real file and Converter::load_rgb, so reading, decoding and compositing are
// tested together. Each call overwrites the same file in dir.
RgbImage load(const TempDir& dir, const Bytes& bytes, int fill) {
    const fs::path path = dir / "picture.png";
    test::write_bytes(path, bytes);
    return Converter::load_rgb(path, fill, tessel::test::DEFAULT_PALETTE);
}

// ---- every pixel format -------------------------------------------------------------------

struct FormatCase {
    const char* what;
    PngPicture png;
    std::vector<Rgb> expected;  // 4 x 2 pixels
};

// Sixteen palette entries with nothing in common, for the 4- and 8-bit palette cases.
std::vector<Rgb> plte16() {
    return {{10, 20, 30}, {200, 100, 50}, {0, 255, 0},  {255, 0, 255},  {1, 2, 3},    {4, 5, 6},
            {7, 8, 9},    {10, 11, 12},   {13, 14, 15}, {16, 17, 18},   {19, 20, 21}, {22, 23, 24},
            {25, 26, 27}, {28, 29, 30},   {31, 32, 33}, {250, 251, 252}};
}

// Red equals the index, so a wrong lookup shows at once which entry was taken. Entry 200 is (200,
// 55, 100).
std::vector<Rgb> plte256() {
    std::vector<Rgb> plte(256);
    for (int i = 0; i < 256; ++i)
        plte[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                   static_cast<std::uint8_t>(i / 2)};
    return plte;
}

// Small grey samples are expected to spread over the full range: 1-bit values times 255, 2-bit
// times 85 and 4-bit times 17, so that 14 gives 238. In the pictures with alpha each pixel is
// fully opaque, so their expected colours are the stored ones, cut to the high byte at 16 bits.
std::vector<FormatCase> format_cases() {
    return {
        {"grey 1-bit",
         {4, 2, 0, 1, {0, 1, 1, 0, 1, 0, 0, 1}},
         greys({0, 255, 255, 0, 255, 0, 0, 255})},
        {"grey 2-bit",
         {4, 2, 0, 2, {0, 1, 2, 3, 3, 2, 1, 0}},
         greys({0, 85, 170, 255, 255, 170, 85, 0})},
        {"grey 4-bit",
         {4, 2, 0, 4, {0, 5, 10, 15, 1, 2, 14, 7}},
         greys({0, 85, 170, 255, 17, 34, 238, 119})},
        {"grey 8-bit",
         {4, 2, 0, 8, {0, 1, 127, 128, 200, 254, 255, 33}},
         greys({0, 1, 127, 128, 200, 254, 255, 33})},
        // 16-bit samples keep their high byte: 0x12FF gives 0x12, not 0x13.
        {"grey 16-bit",
         {4, 2, 0, 16, {0x0000, 0xFFFF, 0x12FF, 0x8001, 0x7F80, 0x00FF, 0xFF00, 0xABCD}},
         greys({0x00, 0xFF, 0x12, 0x80, 0x7F, 0x00, 0xFF, 0xAB})},
        {"RGB 8-bit",
         {4, 2, 2, 8, {255, 0,   0,   0,   255, 0,  0, 0, 255, 1,   2,   3,
                       250, 251, 252, 128, 64,  32, 0, 0, 0,   255, 255, 255}},
         {{255, 0, 0},
          {0, 255, 0},
          {0, 0, 255},
          {1, 2, 3},
          {250, 251, 252},
          {128, 64, 32},
          {0, 0, 0},
          {255, 255, 255}}},
        {"RGB 16-bit",
         {4, 2, 2, 16, {0xFF00, 0x00FF, 0x1280, 0x0102, 0x0304, 0x0506, 0xFFFF, 0xFFFF,
                        0xFFFF, 0x0000, 0x0000, 0x0000, 0x80FF, 0x7FFF, 0x4000, 0xFEFF,
                        0x01FF, 0x00FF, 0xABCD, 0xEF01, 0x2345, 0x6789, 0x9ABC, 0xDEF0}},
         {{0xFF, 0x00, 0x12},
          {0x01, 0x03, 0x05},
          {0xFF, 0xFF, 0xFF},
          {0x00, 0x00, 0x00},
          {0x80, 0x7F, 0x40},
          {0xFE, 0x01, 0x00},
          {0xAB, 0xEF, 0x23},
          {0x67, 0x9A, 0xDE}}},
        {"palette 1-bit",
         {4, 2, 3, 1, {0, 1, 1, 0, 1, 1, 1, 0}, {{10, 20, 30}, {200, 100, 50}}},
         {{10, 20, 30},
          {200, 100, 50},
          {200, 100, 50},
          {10, 20, 30},
          {200, 100, 50},
          {200, 100, 50},
          {200, 100, 50},
          {10, 20, 30}}},
        {"palette 2-bit",
         {4,
          2,
          3,
          2,
          {0, 1, 2, 3, 3, 2, 1, 0},
          {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {255, 0, 255}}},
         {{10, 20, 30},
          {200, 100, 50},
          {0, 255, 0},
          {255, 0, 255},
          {255, 0, 255},
          {0, 255, 0},
          {200, 100, 50},
          {10, 20, 30}}},
        {"palette 4-bit",
         {4, 2, 3, 4, {15, 0, 4, 9, 12, 3, 1, 15}, plte16()},
         {{250, 251, 252},
          {10, 20, 30},
          {1, 2, 3},
          {16, 17, 18},
          {25, 26, 27},
          {255, 0, 255},
          {200, 100, 50},
          {250, 251, 252}}},
        {"palette 8-bit",
         {4, 2, 3, 8, {0, 255, 17, 200, 128, 1, 254, 99}, plte256()},
         {{0, 255, 0},
          {255, 0, 127},
          {17, 238, 8},
          {200, 55, 100},
          {128, 127, 64},
          {1, 254, 0},
          {254, 1, 127},
          {99, 156, 49}}},
        {"grey+alpha 8-bit, opaque",
         {4, 2, 4, 8, {0, 255, 1, 255, 127, 255, 128, 255, 200, 255, 254, 255, 255, 255, 33, 255}},
         greys({0, 1, 127, 128, 200, 254, 255, 33})},
        {"grey+alpha 16-bit, opaque",
         {4,
          2,
          4,
          16,
          {0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0x12FF, 0xFFFF, 0x8001, 0xFFFF, 0x7F80, 0xFFFF, 0x00FF,
           0xFFFF, 0xFF00, 0xFFFF, 0xABCD, 0xFFFF}},
         greys({0x00, 0xFF, 0x12, 0x80, 0x7F, 0x00, 0xFF, 0xAB})},
        {"RGBA 8-bit, opaque",
         {4, 2, 6, 8, {255, 0,   0,   255, 0,   255, 0,  255, 0, 0, 255, 255, 1,   2,   3,   255,
                       250, 251, 252, 255, 128, 64,  32, 255, 0, 0, 0,   255, 255, 255, 255, 255}},
         {{255, 0, 0},
          {0, 255, 0},
          {0, 0, 255},
          {1, 2, 3},
          {250, 251, 252},
          {128, 64, 32},
          {0, 0, 0},
          {255, 255, 255}}},
        {"RGBA 16-bit, opaque",
         {4, 2, 6, 16, {0xFF00, 0x00FF, 0x1280, 0xFFFF, 0x0102, 0x0304, 0x0506, 0xFFFF,
                        0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0x0000, 0xFFFF,
                        0x80FF, 0x7FFF, 0x4000, 0xFFFF, 0xFEFF, 0x01FF, 0x00FF, 0xFFFF,
                        0xABCD, 0xEF01, 0x2345, 0xFFFF, 0x6789, 0x9ABC, 0xDEF0, 0xFFFF}},
         {{0xFF, 0x00, 0x12},
          {0x01, 0x03, 0x05},
          {0xFF, 0xFF, 0xFF},
          {0x00, 0x00, 0x00},
          {0x80, 0x7F, 0x40},
          {0xFE, 0x01, 0x00},
          {0xAB, 0xEF, 0x23},
          {0x67, 0x9A, 0xDE}}},
    };
}

TEST(PngLoad, EveryColourTypeAndBitDepthGivesEightBitRgb) {
    TempDir dir;
    for (const FormatCase& c : format_cases()) {
        // Each format is built both ways with the same expected pixels. At 4 x 2 some Adam7 passes
        // are empty, a case of its own for the decoder.
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (interlaced ? ", interlaced" : ""));
            const Bytes bytes = build(c.png, interlaced);

            // Read without decoding the pixels. has_trns stays false for the types with an alpha
            // channel too, since it stands for the tRNS chunk.
            const PngInfo info = read_png_info(bytes);
            EXPECT_EQ(info.width, 4u);
            EXPECT_EQ(info.height, 2u);
            EXPECT_EQ(info.bit_depth, c.png.bit_depth);
            EXPECT_EQ(static_cast<int>(info.colour_type), c.png.colour_type);
            EXPECT_EQ(info.interlaced, interlaced);
            EXPECT_FALSE(info.has_trns);

            // Opaque pictures ignore the fill colour.
            EXPECT_EQ(load(dir, bytes, 13), image_of(4, 2, c.expected));
        }
    }
}

// The plain and the interlaced file share one expected image, for whole-byte RGB and for 1-bit
// grey, where the rows of most passes end inside a byte.
TEST(PngLoad, InterlacedPicturesMatchTheirPlainTwins) {
    // Big enough for every Adam7 pass, with sizes that are not multiples of 8.
    const std::uint32_t w = 13, h = 11;
    std::vector<std::uint16_t> rgb, bits;
    std::vector<Rgb> expected_rgb;
    std::vector<std::uint8_t> expected_bits;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // No channel wraps: the largest values are 12 x 19 = 228, 10 x 23 = 230 and 12 x 10 =
            // 120.
            const Rgb px{static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 23),
                         static_cast<std::uint8_t>(x * y)};
            expected_rgb.push_back(px);
            rgb.insert(rgb.end(), px.begin(), px.end());
            // An uneven pattern, so that a pixel put in the wrong place is likely to show. In the
            // first row x = 0 gives 0 and is on, while x = 1 gives 7 % 5 = 2 and is off.
            const bool on = (x * 7 + y * 3) % 5 < 2;
            bits.push_back(on ? 1 : 0);
            expected_bits.push_back(on ? 255 : 0);
        }
    }
    TempDir dir;
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        EXPECT_EQ(load(dir, build({w, h, 2, 8, rgb}, interlaced), 0), image_of(w, h, expected_rgb));
        EXPECT_EQ(load(dir, build({w, h, 0, 1, bits}, interlaced), 0),
                  image_of(w, h, greys(expected_bits)));
    }
}

// ---- transparency -------------------------------------------------------------------------

struct TransparencyCase {
    const char* what;
    PngPicture png;
    int fill;
    std::vector<Rgb> expected;
};

// Fill colour 13 is light green (154, 210, 132). A half-transparent pixel (alpha 128) is
// blended as (pixel x 128 + fill x 127) / 255, rounded to the nearest whole number; e.g.
// red 10 over 154 is 20838 / 255 = 81.7, giving 82.
std::vector<TransparencyCase> transparency_cases() {
    // Must agree with entry 13 of the default palette, which the cases are loaded with. Palette
    // entries past the end of a short alpha table are opaque: with the table {0, 128}, entry 1
    // blends to (77, 106, 67) and entry 2 stays as stored. Colour keys leave no pixel transparent
    // on this path, so the expected values there are the stored colours.
    const Rgb fill13{154, 210, 132};
    return {
        {"RGBA: clear takes the fill exactly, opaque as stored, half blended",
         {3, 1, 6, 8, {10, 200, 255, 0, 10, 200, 255, 255, 10, 200, 255, 128}},
         13,
         {fill13, {10, 200, 255}, {82, 205, 194}}},
        {"RGBA over white",
         {3, 1, 6, 8, {10, 200, 255, 0, 10, 200, 255, 255, 10, 200, 255, 128}},
         1,
         {{255, 255, 255}, {10, 200, 255}, {132, 227, 255}}},
        {"RGBA over black",
         {2, 1, 6, 8, {99, 98, 97, 0, 200, 100, 50, 128}},
         0,
         {{0, 0, 0}, {100, 50, 25}}},
        {"RGBA 16-bit takes the high byte of alpha too",
         {3,
          1,
          6,
          16,
          {0x0A00, 0xC8FF, 0xFF00, 0x00FF, 0x0AFF, 0xC800, 0xFFFF, 0xFFFF, 0x0A00, 0xC800, 0xFF00,
           0x80FF}},
         13,
         {fill13, {10, 200, 255}, {82, 205, 194}}},
        {"grey+alpha",
         {3, 1, 4, 8, {90, 0, 90, 255, 90, 128}},
         13,
         {fill13, {90, 90, 90}, {122, 150, 111}}},
        {"grey+alpha 16-bit",
         {2, 1, 4, 16, {0x5A5A, 0x0000, 0x5AFF, 0xFFFF}},
         13,
         {fill13, {90, 90, 90}}},
        {"palette with an alpha table shorter than the palette",
         {3, 1, 3, 8, {0, 1, 2}, {{10, 200, 255}, {1, 2, 3}, {50, 60, 70}}, Bytes{0, 128}},
         13,
         {fill13, {77, 106, 67}, {50, 60, 70}}},
        {"2-bit palette with an alpha table",
         {4, 1, 3, 2, {0, 1, 2, 0}, {{10, 200, 255}, {1, 2, 3}, {50, 60, 70}}, Bytes{0}},
         9,
         {{67, 57, 0}, {1, 2, 3}, {50, 60, 70}, {67, 57, 0}}},
        {"grey colour key is used as stored",
         {3, 1, 0, 8, {90, 91, 90}, {}, Bytes{0, 90}},
         13,
         greys({90, 91, 90})},
        {"16-bit grey colour key is used as stored",
         {2, 1, 0, 16, {0x5A5A, 0x1234}, {}, Bytes{0x5A, 0x5A}},
         13,
         greys({0x5A, 0x12})},
        {"RGB colour key is used as stored",
         {2, 1, 2, 8, {10, 200, 255, 0, 0, 0}, {}, Bytes{0, 10, 0, 200, 0, 255}},
         13,
         {{10, 200, 255}, {0, 0, 0}}},
    };
}

TEST(PngLoad, TransparencyIsCompositedOverTheFillColour) {
    TempDir dir;
    for (const TransparencyCase& c : transparency_cases()) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = build(c.png);
        // Guards the table itself: each case must carry transparency, in a tRNS chunk or as an
        // alpha channel (types 4 and 6).
        EXPECT_TRUE(read_png_info(bytes).has_trns || c.png.colour_type >= 4);
        EXPECT_EQ(load(dir, bytes, c.fill), image_of(static_cast<int>(c.png.width),
                                                     static_cast<int>(c.png.height), c.expected));
    }
}

TEST(PngLoad, ClearPixelsTakeEachFillColourExactlyAndTheDefaultIsBlack) {
    TempDir dir;
    // Stray colour under alpha 0 must not show.
    const fs::path path = dir / "clear.png";
    // Both pixels have alpha 0 but different colours beneath, so any trace of the stored colour
    // would make them differ from the fill.
    test::write_bytes(path, build({2, 1, 6, 8, {200, 100, 50, 0, 1, 2, 3, 0}}));
    for (int fill = 0; fill < c64::COLOURS; ++fill) {
        SCOPED_TRACE(fill);
        // The expected colour comes from the palette itself, so the check holds for each of its
        // entries without a second table.
        const auto& rgb = test::DEFAULT_PALETTE.rgb(fill);
        const Rgb expected{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                           static_cast<std::uint8_t>(rgb[2])};
        EXPECT_EQ(Converter::load_rgb(path, fill, tessel::test::DEFAULT_PALETTE),
                  image_of(2, 1, {expected, expected}));
    }
    EXPECT_EQ(Converter::load_rgb(path, 0, tessel::test::DEFAULT_PALETTE),
              image_of(2, 1, {{0, 0, 0}, {0, 0, 0}}));
}

TEST(PngLoad, RowsReadInBandsAreTheRowsOfTheWholePicture) {
    // 5 x 4 pixels of varied colours; as RGB, and as RGBA with alphas from clear to opaque.
    std::vector<std::uint16_t> rgb, rgba;
    for (std::uint16_t i = 0; i < 20; ++i) {
        // Factors without a common pattern make the pixels differ, so a band that starts at the
        // wrong row can't match by chance. The last channel falls from 255 to 84 and never goes
        // below zero.
        const std::uint16_t px[3] = {static_cast<std::uint16_t>(i * 13 % 256),
                                     static_cast<std::uint16_t>(i * 71 % 256),
                                     static_cast<std::uint16_t>(255 - i * 9)};
        rgb.insert(rgb.end(), px, px + 3);
        rgba.insert(rgba.end(), px, px + 3);
        rgba.push_back(static_cast<std::uint16_t>(i * 40 % 256));
    }
    struct Band {
        int first, rows;
    };
    for (const Bytes& bytes : {build({5, 4, 2, 8, rgb}), build({5, 4, 6, 8, rgba})}) {
        // One decoded picture serves both fills and every band, so reading it must not change it.
        const SourcePicture picture = SourcePicture::decode(
            bytes, SourcePicture::Extras::PaletteIndices, tessel::test::DEFAULT_PALETTE);
        for (int fill : {0, 6}) {
            const RgbImage whole = picture.rgb(fill, test::DEFAULT_PALETTE);
            // The whole picture, the first row alone, two rows in the middle and the last row
            // alone.
            for (const Band band : {Band{0, 4}, Band{0, 1}, Band{1, 2}, Band{3, 1}}) {
                SCOPED_TRACE(std::to_string(fill) + ": rows " + std::to_string(band.first) + "+" +
                             std::to_string(band.rows));
                // The caller provides the buffer, sized for exactly the rows asked for: 5 pixels
                // of 3 bytes each. Two rows take 30 bytes.
                Bytes rows(static_cast<std::size_t>(band.rows) * 5 * 3);
                picture.rgb_rows(fill, band.first, band.rows, rows, tessel::test::DEFAULT_PALETTE);
                // at(0, first) points to the first byte of a row, and rows follow each other
                // without gaps, so a band is one continuous range.
                EXPECT_EQ(rows,
                          Bytes(whole.at(0, band.first), whole.at(0, band.first) + rows.size()));
            }
        }
    }
}

TEST(PngDecode, RgbaAppliesTransparencyChunksAndRgbIgnoresThem) {
    // A grey colour key becomes alpha 0 in RGBA; a palette alpha table gives its alphas.
    const Bytes keyed = build({3, 1, 0, 8, {90, 91, 90}, {}, Bytes{0, 90}});
    const DecodedPng keyed_rgba = decode_png_rgba(keyed);
    EXPECT_EQ(keyed_rgba.channels, 4);
    EXPECT_EQ(keyed_rgba.pixels, (Bytes{90, 90, 90, 0, 91, 91, 91, 255, 90, 90, 90, 0}));
    // The same file without the alpha: the keyed pixels keep their stored grey 90, with nothing
    // blended in.
    EXPECT_EQ(decode_png_rgb(keyed).pixels, (Bytes{90, 90, 90, 91, 91, 91, 90, 90, 90}));

    const Bytes paletted =
        build({3, 1, 3, 8, {0, 1, 2}, {{10, 200, 255}, {1, 2, 3}, {50, 60, 70}}, Bytes{0, 128}});
    EXPECT_EQ(decode_png_rgba(paletted).pixels,
              (Bytes{10, 200, 255, 0, 1, 2, 3, 128, 50, 60, 70, 255}));
    const DecodedPng paletted_rgb = decode_png_rgb(paletted);
    EXPECT_EQ(paletted_rgb.channels, 3);
    EXPECT_EQ(paletted_rgb.width, 3);
    EXPECT_EQ(paletted_rgb.height, 1);
    EXPECT_EQ(paletted_rgb.pixels, (Bytes{10, 200, 255, 1, 2, 3, 50, 60, 70}));
}

// ---- damaged files ------------------------------------------------------------------------

struct Chunk {
    std::size_t data;  // offset of the chunk's data
    std::uint32_t length;
};

// The first chunk of the type whose header starts at or after offset at.
std::optional<Chunk> chunk_from(const Bytes& png, const std::string& type, std::size_t at) {
    // A chunk takes 12 bytes besides its data: length, type and checksum, four each. The search
    // must start on a chunk boundary, and the bound keeps the header reads inside the file.
    while (at + 12 <= png.size()) {
        const std::uint32_t length = read_be32(png, at);
        if (std::string(png.begin() + at + 4, png.begin() + at + 8) == type)
            return Chunk{at + 8, length};
        // Steps to the next header. IHDR starts at 8 and has 13 bytes of data, so the chunk after
        // it starts at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return std::nullopt;
}

Chunk find_chunk(const Bytes& png, const std::string& type) {
    if (auto chunk = chunk_from(png, type, 8)) return *chunk;  // after the signature
    ADD_FAILURE() << "no " << type << " chunk";
    return {0, 0};
}

// The next chunk of the type after the one given.
Chunk find_chunk_after(const Bytes& png, const std::string& type, const Chunk& previous) {
    // The 4 skips the previous chunk's checksum, which puts the search on the next chunk's header.
    if (auto chunk = chunk_from(png, type, previous.data + previous.length + 4)) return *chunk;
    ADD_FAILURE() << "no further " << type << " chunk";
    // The offset is the file's size, so a loop that walks the chunks up to some position ends here
    // and does not search for ever.
    return {png.size(), 0};
}

// A picture of pseudo-random pixels, the same for the same seed.
RgbImage noise(int width, int height, std::uint32_t seed) {
    // A linear congruential generator whose state lives in the lambda, one step per pixel. The
    // channels come from the upper three bytes, because the low bits of such a generator repeat
    // quickly: the lowest one merely alternates. Unsigned overflow wraps by definition, so the
    // result is the same on every platform.
    return test::make_image(width, height, [state = seed](int, int) mutable {
        state = state * 1103515245u + 12345u;
        return Rgb{static_cast<std::uint8_t>(state >> 24), static_cast<std::uint8_t>(state >> 16),
                   static_cast<std::uint8_t>(state >> 8)};
    });
}

// The picture as an 8-bit RGBA PNG picture, with an alpha channel of its own.
PngPicture with_alpha(const RgbImage& image, int alpha_step) {
    PngPicture picture{static_cast<std::uint32_t>(image.width),
                       static_cast<std::uint32_t>(image.height),
                       6,
                       8,
                       {}};
    for (std::size_t i = 0; i < image.pixels.size(); i += 3) {
        picture.samples.insert(picture.samples.end(), image.pixels.begin() + i,
                               image.pixels.begin() + i + 3);
        // i goes up in threes, so with alpha_step 7 the alphas are 0, 21, 42 and so on. An odd
        // step visits all 256 values in 256 pixels, from clear to opaque.
        picture.samples.push_back(static_cast<std::uint16_t>(i * alpha_step % 256));
    }
    return picture;
}

// A 40 x 40 picture of noise, so that its IDAT is a few kilobytes.
Bytes noisy_png() {
    return encode_png(noise(40, 40, 12345));
}

// The same PNG claiming another size in its header, with the header's checksum redone.
Bytes with_size(Bytes png, std::uint32_t width, std::uint32_t height) {
    // png is taken by value, so the caller's copy stays as it is.
    const Chunk ihdr = find_chunk(png, "IHDR");
    write_be32(png, ihdr.data, width);
    write_be32(png, ihdr.data + 4, height);
    // The checksum covers the four type bytes before the data as well, hence the start at data - 4
    // and the length + 4. Left as it was, it would get the file refused for damage and not for its
    // size.
    write_be32(png, ihdr.data + ihdr.length, crc32_of(&png[ihdr.data - 4], ihdr.length + 4));
    return png;
}

TEST(PngErrors, DamagedFilesRaiseImageError) {
    const Bytes good = noisy_png();
    // The undamaged file has to decode first, otherwise the failures below would prove nothing
    // about the damage.
    ASSERT_EQ(decode_png_rgb(good).pixels.size(), 40u * 40u * 3u);
    const Chunk ihdr = find_chunk(good, "IHDR");
    const Chunk idat = find_chunk(good, "IDAT");
    ASSERT_GT(idat.length, 1000u);

    Bytes cut_in_idat(good.begin(), good.begin() + idat.data + idat.length / 2);
    // 20 bytes are the signature, the chunk's length and type, and only the width out of the 13
    // bytes of header data.
    Bytes cut_in_ihdr(good.begin(), good.begin() + 20);
    Bytes bad_ihdr = good;
    bad_ihdr[ihdr.data + 3] ^= 0x01;  // width 40 -> 41, the checksum no longer fits
    Bytes bad_idat = good;
    // The chunk's checksum is left alone, so the changed byte no longer agrees with it.
    bad_idat[idat.data + idat.length / 2] ^= 0x10;
    Bytes bad_ihdr_crc = good;
    // The byte right after the data is the first of the checksum. The header's own values stay
    // correct here.
    bad_ihdr_crc[ihdr.data + ihdr.length] ^= 0xFF;

    const std::pair<const char*, Bytes> cases[] = {
        {"empty file", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ',', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'}},
        {"JPEG start", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}},
        {"signature only", Bytes(good.begin(), good.begin() + 8)},
        {"cut inside the header", cut_in_ihdr},
        {"cut inside the image data", cut_in_idat},
        {"header byte changed", bad_ihdr},
        {"header checksum changed", bad_ihdr_crc},
        {"image data byte changed", bad_idat},
    };
    TempDir dir;
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(decode_png_rgb(bytes), ImageError);
        EXPECT_THROW(decode_png_rgba(bytes), ImageError);
        test::write_bytes(dir / "bad.png", bytes);
        // Loading through a file must raise the same error type as decoding from memory, and with
        // a message to show.
        try {
            Converter::load_rgb(dir / "bad.png", 0, tessel::test::DEFAULT_PALETTE);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    // The header alone is intact in a file cut or damaged in its image data.
    EXPECT_EQ(read_png_header(cut_in_idat).width, 40u);
    EXPECT_EQ(read_png_info(cut_in_idat).width, 40u);
    EXPECT_EQ(read_png_header(bad_idat).height, 40u);
    // A wrong header checksum counts as damage even when the fields themselves can be read.
    for (const Bytes& bytes : {Bytes{}, cut_in_ihdr, bad_ihdr, bad_ihdr_crc})
        EXPECT_THROW(read_png_info(bytes), ImageError);
    for (const Bytes& bytes : {Bytes{}, cut_in_ihdr})
        EXPECT_THROW(read_png_header(bytes), ImageError);
}

// The header check is what the front ends use to tell a readable PNG from anything else, so
// a header whose checksum does not match must not pass it.
// Tall, so that its palette colours are worked out in several bands while it is decoded.
RgbImage tall_noise() {
    // 64 x 4200 pixels make 8 x 525 whole blocks.
    return noise(64, 4200, 777);
}

// Every thread count: one thread works the colours out after the decode, more alongside.
class ThreadCounts : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { parallel::set_thread_count(GetParam()); }
    void TearDown() override { parallel::set_thread_count(0); }
};

// Compares the indices kept from decoding with palette.nearest on the finished pixels, so working
// in bands, alongside the decode or after it, must not change a single one.
TEST_P(ThreadCounts, PaletteColoursFoundWhileDecodingAreEveryPixelsNearest) {
    const std::pair<const char*, Bytes> cases[] = {
        {"tall RGB", encode_png(tall_noise())},
        {"tall RGBA", build(with_alpha(tall_noise(), 7))},
        {"tall RGBA interlaced", build(with_alpha(tall_noise(), 7), true)},
        {"small", noisy_png()},
    };
    // Colour 0 of the last palette is no black: transparent pixels go over it.
    const Palette palettes[] = {Palette(), *named_palette("colodore"),
                                Palette({{{40, 20, 200}, {255, 255, 255}, {200, 40, 20}}}, "blue")};
    for (const auto& [what, bytes] : cases) {
        for (const Palette& palette : palettes) {
            SCOPED_TRACE(std::string(what) + " " + palette.name());
            const SourcePicture picture =
                SourcePicture::decode(bytes, SourcePicture::Extras::PaletteIndices, palette);
            // Fill 0 means the palette's own colour 0, which for the "blue" palette is (40, 20,
            // 200). The stored indices must rest on that same background.
            const RgbImage over_black = picture.rgb(0, palette);
            const auto indices = picture.palette_indices(palette);
            // One index per pixel, checked with ASSERT because the loop below uses the size to
            // index both lists.
            ASSERT_EQ(indices.size(), over_black.pixels.size() / 3);
            for (std::size_t i = 0; i < indices.size(); ++i) {
                const std::uint8_t* px = &over_black.pixels[i * 3];
                // Stops at the first mismatch. A tall picture has 268800 pixels, and a report for
                // each would bury the cause.
                ASSERT_EQ(indices[i], palette.nearest({float(px[0]), float(px[1]), float(px[2])}))
                    << "pixel " << i;
            }
            // They serve no other palette.
            for (const Palette& other : palettes)
                EXPECT_EQ(picture.palette_indices(other).empty(), &other != &palette);
            // Without the extra no indices are kept, not even for the palette given to the
            // decoder.
            EXPECT_TRUE(SourcePicture::decode(bytes, SourcePicture::Extras::None, palette)
                            .palette_indices(palette)
                            .empty());
        }
    }
}

// The census found while decoding counts the nearest colours of every pixel and the colours
// of every whole block, whether the nearest colours are kept or let go band by band.
TEST_P(ThreadCounts, PaletteCensusFoundWhileDecodingCountsTheNearestColours) {
    const std::pair<const char*, Bytes> cases[] = {
        {"tall RGB", encode_png(tall_noise())},
        {"tall RGBA", build(with_alpha(tall_noise(), 7))},
        {"tall RGBA interlaced", build(with_alpha(tall_noise(), 7), true)},
        {"small", noisy_png()},
    };
    const Palette palettes[] = {Palette(), *named_palette("colodore")};
    for (const auto& [what, bytes] : cases) {
        for (const Palette& palette : palettes) {
            SCOPED_TRACE(std::string(what) + " " + palette.name());
            const SourcePicture kept =
                SourcePicture::decode(bytes, SourcePicture::Extras::PaletteIndices, palette);
            const auto indices = kept.palette_indices(palette);
            // Division rounds down, so only whole 8 x 8 blocks are counted: 5 x 5 for the small
            // picture.
            const int width = kept.width(), blocks_x = width / 8, blocks_y = kept.height() / 8;
            // Counted from the kept indices in the simplest way, one pixel at a time, as a
            // reference for the census made during decoding.
            PaletteCensus expected;
            expected.block_sets.assign(static_cast<std::size_t>(blocks_x) * blocks_y, 0);
            for (std::size_t i = 0; i < indices.size(); ++i) {
                ++expected.pixels[indices[i]];
                const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
                // A pixel outside the whole blocks counts in pixels but belongs to no block set.
                // Each set has one bit per colour: a block with colours 3 and 5 has bits 3 and 5
                // set, which is 40.
                if (x < blocks_x * 8 && y < blocks_y * 8)
                    expected.block_sets[(y / 8) * blocks_x + x / 8] |=
                        static_cast<std::uint16_t>(1u << indices[i]);
            }
            for (const auto extras :
                 {SourcePicture::Extras::PaletteIndices, SourcePicture::Extras::PaletteCensus}) {
                const SourcePicture picture = SourcePicture::decode(bytes, extras, palette);
                const PaletteCensus* census = picture.palette_census(palette);
                // ASSERT, because the pointer is used on the next lines.
                ASSERT_NE(census, nullptr);
                EXPECT_EQ(census->pixels, expected.pixels);
                EXPECT_EQ(census->block_sets, expected.block_sets);
                // Asking for the census alone must give the same counts without keeping the
                // indices.
                EXPECT_EQ(picture.palette_indices(palette).empty(),
                          extras == SourcePicture::Extras::PaletteCensus);
            }
        }
    }
}

TEST_P(ThreadCounts, DamagedDataFailsAsItDoesWithoutPaletteColours) {
    const Bytes good = encode_png(tall_noise());
    // An image data chunk three quarters through the file, after a few bands.
    Chunk idat = find_chunk(good, "IDAT");
    // Moves on to the first image data chunk whose data starts in the last quarter of the file.
    // This needs an encoder that splits the image data into several chunks.
    while (idat.data < good.size() * 3 / 4)
        idat = find_chunk_after(good, "IDAT", idat);
    // The middle of that chunk's data, where the file is cut or a byte is changed, long after the
    // first rows have been decoded.
    const std::size_t late = idat.data + idat.length / 2;
    Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(late));
    Bytes changed = good;
    changed[late] ^= 0x10;
    Bytes changed_checksum_redone = changed;
    // Makes the damaged chunk pass its own checksum, so the fault has to be found in the
    // compressed stream or its pixels.
    write_be32(changed_checksum_redone, idat.data + idat.length,
               crc32_of(&changed[idat.data - 4], idat.length + 4));
    // 12 bytes are the whole IEND chunk, which has no data.
    Bytes no_end(good.begin(), good.end() - 12);
    struct Case {
        const char* what;
        Bytes bytes;
        bool readable;
    };
    const Case cases[] = {
        {"cut late in the image data", cut, false},
        {"image data byte changed late", changed, false},
        {"image data changed, checksum redone", changed_checksum_redone, false},
        {"no end chunk", no_end, true},  // all the pixels are there
    };
    for (const auto& [what, bytes, readable] : cases) {
        SCOPED_TRACE(what);
        // An empty string stands for "no error", so a single comparison covers both the readable
        // and the damaged files.
        std::string plain_error, error;
        try {
            SourcePicture::decode(bytes, SourcePicture::Extras::None,
                                  tessel::test::DEFAULT_PALETTE);
        } catch (const ImageError& e) {
            plain_error = e.what();
        }
        try {
            SourcePicture::decode(bytes, SourcePicture::Extras::PaletteIndices,
                                  tessel::test::DEFAULT_PALETTE);
        } catch (const ImageError& e) {
            error = e.what();
        }
        EXPECT_EQ(plain_error.empty(), readable);
        // The message must not depend on whether palette colours were being worked out when the
        // damage was met.
        EXPECT_EQ(error, plain_error);
    }
}

TEST(PngLoad, ConversionsUseTheDecodedPaletteColoursOnlyWhereTheyAreTheBlocksOwn) {
    // A size that needs padding, opaque and transparent, on a black background and another.
    const RgbImage picture = noise(37, 21, 99);
    // 37 x 21 pixels end inside a block on both sides: covering them takes 5 x 3 blocks, 40 x 24
    // pixels.
    for (const Bytes& bytes : {encode_png(picture), build(with_alpha(picture, 11))}) {
        for (ScreenMode mode : {ScreenMode::HI, ScreenMode::ECM}) {
            for (int background : {0, 6}) {
                SCOPED_TRACE(std::string(screen_mode_name(mode)) + " on " +
                             std::to_string(background));
                ConversionSettings settings;
                settings.mode = mode;
                settings.bg = background;
                // The first ECM background follows the one under test, so both modes run on the
                // same background colour.
                settings.ecm_bgs = EcmBackgrounds{background, 2, 5, 14};
                settings.max_chars = 4;  // substitutes too
                // The two conversions differ only in the extras asked of the decoder. Equal
                // results mean the stored colours save work without changing the outcome, also on
                // background 6, where pixels blended over colour 0 could not simply be reused.
                const ConversionResult with_colours = Converter::build(
                    SourcePicture::decode(bytes, SourcePicture::Extras::PaletteIndices,
                                          tessel::test::DEFAULT_PALETTE),
                    settings);
                const ConversionResult worked_out =
                    Converter::build(SourcePicture::decode(bytes, SourcePicture::Extras::None,
                                                           tessel::test::DEFAULT_PALETTE),
                                     settings);
                EXPECT_EQ(with_colours.charset, worked_out.charset);
                EXPECT_EQ(with_colours.char_map, worked_out.char_map);
                EXPECT_EQ(with_colours.block_ci, worked_out.block_ci);
            }
        }
    }
}

// Runs each ThreadCounts test once per value. Tests written with TEST_P do not run without it.
INSTANTIATE_TEST_SUITE_P(PngLoad, ThreadCounts, ::testing::Values(1, 2, 4));

// One copy has changed data under the old checksum, the other a changed checksum over good data.
// Both must be refused, though the fields could be read in each.
TEST(PngErrors, HeaderWithAWrongChecksumIsNotReadable) {
    const Bytes good = noisy_png();
    const Chunk ihdr = find_chunk(good, "IHDR");
    Bytes bad_ihdr = good;
    bad_ihdr[ihdr.data + 3] ^= 0x01;  // width 40 -> 41
    Bytes bad_ihdr_crc = good;
    bad_ihdr_crc[ihdr.data + ihdr.length] ^= 0xFF;
    EXPECT_THROW(read_png_header(bad_ihdr), ImageError);
    EXPECT_THROW(read_png_header(bad_ihdr_crc), ImageError);
}

TEST(PngErrors, MissingFileRaisesFileErrorNamingIt) {
    TempDir dir;
    const fs::path missing = dir / "no-such-picture.png";
    try {
        Converter::load_rgb(missing, 0, tessel::test::DEFAULT_PALETTE);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        // Only the file's name is looked for, so the wording and the folder in the message may
        // vary.
        EXPECT_NE(std::string(e.what()).find("no-such-picture.png"), std::string::npos) << e.what();
    }
}

TEST(PngErrors, OversizedPictureIsRefusedFromItsHeaderBeforeDecoding) {
    const Bytes small = noisy_png();
    TempDir dir;
    // Covers both sizes and all the calls below. A steady clock is not moved by changes to the
    // system time.
    const auto start = std::chrono::steady_clock::now();

    // 20000 x 20000, and one so large that allocating for it would fail outright.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{20000, 20000}, {65535, 65535}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // The image data is still that of a 40 x 40 picture, but with_size redoes the checksum, so
        // the header is valid and the size is what must be refused.
        const Bytes big = with_size(small, w, h);
        // Reading the header alone is no decoding: it reports the size.
        EXPECT_EQ(read_png_header(big).width, w);
        EXPECT_EQ(read_png_info(big).height, h);

        // Runs any call and expects an ImageError that speaks of the size. An ImageError for
        // another reason, such as short image data, fails the check.
        const auto expect_too_large = [](const char* what, const auto& call) {
            try {
                call();
                ADD_FAILURE() << what << ": no error";
            } catch (const ImageError& e) {
                EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos)
                    << what << ": " << e.what();
            }
        };
        expect_too_large("decode_png_rgb", [&] { decode_png_rgb(big); });
        expect_too_large("decode_png_rgba", [&] { decode_png_rgba(big); });
        test::write_bytes(dir / "big.png", big);
        expect_too_large("load_rgb", [&] {
            Converter::load_rgb(dir / "big.png", 0, tessel::test::DEFAULT_PALETTE);
        });
    }
    // Decoding 20000 x 20000 pixels as RGB would mean 1.2 thousand million bytes, so a refusal
    // that comes only after that work should exceed the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(PngErrors, SizeLimitAllowsExactlyPngMaxPixels) {
    static_assert(PNG_MAX_PIXELS == 10000u * 10000u);
    const Bytes small = noisy_png();
    // One row or one column over: 100,010,000 pixels against 100,000,000. Both ways round are
    // tried, since the limit is on the product and not on one side.
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{10000, 10001}, {10001, 10000}}) {
        try {
            decode_png_rgb(with_size(small, w, h));
            ADD_FAILURE() << w << "x" << h << ": no error";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
    }
    // At the limit decoding goes ahead, and fails only on the image data, which is far too
    // short for the size the header claims.
    try {
        // An error is expected here too, but it must not be the one about the size.
        decode_png_rgb(with_size(small, 10000, 10000));
        ADD_FAILURE() << "no error";
    } catch (const ImageError& e) {
        EXPECT_EQ(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

// ---- signature and writer -----------------------------------------------------------------

TEST(PngSignature, OnlyTheFullEightByteSignatureCounts) {
    const Bytes signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes longer = signature;
    longer.push_back(0);
    Bytes altered = signature;
    // Only one byte differs, and the letters PNG are intact, so a check of those letters alone
    // would let it pass.
    altered[6] = 0x1B;
    EXPECT_TRUE(has_png_signature(signature));
    EXPECT_TRUE(has_png_signature(longer));
    EXPECT_FALSE(has_png_signature(Bytes{}));
    EXPECT_FALSE(has_png_signature(Bytes(signature.begin(), signature.end() - 1)));
    EXPECT_FALSE(has_png_signature(altered));
    // Eight bytes long but without the leading 0x89, so neither the length nor the later bytes are
    // enough.
    EXPECT_FALSE(has_png_signature(Bytes{'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0}));
}

TEST(PngWrite, EncodedPicturesDecodeToTheSamePixels) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 5}, {64, 3}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const RgbImage image = test::make_image(w, h, [](int x, int y) {
            // Values past 255 wrap in the cast: red does so from x = 7, where 7 x 37 = 259 gives
            // 3. The expected pixels are the wrapped ones, so nothing is lost in comparing.
            return Rgb{static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(y * 51),
                       static_cast<std::uint8_t>(255 - x * 3)};
        });
        const Bytes bytes = encode_png(image);
        EXPECT_TRUE(has_png_signature(bytes));
        const PngInfo info = read_png_info(bytes);
        EXPECT_EQ(info.width, static_cast<std::uint32_t>(w));
        EXPECT_EQ(info.height, static_cast<std::uint32_t>(h));
        EXPECT_EQ(info.bit_depth, 8);
        // The writer is expected to produce plain 8-bit RGB without interlacing or transparency,
        // whatever the picture's size.
        EXPECT_EQ(info.colour_type, PngColourType::Rgb);
        EXPECT_FALSE(info.interlaced);
        EXPECT_FALSE(info.has_trns);
        const DecodedPng decoded = decode_png_rgb(bytes);
        EXPECT_EQ(decoded.width, w);
        EXPECT_EQ(decoded.height, h);
        EXPECT_EQ(decoded.pixels, image.pixels);

        TempDir dir;
        save_png(image, dir / "saved.png");
        // The fill colour 5 must leave no trace, since a saved picture has no transparent pixels.
        EXPECT_EQ(Converter::load_rgb(dir / "saved.png", 5, tessel::test::DEFAULT_PALETTE), image);
    }
}

}  // namespace
}  // namespace tessel
