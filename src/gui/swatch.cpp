// SPDX-License-Identifier: MIT

#include "swatch.h"

#include <QPainter>

#include "box_outline.h"

namespace tessel::gui {

// Shows one colour in a fixed box: the outline is added on both sides of the inner size, and
// set_colour repaints only on a real change.
Swatch::Swatch(int size, QWidget* parent) : QWidget(parent), _colour(Qt::black) {
    setFixedSize(size + 2 * OUTLINE_WIDTH, size + 2 * OUTLINE_WIDTH);
    // Qt skips erasing the background, so paintEvent must cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Swatch::set_colour(const QColor& colour) {
    if (colour == _colour) return;
    _colour = colour;
    update();
}

void Swatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(paint_outline(painter, *this), _colour);
}

}  // namespace tessel::gui
