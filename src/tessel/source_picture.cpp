/*
 * Loads a PNG and hands it out as RGB, with transparent pixels laid over a palette colour. decode
 * sets _transparent together with the pixel layout, four bytes per pixel when it is true and three
 * otherwise, and the later methods rely on that pairing. An opaque picture is copied, or moved out
 * when the object is a temporary. A transparent one goes through rgb_rows, which can also deliver
 * a band of rows by itself.
 */
#include "tessel/source_picture.h"

#include <algorithm>

#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"
#include "tessel/png.h"

namespace tessel {

namespace {

// The format decides, not the pixels: an RGBA file whose pixels are all opaque counts as well.
bool counts_as_transparent(const PngInfo& info) {
    return info.colour_type == PngColourType::GreyAlpha ||
           info.colour_type == PngColourType::Rgba ||
           (info.colour_type == PngColourType::Indexed && info.has_trns);
}

}  // namespace

SourcePicture SourcePicture::load(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    try {
        return decode(bytes);
    } catch (const ImageError& e) {
        // The path is added here because decode sees only bytes. read_file stands outside the try,
        // so its errors pass on unchanged.
        throw ImageError("Cannot read " + path.string() + ": " + e.what());
    }
}

SourcePicture SourcePicture::decode(std::span<const std::uint8_t> png_bytes) {
    const PngInfo info = read_png_info(png_bytes);
    const bool transparent = counts_as_transparent(info);
    DecodedPng decoded = transparent ? decode_png_rgba(png_bytes) : decode_png_rgb(png_bytes);
    SourcePicture picture;
    picture._width = decoded.width;
    picture._height = decoded.height;
    picture._transparent = transparent;
    picture._pixels = std::move(decoded.pixels);
    return picture;
}

RgbImage SourcePicture::rgb(int alpha_fill) && {
    // Inside this overload the object is an lvalue, so the call goes to the const& overload and
    // does not recurse.
    if (_transparent) return rgb(alpha_fill);
    // Checked although an opaque picture doesn't use the fill, so that a bad index fails in the
    // same way for both kinds.
    Palette::check_index("The fill colour", alpha_fill);
    RgbImage out;
    out.width = _width;
    out.height = _height;
    out.pixels = std::move(_pixels);
    return out;
}

RgbImage SourcePicture::rgb(int alpha_fill) const& {
    Palette::check_index("The fill colour", alpha_fill);
    RgbImage out;
    out.width = _width;
    out.height = _height;
    if (!_transparent) {
        out.pixels = _pixels;
        return out;
    }
    // The cast comes first so that the product is worked out in size_t and not in int.
    out.pixels.resize(static_cast<std::size_t>(_width) * _height * 3);
    rgb_rows(alpha_fill, 0, _height, out.pixels);
    return out;
}

void SourcePicture::rgb_rows(int alpha_fill, int first_row, int rows,
                             std::span<std::uint8_t> out) const {
    Palette::check_index("The fill colour", alpha_fill);
    const std::size_t first = static_cast<std::size_t>(first_row) * _width;
    // Bounded by out's size, not by the picture's height: the caller must keep first_row + rows
    // within the picture.
    const std::size_t n = std::min(static_cast<std::size_t>(rows) * _width, out.size() / 3);
    if (!_transparent) {
        std::copy_n(_pixels.begin() + static_cast<std::ptrdiff_t>(first * 3), n * 3, out.begin());
        return;
    }
    // Source over an opaque backdrop, rounded to the nearest 8-bit value.
    const auto& backdrop = Palette::RGB[alpha_fill];
    const unsigned back[3] = {static_cast<unsigned>(backdrop[0]),
                              static_cast<unsigned>(backdrop[1]),
                              static_cast<unsigned>(backdrop[2])};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* src = &_pixels[(first + i) * 4];
        const unsigned alpha = src[3];
        // Adding 127 rounds instead of cutting off: 201 at alpha 128 over 0 is 25728 / 255, about
        // 100.9, and gives 101. Alpha 0 gives the backdrop and 255 the source exactly.
        for (int ch = 0; ch < 3; ++ch)
            out[i * 3 + ch] =
                static_cast<std::uint8_t>((src[ch] * alpha + back[ch] * (255 - alpha) + 127) / 255);
    }
}

}  // namespace tessel
