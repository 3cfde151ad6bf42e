// SPDX-License-Identifier: MIT
#pragma once

// How close a conversion's output picture comes to its source, for the quality benchmarks.

#include <cmath>
#include <cstdint>

#include "tessel/conversion_result.h"
#include "tessel/image.h"
#include "tessel/palette.h"

namespace tessel::bench {

// The picture grown to whole blocks with the fill colour, as the conversion pads it.
inline RgbImage padded(const RgbImage& image, int fill) {
    RgbImage out((image.width + 7) / 8 * 8, (image.height + 7) / 8 * 8);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int ch = 0; ch < 3; ++ch)
                out.at(x, y)[ch] = x < image.width && y < image.height
                                       ? image.at(x, y)[ch]
                                       : static_cast<std::uint8_t>(Palette().rgb8(fill)[ch]);
    return out;
}

// The PSNR in dB of the output picture against the padded source; 99 for an exact one.
inline double psnr(const ConversionResult& r, const RgbImage& source) {
    double sum = 0;
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        const double d = static_cast<double>(r.output_img.pixels[i]) - source.pixels[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(source.pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace tessel::bench
