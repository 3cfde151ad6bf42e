// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "tessel/image.h"
#include "tessel/palette.h"
#include "tessel/palette_census.h"

namespace tessel {

// A PNG decoded once. A transparent picture keeps its alpha channel, so it can be put over
// any background colour as often as needed (the guessers use black, a conversion its
// background) without decoding the file again.
//
// Decoding also finds every pixel's nearest colour of a palette, which the colour guessers
// and HI and ECM conversions read: on a second thread, a band of rows at a time while the
// decoder works on later rows, so that it costs next to no time beyond the decode; and
// counts them in the same bands. They serve only the palette they were found for; those who
// use another work theirs out.
class SourcePicture {
  public:
    // What decoding finds beyond the pixels: the nearest colours of the palette and their
    // census; their census only (each band's nearest colours let go once counted); or
    // nothing.
    enum class Extras : std::uint8_t { PaletteIndices, PaletteCensus, None };

    // Reads and decodes the file, with the extras asked for; throws FileError or ImageError
    // (naming the path).
    static SourcePicture load(const std::filesystem::path& path, Extras extras,
                              const Palette& palette);
    // Throws ImageError.
    static SourcePicture decode(std::span<const std::uint8_t> png_bytes, Extras extras,
                                const Palette& palette);
    // A picture of pixels already decoded (as pixels() gives them), without palette
    // indices. Throws ImageError when their number does not match the size.
    static SourcePicture from_pixels(int width, int height, bool transparent,
                                     std::vector<std::uint8_t> pixels);

    int width() const { return _width; }
    int height() const { return _height; }
    // An alpha channel, or a palette with an alpha table. Grey and RGB pictures with a
    // colour key are not transparent: their pixels are used as stored.
    bool transparent() const { return _transparent; }
    // The pixels as decoded, row by row: RGB, or RGBA (not premultiplied) when transparent.
    std::span<const std::uint8_t> pixels() const { return _pixels; }

    // 8-bit RGB, transparency composited over colour alpha_fill of the palette (source
    // over). Throws ConversionError for a colour outside the palette.
    RgbImage rgb(int alpha_fill, const Palette& palette) const&;
    // The same from a picture no longer needed: the pixels of a picture that is not
    // transparent are taken over, not copied.
    RgbImage rgb(int alpha_fill, const Palette& palette) &&;
    // Rows [first_row, first_row + rows) as rgb() gives them, into out (rows * width * 3
    // bytes), so that a large picture can be read a few rows at a time. The rows must lie
    // inside the picture. Throws ConversionError for a colour outside the palette.
    void rgb_rows(int alpha_fill, int first_row, int rows, std::span<std::uint8_t> out,
                  const Palette& palette) const;

    // Every pixel's nearest colour of the palette, the lowest index winning ties, with
    // transparent pixels over its colour 0 (black); row by row. Empty when decoded without
    // Extras::PaletteIndices or for other colours than the palette's.
    std::span<const std::uint8_t> palette_indices(const Palette& palette) const {
        if (palette.colours() != _indices_colours) return {};
        return _palette_indices;
    }

    // The palette indices counted, as they were found; none when they were not.
    const PaletteCensus* palette_census(const Palette& palette) const {
        if (!_census || palette.colours() != _indices_colours) return nullptr;
        return &*_census;
    }

    // Lets the palette indices and their census go, for a picture kept a long time.
    void drop_palette_indices() noexcept {
        _palette_indices = std::vector<std::uint8_t>();  // its memory too, not just its size
        _census.reset();
        _indices_colours = {};
    }

  private:
    int _width = 0;
    int _height = 0;
    bool _transparent = false;
    std::vector<std::uint8_t> _pixels;  // RGB, or RGBA when transparent
    std::vector<std::uint8_t> _palette_indices;
    std::optional<PaletteCensus> _census;  // of the palette indices
    Palette::Colours _indices_colours{};   // the colours the indices are for
};

}  // namespace tessel
