// SPDX-License-Identifier: MIT
#include "box_outline.h"

#include <QPainter>
#include <QWidget>

#include "theme.h"

namespace tessel::gui {

// Floods the whole widget with the outline colour; the frame appears once the caller paints over
// the returned inner area.
QRect paint_outline(QPainter& painter, const QWidget& widget) {
    painter.fillRect(widget.rect(), QColor(theme::OUTLINE_COLOUR));
    return widget.rect().adjusted(OUTLINE_WIDTH, OUTLINE_WIDTH, -OUTLINE_WIDTH, -OUTLINE_WIDTH);
}

}  // namespace tessel::gui
