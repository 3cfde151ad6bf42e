// Bringing a picture to a conversion's target size: where it goes (the layout) and its
// pixels, resampled by stb_image_resize or, for Nearest, taken whole from the source.

#include "tessel/scaled_picture.h"

#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace tessel {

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
            l.cells_w = std::clamp(
                static_cast<int>(std::lround(source_w * (l.grid_h / aspect) / source_h)), 1,
                l.grid_w);
        else
            l.cells_h = std::clamp(static_cast<int>(std::lround(source_h * shown_w / source_w)),
                                   1, l.grid_h);
        // An odd cell left over goes to the right or bottom band.
        l.left = (l.grid_w - l.cells_w) / 2;
        l.top = (l.grid_h - l.cells_h) / 2;
    } else if (scaling.fit == FitMode::Fill) {
        if (target_wider) {
            l.region_h = source_w * l.grid_h / shown_w;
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

Pixels sample_nearest(const SourcePicture& source, const Layout& l, int channels) {
    Pixels out(l.cells_w, l.cells_h, channels);
    const std::span<const std::uint8_t> in = source.pixels();
    std::vector<int> columns(static_cast<std::size_t>(l.cells_w));
    for (int x = 0; x < l.cells_w; ++x)
        columns[x] = pixel_under(x, l.cells_w, l.x0, l.region_w, source.width());
    for (int y = 0; y < l.cells_h; ++y) {
        const int row = pixel_under(y, l.cells_h, l.y0, l.region_h, source.height());
        const std::uint8_t* source_row = &in[static_cast<std::size_t>(row) * source.width() * channels];
        for (int x = 0; x < l.cells_w; ++x)
            std::copy_n(source_row + static_cast<std::size_t>(columns[x]) * channels, channels,
                        out.at(x, y));
    }
    return out;
}

// A cubic kernel that keeps edges where the picture grows (Catmull-Rom passes through the
// source pixels, so a scale of 1 changes nothing) and one that rings little where it shrinks
// (Mitchell-Netravali; ringing would show as halos once the colours are quantised).
stbir_filter cubic_for(double scale) {
    return scale >= 1.0 ? STBIR_FILTER_CATMULLROM : STBIR_FILTER_MITCHELL;
}

// The region [x0, x0 + region_w) x [y0, y0 + region_h) of the pixels resampled to out_w x
// out_h in linear light, colours weighted by alpha where there is one. Beyond the source's
// edges its edge pixels repeat; inside them a cut region's filter reads the pixels around it.
Pixels resample(std::span<const std::uint8_t> pixels, int width, int height, int channels,
                double x0, double y0, double region_w, double region_h, int out_w, int out_h,
                stbir_filter horizontal, stbir_filter vertical) {
    Pixels out(out_w, out_h, channels);
    const double x_scale = out_w / region_w;
    const double y_scale = out_h / region_h;
    const int ok = stbir_resize_subpixel(
        pixels.data(), width, height, 0, out.bytes.data(), out_w, out_h, 0, STBIR_TYPE_UINT8,
        channels, channels == 4 ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
        STBIR_EDGE_CLAMP, horizontal, vertical, STBIR_COLORSPACE_SRGB, nullptr,
        static_cast<float>(x_scale), static_cast<float>(y_scale), static_cast<float>(x0 * x_scale),
        static_cast<float>(y0 * y_scale));
    if (!ok) throw std::bad_alloc();  // its only failure with sizes of at least 1
    return out;
}

Pixels sample_smooth(const SourcePicture& source, const Layout& l, int cell_width,
                     int channels) {
    const int out_w = l.cells_w * cell_width;
    const double x_scale = out_w / l.region_w, y_scale = l.cells_h / l.region_h;
    Pixels full = resample(source.pixels(), source.width(), source.height(), channels, l.x0,
                           l.y0, l.region_w, l.region_h, out_w, l.cells_h, cubic_for(x_scale),
                           cubic_for(y_scale));
    if (cell_width == 1) return full;
    // Each cell the plain average of the pixels it covers: a box of exactly their width.
    return resample(full.bytes, full.width, full.height, channels, 0, 0, full.width,
                    full.height, l.cells_w, l.cells_h, STBIR_FILTER_BOX, STBIR_FILTER_BOX);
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

}  // namespace

bool ScaledPicture::made_for(const ConversionSettings& settings) const {
    if (scaling.fit == FitMode::None) return settings.scaling.fit == FitMode::None;
    return scaling == settings.scaling && wide_pixels == (settings.mode == ScreenMode::MC);
}

ScaledPicture scale_picture(const SourcePicture& source, const Scaling& scaling,
                            ScreenMode mode) {
    check_scaling(scaling);
    if (scaling.fit == FitMode::None) return scale_picture(SourcePicture(source), scaling, mode);
    const bool wide = mode == ScreenMode::MC;
    const int cell_width = wide ? MC_CELL_WIDTH : 1;
    const Layout l = layout_of(source.width(), source.height(), scaling, cell_width);
    const int channels = source.transparent() ? 4 : 3;
    Pixels content = widened(scaling.filter == ScaleFilter::Nearest
                                 ? sample_nearest(source, l, channels)
                                 : sample_smooth(source, l, cell_width, channels),
                             cell_width);
    return ScaledPicture{
        SourcePicture::from_pixels(content.width, content.height, source.transparent(),
                                   std::move(content.bytes)),
        scaling.width,
        scaling.height,
        l.left * cell_width,
        l.top,
        source.width(),
        source.height(),
        scaling,
        wide};
}

ScaledPicture scale_picture(SourcePicture&& source, const Scaling& scaling, ScreenMode mode) {
    check_scaling(scaling);
    if (scaling.fit != FitMode::None) {
        const SourcePicture released = std::move(source);  // its memory goes on return
        return scale_picture(released, scaling, mode);
    }
    const int width = source.width(), height = source.height();
    return ScaledPicture{std::move(source),
                         width,
                         height,
                         0,
                         0,
                         width,
                         height,
                         scaling,
                         false};
}

}  // namespace tessel
