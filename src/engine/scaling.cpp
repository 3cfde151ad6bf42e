// SPDX-License-Identifier: MIT

#include "tessel/scaling.h"

#include <string>

#include "tessel/choice_table.h"
#include "tessel/errors.h"
#include "tessel/image.h"

namespace tessel {

// The tables are indexed by the enum's value.
static_assert(in_enum_order(FIT_MODES, &FitModeInfo::mode));
static_assert(in_enum_order(PIXEL_SHAPES, &PixelShapeInfo::shape));
static_assert(in_enum_order(SCALE_FILTERS, &ScaleFilterInfo::filter));

// The mode is the index, with no range check, so it must be one of the enum's declared values; the
// assertions above make the entry found there the matching one.
const FitModeInfo& fit_mode_info(FitMode mode) {
    return FIT_MODES[static_cast<std::size_t>(mode)];
}

const PixelShapeInfo& pixel_shape_info(PixelShape shape) {
    return PIXEL_SHAPES[static_cast<std::size_t>(shape)];
}

const ScaleFilterInfo& scale_filter_info(ScaleFilter filter) {
    return SCALE_FILTERS[static_cast<std::size_t>(filter)];
}

bool target_size_in_blocks(long long width, long long height) {
    // Zero and negative multiples leave no remainder either, so the sign tests are what reject
    // them.
    return width > 0 && height > 0 && width % c64::BLOCK_SIZE == 0 && height % c64::BLOCK_SIZE == 0;
}

bool target_size_fits(long long width, long long height) {
    // Each side at most the limit first, so that the product cannot overflow.
    const auto limit = static_cast<long long>(MAX_PICTURE_PIXELS);
    // Signs go untested here: -1 by -1 gives a product of 1 and passes, so check_scaling calls
    // target_size_in_blocks first.
    return width <= limit && height <= limit && width * height <= limit;
}

void check_scaling(const Scaling& scaling) {
    const std::string size = std::to_string(scaling.width) + "×" + std::to_string(scaling.height);
    if (!target_size_in_blocks(scaling.width, scaling.height))
        throw ConversionError("The target size must be a positive multiple of " +
                              std::to_string(c64::BLOCK_SIZE) + " pixels each way — got " + size +
                              ".");
    // Reached only with both sides positive. The message divides in whole numbers, so a limit that
    // is not a round million is shown rounded down.
    if (!target_size_fits(scaling.width, scaling.height))
        throw ConversionError("The target size must be at most " +
                              std::to_string(MAX_PICTURE_PIXELS / 1'000'000) +
                              " million pixels — got " + size + ".");
}

}  // namespace tessel
