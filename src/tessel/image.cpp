/*
 * Copies the rectangle from (x0, y0) up to but not including (x1, y1) into a new image, row by row
 * with three values per pixel.
 */
#include "tessel/image.h"

#include <algorithm>

namespace tessel {

RgbImage crop_image(const RgbImage& image, int x0, int y0, int x1, int y1) {
    RgbImage out(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        std::copy_n(image.at(x0, y), out.width * 3, out.at(0, y - y0));
    return out;
}

}  // namespace tessel
