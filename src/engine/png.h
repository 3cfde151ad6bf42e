// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "tessel/image.h"

namespace tessel {

// The engine's pixel limit (see image.h), as the decoder applies it.
inline constexpr std::uint64_t PNG_MAX_PIXELS = MAX_PICTURE_PIXELS;

enum class PngColourType : std::uint8_t {
    Grey = 0,
    Rgb = 2,
    Indexed = 3,
    GreyAlpha = 4,
    Rgba = 6,
};

// What a PNG's header says, read without decoding the pixels.
struct PngInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 0;
    PngColourType colour_type = PngColourType::Rgb;
    bool interlaced = false;
    bool has_trns = false;  // a transparency chunk: a colour key, or a palette alpha table
};

// Decoding refuses a picture of more than PNG_MAX_PIXELS from its header.
// A decoded picture: 3 bytes per pixel (RGB) or 4 (RGBA), rows top to bottom.
struct DecodedPng {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> pixels;
};

bool has_png_signature(std::span<const std::uint8_t> bytes);
// Whether a picture is decoded with its alpha: it has an alpha channel, or a palette with an
// alpha table. A grey or RGB picture's colour key does not count: its pixels are used as
// stored.
bool counts_as_transparent(const PngInfo& info);

// All of these throw ImageError with a message that says what is wrong with the data.
// The signature and header chunk only: enough to tell a readable PNG from anything else.
PngInfo read_png_header(std::span<const std::uint8_t> bytes);
// The header and the chunks before the pixel data (to find a transparency chunk).
PngInfo read_png_info(std::span<const std::uint8_t> bytes);
// Any colour type and bit depth to 8-bit RGB; a transparency chunk is ignored.
DecodedPng decode_png_rgb(std::span<const std::uint8_t> bytes);
// Any colour type and bit depth to 8-bit RGBA, with a transparency chunk applied.
DecodedPng decode_png_rgba(std::span<const std::uint8_t> bytes);

// Told, while a picture is decoded, that its rows [0, rows) are complete in pixels (which
// the decoder owns; it does not move until the decode ends).
using PngRowsDone = std::function<void(const std::uint8_t* pixels, int rows)>;
// decode_png_rgba (with_alpha) or decode_png_rgb into pixels, saying as rows are complete:
// after every row, or once at the end for an interlaced picture. pixels must outlive
// whatever rows_done hands them to.
void decode_png_rows(std::span<const std::uint8_t> bytes, bool with_alpha,
                     std::vector<std::uint8_t>& pixels, const PngRowsDone& rows_done);

std::vector<std::uint8_t> encode_png(const RgbImage& image);
// Writes the picture whole or not at all (throws FileError).
void save_png(const RgbImage& image, const std::filesystem::path& path);

}  // namespace tessel
