// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

class QPainter;
class QWidget;

// The 1-pixel outline that frames the small painted boxes: the colour swatches and the
// source picture's thumbnail.

namespace tessel::gui {

inline constexpr int OUTLINE_WIDTH = 1;

// Paints the outline over the whole widget; returns the inner area left for its content.
QRect paint_outline(QPainter& painter, const QWidget& widget);

}  // namespace tessel::gui
