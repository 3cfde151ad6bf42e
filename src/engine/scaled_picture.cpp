// SPDX-License-Identifier: MIT

// Bringing a picture to a conversion's target size: where it goes (the layout) and its
// pixels, resampled by stb_image_resize or, for Nearest, taken whole from the source. The
// resampling follows the decoder when it can, a band of rows at a time.

#include "tessel/scaled_picture.h"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "band_follower.h"
#include "png.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// In MC a cell, the unit the picture is scaled in, is two C64 pixels wide.
constexpr int MC_CELL_WIDTH = 2;

// Where the picture goes, in cells.
struct Layout {
    int grid_w = 0, grid_h = 0;    // the target
    int cells_w = 0, cells_h = 0;  // the content
    int left = 0, top = 0;         // the content's place in the target
    // The part of the source the content shows, in source pixels.
    double x0 = 0, y0 = 0, region_w = 0, region_h = 0;
};

Layout layout_of(int source_w, int source_h, const Scaling& scaling, int cell_width) {
    Layout l;
    l.grid_w = l.cells_w = scaling.width / cell_width;
    l.grid_h = l.cells_h = scaling.height;
    l.region_w = source_w;
    l.region_h = source_h;
    // The target's width as shown, in units of a pixel's height.
    const double aspect = pixel_shape_info(scaling.shape).aspect * cell_width;
    const double shown_w = l.grid_w * aspect;
    // Whether the target, as shown, is wider than the source: then a fitted picture fills
    // its height and a filled one its width.
    const bool target_wider = shown_w * source_h > static_cast<double>(l.grid_h) * source_w;
    if (scaling.fit == FitMode::Fit) {
        if (target_wider)
            l.cells_w =
                std::clamp(static_cast<int>(std::lround(source_w * (l.grid_h / aspect) / source_h)),
                           1, l.grid_w);
        else
            l.cells_h = std::clamp(static_cast<int>(std::lround(source_h * shown_w / source_w)), 1,
                                   l.grid_h);
        // An odd cell left over goes to the right or bottom band.
        l.left = (l.grid_w - l.cells_w) / 2;
        l.top = (l.grid_h - l.cells_h) / 2;
    } else if (scaling.fit == FitMode::Fill) {
        if (target_wider) {
            l.region_h = static_cast<double>(source_w) * l.grid_h / shown_w;
            l.y0 = (source_h - l.region_h) / 2;
        } else {
            l.region_w = source_h * shown_w / l.grid_h;
            l.x0 = (source_w - l.region_w) / 2;
        }
    }
    return l;
}

struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<std::uint8_t> bytes;

    Pixels(int w, int h, int c)
        : width(w), height(h), channels(c), bytes(static_cast<std::size_t>(w) * h * c) {}
    std::uint8_t* at(int x, int y) {
        return bytes.data() + (static_cast<std::size_t>(y) * width + x) * channels;
    }
};

// The source pixel under the centre of cell `cell` of `cells` spread over [start, start +
// length): whole-pixel steps, so an enlargement by a whole factor repeats every pixel alike.
int pixel_under(int cell, int cells, double start, double length, int size) {
    const double centre = start + (2.0 * cell + 1.0) * length / (2.0 * cells);
    return std::clamp(static_cast<int>(std::floor(centre)), 0, size - 1);
}

// For Nearest: each cell the source pixel under its centre.
Pixels sample_nearest(std::span<const std::uint8_t> source, int source_w, int source_h,
                      int channels, const Layout& l) {
    Pixels out(l.cells_w, l.cells_h, channels);
    std::vector<int> columns(static_cast<std::size_t>(l.cells_w));
    for (int x = 0; x < l.cells_w; ++x)
        columns[x] = pixel_under(x, l.cells_w, l.x0, l.region_w, source_w);
    for (int y = 0; y < l.cells_h; ++y) {
        const int row = pixel_under(y, l.cells_h, l.y0, l.region_h, source_h);
        const std::uint8_t* source_row =
            &source[static_cast<std::size_t>(row) * source_w * channels];
        for (int x = 0; x < l.cells_w; ++x)
            std::copy_n(source_row + static_cast<std::size_t>(columns[x]) * channels, channels,
                        out.at(x, y));
    }
    return out;
}

// A cubic kernel that keeps edges where the picture grows (Catmull-Rom passes through the
// source pixels, so a scale of 1 changes nothing) and one that rings little where it shrinks
// (Mitchell-Netravali; ringing would show as halos once the colours are quantised). Both
// reach two pixels of the coarser side each way.
stbir_filter cubic_for(double scale) {
    return scale >= 1.0 ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_MITCHELL;
}
constexpr double CUBIC_RADIUS = 2.0;

// What each band of the smooth scaling is given beyond the source rows under it, in rows
// of the coarser side, so that the kernel reads real rows there, never the band's edge
// repeated: one more than the kernel's reach, against rounding.
constexpr double BAND_MARGIN_ROWS = CUBIC_RADIUS + 1.0;
// The source rows a band covers, about: enough for the margins to cost little, few enough
// for the bands to follow the decoder closely and share out among threads.
constexpr double SOURCE_ROWS_PER_BAND = 512.0;

// width x rows pixels resampled by stb_image_resize into out (out_w x out_h), in linear
// light, colours weighted by alpha where there is one. Point (x, y) of the pixels lands at
// (x * x_scale - x_shift, y * y_scale - y_shift) in out; beyond the pixels given, their edge
// pixels repeat.
void resample(const std::uint8_t* pixels, int width, int rows, int channels, std::uint8_t* out,
              int out_w, int out_h, double x_scale, double y_scale, double x_shift, double y_shift,
              stbir_filter horizontal, stbir_filter vertical) {
    const int ok = stbir_resize_subpixel(
        pixels, width, rows, 0, out, out_w, out_h, 0, STBIR_TYPE_UINT8, channels,
        channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
        horizontal, vertical, STBIR_COLORSPACE_SRGB, nullptr, static_cast<float>(x_scale),
        static_cast<float>(y_scale), static_cast<float>(x_shift), static_cast<float>(y_shift));
    if (!ok) throw std::bad_alloc();  // its only failure with sizes of at least 1
}

// Smooth scaling of the layout's region to its full width, in bands of output rows that are
// resampled apart: each reads only the source rows under it, so it can run as soon as the
// decoder has them, and beside the other bands. The bands follow from the layout alone, so
// the result never depends on the threads or on when the rows arrive.
class SmoothScaler {
  public:
    SmoothScaler(int source_w, int source_h, int channels, const Layout& l, int cell_width)
        : _source_w(source_w),
          _source_h(source_h),
          _layout(l),
          _out(l.cells_w * cell_width, l.cells_h, channels),
          _x_scale(_out.width / l.region_w),
          _y_scale(_out.height / l.region_h),
          _band_rows(std::clamp(static_cast<int>(std::ceil(SOURCE_ROWS_PER_BAND * _y_scale)), 1,
                                _out.height)) {}

    int bands() const { return (_out.height + _band_rows - 1) / _band_rows; }

    // For each band, the source rows [0, n) it reads.
    std::vector<int> rows_needed() const {
        std::vector<int> needed;
        for (int band = 0; band < bands(); ++band)
            needed.push_back(_source_rows(band).second);
        return needed;
    }

    void scale_band(int band, const std::uint8_t* source) {
        const int first = band * _band_rows;
        const int rows = std::min(_band_rows, _out.height - first);
        const auto [first_row, end_row] = _source_rows(band);
        const std::size_t row_bytes = static_cast<std::size_t>(_source_w) * _out.channels;
        resample(source + first_row * row_bytes, _source_w, end_row - first_row, _out.channels,
                 _out.at(0, first), _out.width, rows, _x_scale, _y_scale, _layout.x0 * _x_scale,
                 (_layout.y0 - first_row) * _y_scale + first, cubic_for(_x_scale),
                 cubic_for(_y_scale));
    }

    Pixels take() && { return std::move(_out); }

  private:
    std::pair<int, int> _source_rows(int band) const {
        const int first = band * _band_rows;
        const int end = std::min(_out.height, first + _band_rows);
        // The kernel reaches CUBIC_RADIUS rows of the coarser side.
        const double margin = BAND_MARGIN_ROWS / std::min(_y_scale, 1.0);
        const int first_row = std::clamp(
            static_cast<int>(std::floor(_layout.y0 + first / _y_scale - margin)), 0, _source_h - 1);
        const int end_row =
            std::clamp(static_cast<int>(std::ceil(_layout.y0 + end / _y_scale + margin)),
                       first_row + 1, _source_h);
        return {first_row, end_row};
    }

    const int _source_w, _source_h;
    const Layout _layout;
    Pixels _out;
    const double _x_scale, _y_scale;
    const int _band_rows;
};

// The smooth scaling's second step in MC: each cell the plain average of the two pixels it
// covers, a box of exactly their width (rows stay as they are).
Pixels averaged_pairs(const Pixels& full, int cell_width) {
    Pixels cells(full.width / cell_width, full.height, full.channels);
    resample(full.bytes.data(), full.width, full.height, full.channels, cells.bytes.data(),
             cells.width, cells.height, 1.0 / cell_width, 1.0, 0.0, 0.0, STBIR_FILTER_BOX,
             STBIR_FILTER_BOX);
    return cells;
}

// Every cell as cell_width equal pixels side by side.
Pixels widened(Pixels cells, int cell_width) {
    if (cell_width == 1) return cells;
    Pixels out(cells.width * cell_width, cells.height, cells.channels);
    for (int y = 0; y < cells.height; ++y)
        for (int x = 0; x < out.width; ++x)
            std::copy_n(cells.at(x / cell_width, y), cells.channels, out.at(x, y));
    return out;
}

// The picture of the layout's content, from the source's pixels as they are decoded: rows
// arrive through rows_done (when given) and finish() is called once all have.
class Scaler {
  public:
    Scaler(int source_w, int source_h, bool transparent, const Scaling& scaling, ScreenMode mode,
           bool follow_decoder)
        : _source_w(source_w),
          _source_h(source_h),
          _channels(transparent ? 4 : 3),
          _cell_width(mode == ScreenMode::MC ? MC_CELL_WIDTH : 1),
          _layout(layout_of(source_w, source_h, scaling, _cell_width)),
          _nearest(scaling.filter == ScaleFilter::Nearest) {
        if (_nearest) return;  // whole pixels, taken at the end: nothing worth following
        _smooth.emplace(source_w, source_h, _channels, _layout, _cell_width);
        _bands.emplace(
            _smooth->rows_needed(),
            [this](int band, const std::uint8_t* pixels) { _smooth->scale_band(band, pixels); },
            follow_decoder);
    }

    void rows_done(const std::uint8_t* pixels, int rows) {
        if (_bands) _bands->rows_done(pixels, rows);
    }

    Pixels finish(std::span<const std::uint8_t> pixels) {
        if (_nearest)
            return widened(sample_nearest(pixels, _source_w, _source_h, _channels, _layout),
                           _cell_width);
        _bands->finish(pixels.data());
        Pixels full = std::move(*_smooth).take();
        if (_cell_width == 1) return full;
        return widened(averaged_pairs(full, _cell_width), _cell_width);
    }

    const Layout& layout() const { return _layout; }
    int cell_width() const { return _cell_width; }

  private:
    const int _source_w, _source_h, _channels, _cell_width;
    const Layout _layout;
    const bool _nearest;
    std::optional<SmoothScaler> _smooth;
    std::optional<BandFollower> _bands;  // after _smooth, whose bands it runs
};

ScaledPicture scaled_picture(Pixels content, const Scaler& scaler, int source_w, int source_h,
                             bool transparent, const Scaling& scaling) {
    return ScaledPicture{SourcePicture::from_pixels(content.width, content.height, transparent,
                                                    std::move(content.bytes)),
                         scaling.width,
                         scaling.height,
                         scaler.layout().left * scaler.cell_width(),
                         scaler.layout().top,
                         source_w,
                         source_h,
                         scaling,
                         scaler.cell_width() > 1};
}

}  // namespace

bool ScaledPicture::made_for(const ConversionSettings& settings) const {
    if (scaling.fit == FitMode::None) return settings.scaling.fit == FitMode::None;
    return scaling == settings.scaling && wide_pixels == (settings.mode == ScreenMode::MC);
}

ScaledPicture scale_picture(const SourcePicture& source, const Scaling& scaling, ScreenMode mode) {
    check_scaling(scaling);
    if (scaling.fit == FitMode::None) return scale_picture(SourcePicture(source), scaling, mode);
    Scaler scaler(source.width(), source.height(), source.transparent(), scaling, mode, false);
    return scaled_picture(scaler.finish(source.pixels()), scaler, source.width(), source.height(),
                          source.transparent(), scaling);
}

ScaledPicture load_scaled_picture(const fs::path& path, const Scaling& scaling, ScreenMode mode,
                                  const Palette& palette) {
    check_scaling(scaling);
    if (scaling.fit == FitMode::None)
        return scale_picture(
            SourcePicture::load(path, SourcePicture::Extras::PaletteIndices, palette), scaling,
            mode);
    const std::vector<std::uint8_t> bytes = read_file(path);
    try {
        const PngInfo info = read_png_info(bytes);
        const int width = static_cast<int>(info.width), height = static_cast<int>(info.height);
        const bool transparent = counts_as_transparent(info);
        std::vector<std::uint8_t> pixels;  // outlives the scaler's helper, which reads them
        Scaler scaler(width, height, transparent, scaling, mode, true);
        decode_png_rows(bytes, transparent, pixels, [&](const std::uint8_t* rows_pixels, int rows) {
            scaler.rows_done(rows_pixels, rows);
        });
        return scaled_picture(scaler.finish(pixels), scaler, width, height, transparent, scaling);
    } catch (const ImageError& e) {
        throw ImageError("Cannot read " + path.string() + ": " + e.what());
    }
}

ScaledPicture scale_picture(SourcePicture&& source, const Scaling& scaling, ScreenMode mode) {
    check_scaling(scaling);
    if (scaling.fit != FitMode::None) {
        const SourcePicture released = std::move(source);  // its memory goes on return
        return scale_picture(released, scaling, mode);
    }
    const int width = source.width(), height = source.height();
    return ScaledPicture{std::move(source), width, height, 0, 0, width, height, scaling, false};
}

}  // namespace tessel
