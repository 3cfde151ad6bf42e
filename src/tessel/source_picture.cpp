#include "tessel/source_picture.h"

#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"
#include "tessel/png.h"

namespace tessel {

namespace {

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
    if (_transparent) return rgb(alpha_fill);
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
    // Source over an opaque backdrop, rounded to the nearest 8-bit value.
    const std::size_t n = static_cast<std::size_t>(_width) * _height;
    out.pixels.resize(n * 3);
    const auto& backdrop = Palette::RGB[alpha_fill];
    const unsigned back[3] = {static_cast<unsigned>(backdrop[0]),
                              static_cast<unsigned>(backdrop[1]),
                              static_cast<unsigned>(backdrop[2])};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* src = &_pixels[i * 4];
        const unsigned alpha = src[3];
        for (int ch = 0; ch < 3; ++ch)
            out.pixels[i * 3 + ch] =
                static_cast<std::uint8_t>((src[ch] * alpha + back[ch] * (255 - alpha) + 127) / 255);
    }
    return out;
}

}  // namespace tessel
