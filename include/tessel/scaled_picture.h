// SPDX-License-Identifier: MIT

#pragma once

#include <filesystem>

#include "tessel/scaling.h"
#include "tessel/settings.h"
#include "tessel/source_picture.h"

namespace tessel {

// A picture as a conversion takes it: the source brought to the target size as a Scaling
// asks, and where it sits there. The colour guesses read content; a conversion frames it in
// its fill colour.
struct ScaledPicture {
    // The scaled picture without the bands: the source itself with FitMode::None (with its
    // palette indices when it was decoded with them), else a new picture without palette
    // indices, transparent when the source is. In MC it is made of pairs of equal pixels.
    SourcePicture content;
    // The whole picture: the target, or the content's own size with FitMode::None.
    int width = 0;
    int height = 0;
    // The content's place in it; the rest are the bands, which the conversion fills in its
    // background colour (BG0 in ECM).
    int left = 0;
    int top = 0;
    // What it was made from and for.
    int source_width = 0;
    int source_height = 0;
    Scaling scaling;
    bool wide_pixels = false;  // made of MC's double-wide pixels

    // Whether a conversion with these settings may take it: made with the same scaling and,
    // unless the picture is as it was, for a mode of the same pixel width.
    bool made_for(const ConversionSettings& settings) const;
};

// The source scaled for a conversion in this mode: resampled, for Smooth, with a cubic kernel
// in linear light (Catmull-Rom where it grows, Mitchell where it shrinks), transparent
// pictures with their colours weighted by alpha; for Nearest, each pixel taken from the
// source pixel under its centre. In MC the picture is scaled to the full width, then each
// pair of pixels becomes twice their average in linear light, so that a double-wide pixel
// shows what it covers. Throws ConversionError for a target size check_scaling refuses.
ScaledPicture scale_picture(const SourcePicture& source, const Scaling& scaling, ScreenMode mode);
// The same from a source no longer needed: with FitMode::None it is taken over, not copied.
ScaledPicture scale_picture(SourcePicture&& source, const Scaling& scaling, ScreenMode mode);
// The same from a PNG file, read and decoded as SourcePicture::load does (and throwing as it
// does). With scaling, the picture is scaled on a second thread while it is decoded, a band
// of rows at a time, so that scaling adds little to the time of the decode; the pixels are
// the same as scale_picture's. Without, its nearest colours of the palette are worked out as
// it is decoded.
ScaledPicture load_scaled_picture(const std::filesystem::path& path, const Scaling& scaling,
                                  ScreenMode mode, const Palette& palette);

}  // namespace tessel
