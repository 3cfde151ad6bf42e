// SPDX-License-Identifier: MIT

#pragma once

#include <QStringList>

#include "tessel/scaling.h"

namespace tessel::gui {

// The window's scaling choices. Its target is always the C64 screen; "Size" in the settings
// panel chooses how the picture is brought to it, "Pixel shape" and "Scaling" in the
// Preferences how it is resampled.

// "Keep size", "Fit to 320×200", "Fill 320×200", "Stretch to 320×200", in the order of the
// radio buttons, the first the default; size_choice_fit gives a button's fit mode.
QStringList size_choice_texts();
FitMode size_choice_fit(int id);

// The engine's names of the pixel shapes and filters, in their tables' order.
QStringList pixel_shape_texts();
QStringList scale_filter_texts();

// The scaling of a conversion in the window: onto the whole C64 screen.
Scaling screen_scaling(FitMode fit, PixelShape shape, ScaleFilter filter);

}  // namespace tessel::gui
