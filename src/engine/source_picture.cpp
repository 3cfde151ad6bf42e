// SPDX-License-Identifier: MIT

#include "tessel/source_picture.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "band_follower.h"
#include "large_buffers.h"
#include "nearest_colour.h"
#include "palette_census.h"
#include "png.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

// RGBA pixels over an opaque colour, each channel rounded to the nearest 8-bit value.
void composite(const std::uint8_t* rgba, std::size_t n, const Rgb8& backdrop, std::uint8_t* rgb) {
    const unsigned back[3] = {backdrop[0], backdrop[1], backdrop[2]};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* src = &rgba[i * 4];
        const unsigned alpha = src[3];
        for (int ch = 0; ch < 3; ++ch)
            rgb[i * 3 + ch] =
                static_cast<std::uint8_t>((src[ch] * alpha + back[ch] * (255 - alpha) + 127) / 255);
    }
}

// Rows are mapped to palette colours in bands of whole block rows, of at most about this
// many pixels, each worth waking a thread for, and at least BANDS_AT_LEAST of them, so that
// a small picture's mapping follows its decoder too (a picture of one block row is mapped
// after its decode, on the calling thread).
constexpr int PIXELS_PER_BAND = 65536;
constexpr int BANDS_AT_LEAST = 8;

int band_rows_for(int width, int height) {
    const auto whole_block_rows = [](int rows) {
        return std::max(BLOCK_SIZE, rows / BLOCK_SIZE * BLOCK_SIZE);
    };
    const int at_most = whole_block_rows(PIXELS_PER_BAND / std::max(width, 1));
    return std::min(whole_block_rows((height + BANDS_AT_LEAST - 1) / BANDS_AT_LEAST), at_most);
}

// Maps decoded rows to their nearest palette colours, over colour 0 (black) where
// transparent, and counts them, a band at a time as the decoder completes it (see
// BandFollower). A band holds whole block rows, so that bands counted at the same time never
// share a block. Without keep_indices each band's colours go once counted: a large
// picture's map of them is never made.
class PaletteMapper {
  public:
    PaletteMapper(const PngInfo& info, bool transparent, const Palette& palette, bool keep_indices)
        : _nearest(NearestColour::of(palette.colours())),
          _black(palette.rgb8(0)),
          _width(static_cast<int>(info.width)),
          _height(static_cast<int>(info.height)),
          _channels(transparent ? 4 : 3),
          _band_rows(band_rows_for(_width, _height)),
          _indices(keep_indices ? large_buffer<std::uint8_t>(static_cast<std::size_t>(info.width) *
                                                             info.height)
                                : std::vector<std::uint8_t>()),
          _census(empty_census(_width, _height)),
          _band_pixels((_height + _band_rows - 1) / _band_rows),
          // An interlaced picture is complete only at the end: nothing to follow.
          _bands(
              band_ends(_height, _band_rows),
              [this](int band, const std::uint8_t* pixels) { _map_and_count(band, pixels); },
              !info.interlaced) {}

    // On the decoding thread: rows [0, rows) of pixels are complete.
    void rows_done(const std::uint8_t* pixels, int rows) { _bands.rows_done(pixels, rows); }

    // Once every row is decoded: the palette colour of every pixel (none without
    // keep_indices), and their census.
    std::pair<std::vector<std::uint8_t>, PaletteCensus> finish(const std::uint8_t* pixels) {
        _bands.finish(pixels);
        for (const auto& counts : _band_pixels)
            for (int colour = 0; colour < c64::COLOURS; ++colour)
                _census.pixels[colour] += counts[colour];
        return {std::move(_indices), std::move(_census)};
    }

  private:
    // Each band's last row, counted from 1.
    static std::vector<int> band_ends(int height, int band_rows) {
        std::vector<int> ends;
        for (int end = band_rows; end - band_rows < height; end += band_rows)
            ends.push_back(std::min(end, height));
        return ends;
    }

    void _map_and_count(int band, const std::uint8_t* pixels) {
        const int first_row = band * _band_rows;
        const int end_row = std::min(_height, first_row + _band_rows);
        const std::size_t n = static_cast<std::size_t>(end_row - first_row) * _width;
        std::vector<std::uint8_t> band_indices(_indices.empty() ? n : 0);
        const std::span<std::uint8_t> out =
            _indices.empty()
                ? std::span(band_indices)
                : std::span(_indices).subspan(static_cast<std::size_t>(first_row) * _width, n);
        _map(pixels, first_row, out);
        count_palette_rows(out, _width, first_row, end_row, _census.block_sets, _band_pixels[band]);
    }

    // Rows from first_row on, as many as out has room for, to their nearest colours in out.
    void _map(const std::uint8_t* pixels, int first_row, std::span<std::uint8_t> out) {
        const std::size_t first = static_cast<std::size_t>(first_row) * _width;
        const std::size_t n = out.size();
        if (_channels == 3) {
            _nearest->of_pixels({pixels + first * 3, n * 3}, out);
            return;
        }
        std::vector<std::uint8_t> rgb(n * 3);
        composite(pixels + first * 4, n, _black, rgb.data());
        _nearest->of_pixels(rgb, out);
    }

    const std::shared_ptr<const NearestColour> _nearest;
    const Rgb8 _black;
    const int _width;
    const int _height;
    const int _channels;
    const int _band_rows;
    std::vector<std::uint8_t> _indices;
    PaletteCensus _census;  // its pixels summed from the bands' at the end
    std::vector<std::array<std::uint64_t, c64::COLOURS>> _band_pixels;
    BandFollower _bands;  // last: its helper is done before the rest goes
};

}  // namespace

SourcePicture SourcePicture::load(const std::filesystem::path& path, Extras extras,
                                  const Palette& palette) {
    const std::vector<std::uint8_t> bytes = read_file(path);
    try {
        return decode(bytes, extras, palette);
    } catch (const ImageError& e) {
        throw ImageError("Cannot read " + path.string() + ": " + e.what());
    }
}

SourcePicture SourcePicture::decode(std::span<const std::uint8_t> png_bytes, Extras extras,
                                    const Palette& palette) {
    const PngInfo info = read_png_info(png_bytes);
    SourcePicture picture;
    picture._width = static_cast<int>(info.width);
    picture._height = static_cast<int>(info.height);
    picture._transparent = counts_as_transparent(info);
    if (extras == Extras::None) {
        decode_png_rows(png_bytes, picture._transparent, picture._pixels, {});
        return picture;
    }
    // The pixels outlive the mapper, whose helper reads them.
    PaletteMapper mapper(info, picture._transparent, palette, extras == Extras::PaletteIndices);
    decode_png_rows(
        png_bytes, picture._transparent, picture._pixels,
        [&mapper](const std::uint8_t* pixels, int rows) { mapper.rows_done(pixels, rows); });
    std::tie(picture._palette_indices, picture._census) = mapper.finish(picture._pixels.data());
    picture._indices_colours = palette.colours();
    return picture;
}

SourcePicture SourcePicture::from_pixels(int width, int height, bool transparent,
                                         std::vector<std::uint8_t> pixels) {
    const std::size_t channels = transparent ? 4 : 3;
    if (width < 0 || height < 0 ||
        pixels.size() !=
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels)
        throw ImageError("the pixels do not make a " + std::to_string(width) + "×" +
                         std::to_string(height) + " picture");
    SourcePicture picture;
    picture._width = width;
    picture._height = height;
    picture._transparent = transparent;
    picture._pixels = std::move(pixels);
    return picture;
}

RgbImage SourcePicture::rgb(int alpha_fill, const Palette& palette) && {
    if (_transparent) return rgb(alpha_fill, palette);
    Palette::check_index("The fill colour", alpha_fill);
    RgbImage out;
    out.width = _width;
    out.height = _height;
    out.pixels = std::move(_pixels);
    return out;
}

RgbImage SourcePicture::rgb(int alpha_fill, const Palette& palette) const& {
    Palette::check_index("The fill colour", alpha_fill);
    RgbImage out;
    out.width = _width;
    out.height = _height;
    if (!_transparent) {
        out.pixels = _pixels;
        return out;
    }
    out.pixels.resize(static_cast<std::size_t>(_width) * _height * 3);
    rgb_rows(alpha_fill, 0, _height, out.pixels, palette);
    return out;
}

void SourcePicture::rgb_rows(int alpha_fill, int first_row, int rows, std::span<std::uint8_t> out,
                             const Palette& palette) const {
    Palette::check_index("The fill colour", alpha_fill);
    const std::size_t first = static_cast<std::size_t>(first_row) * _width;
    const std::size_t n = std::min(static_cast<std::size_t>(rows) * _width, out.size() / 3);
    if (!_transparent) {
        std::copy_n(_pixels.begin() + static_cast<std::ptrdiff_t>(first * 3), n * 3, out.begin());
        return;
    }
    composite(&_pixels[first * 4], n, palette.rgb8(alpha_fill), out.data());
}

}  // namespace tessel
