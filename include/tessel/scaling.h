// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <string_view>

#include "tessel/c64.h"

namespace tessel {

// How a picture is brought to the target size before it is converted:
//   None     as it is (padded to whole blocks), the target size unused;
//   Fit      all of it inside the target, centred, the bands left over in the background
//            colour (BG0 in ECM);
//   Fill     the target covered, centred, whatever overflows cut off;
//   Stretch  exactly the target, its proportions ignored.
enum class FitMode { None, Fit, Fill, Stretch };

// The shape of a C64 pixel on the screen the picture is meant for. With Pal or Ntsc a fitted
// or filled picture keeps its proportions as the C64 shows it, not as a square-pixel screen
// would.
enum class PixelShape { Square, Pal, Ntsc };

// Smooth resamples with a cubic kernel in linear light; Nearest takes whole source pixels,
// without blending (for pixel art).
enum class ScaleFilter { Smooth, Nearest };

struct FitModeInfo {
    FitMode mode;
    std::string_view word;  // the command line's word for it
};
struct PixelShapeInfo {
    PixelShape shape;
    std::string_view word;
    std::string_view name;  // as a user reads it
    double aspect;          // a pixel's width over its height as shown
};
struct ScaleFilterInfo {
    ScaleFilter filter;
    std::string_view word;
    std::string_view name;
};

// Every choice, in the order in which choices and messages list them.
inline constexpr std::array<FitModeInfo, 4> FIT_MODES{{
    {FitMode::None, "none"},
    {FitMode::Fit, "fit"},
    {FitMode::Fill, "fill"},
    {FitMode::Stretch, "stretch"},
}};
inline constexpr std::array<PixelShapeInfo, 3> PIXEL_SHAPES{{
    {PixelShape::Square, "square", "Square", 1.0},
    {PixelShape::Pal, "pal", "PAL", c64::PAL_PIXEL_ASPECT},
    {PixelShape::Ntsc, "ntsc", "NTSC", c64::NTSC_PIXEL_ASPECT},
}};
inline constexpr std::array<ScaleFilterInfo, 2> SCALE_FILTERS{{
    {ScaleFilter::Smooth, "smooth", "Smooth"},
    {ScaleFilter::Nearest, "nearest", "Nearest"},
}};

const FitModeInfo& fit_mode_info(FitMode mode);
const PixelShapeInfo& pixel_shape_info(PixelShape shape);
const ScaleFilterInfo& scale_filter_info(ScaleFilter filter);

// The scaling step of a conversion. The default leaves the picture as it is.
struct Scaling {
    FitMode fit = FitMode::None;
    // The target in C64 pixels: each side a positive multiple of c64::BLOCK_SIZE, at most
    // MAX_PICTURE_PIXELS in all (see target_size_fits).
    int width = c64::SCREEN_WIDTH;
    int height = c64::SCREEN_HEIGHT;
    PixelShape shape = PixelShape::Square;
    ScaleFilter filter = ScaleFilter::Smooth;

    friend bool operator==(const Scaling&, const Scaling&) = default;
};

// Whether each side is a positive multiple of c64::BLOCK_SIZE.
bool target_size_in_blocks(long long width, long long height);
// Whether a target of this size stays within the engine's pixel limit.
bool target_size_fits(long long width, long long height);
// Throws ConversionError unless the target size is one both rules above allow.
void check_scaling(const Scaling& scaling);

}  // namespace tessel
