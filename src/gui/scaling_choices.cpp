// SPDX-License-Identifier: MIT

#include "scaling_choices.h"

#include <algorithm>
#include <iterator>

#include "tessel/c64.h"

namespace tessel::gui {

namespace {

// Supplies the texts of the scaling controls and turns the chosen button back into engine values.
// SIZE_CHOICES ties each text to its fit mode by position, so button ids and rows must keep the
// same order.
struct SizeChoice {
    FitMode fit;
    const char* text;  // %1×%2: the screen's size
};
constexpr SizeChoice SIZE_CHOICES[] = {
    {FitMode::None, "Keep size"},
    {FitMode::Fit, "Fit to %1×%2"},
    {FitMode::Fill, "Fill %1×%2"},
    {FitMode::Stretch, "Stretch to %1×%2"},
};

template <typename Table>
QStringList names_of(const Table& table) {
    QStringList names;
    for (const auto& info : table)
        names << QString::fromUtf8(info.name.data(), static_cast<qsizetype>(info.name.size()));
    return names;
}

}  // namespace

QStringList size_choice_texts() {
    QStringList texts;
    for (const SizeChoice& choice : SIZE_CHOICES) {
        // Only texts with a placeholder go through arg(), which would otherwise warn about a
        // missing one, as for "Keep size".
        const QString text = QString::fromUtf8(choice.text);
        texts << (text.contains(QLatin1String("%1"))
                      ? text.arg(c64::SCREEN_WIDTH).arg(c64::SCREEN_HEIGHT)
                      : text);
    }
    return texts;
}

FitMode size_choice_fit(int id) {
    // Ids outside the table are pulled in: -1, a button group's answer when nothing is checked,
    // gives the first choice.
    const int last = static_cast<int>(std::size(SIZE_CHOICES)) - 1;
    return SIZE_CHOICES[std::clamp(id, 0, last)].fit;
}

QStringList pixel_shape_texts() {
    return names_of(PIXEL_SHAPES);
}

QStringList scale_filter_texts() {
    return names_of(SCALE_FILTERS);
}

Scaling screen_scaling(FitMode fit, PixelShape shape, ScaleFilter filter) {
    return {fit, c64::SCREEN_WIDTH, c64::SCREEN_HEIGHT, shape, filter};
}

}  // namespace tessel::gui
