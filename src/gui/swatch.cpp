// SPDX-License-Identifier: MIT

#include "swatch.h"

#include <QPainter>

#include "theme.h"

namespace tessel::gui {

namespace {

constexpr int OUTLINE = 1;

// The outline around the inner area; returns the inner area.
QRect paint_outline(QPainter& painter, const QWidget& widget) {
    painter.fillRect(widget.rect(), QColor(theme::OUTLINE_COLOUR));
    return widget.rect().adjusted(OUTLINE, OUTLINE, -OUTLINE, -OUTLINE);
}

}  // namespace

Swatch::Swatch(int size, QWidget* parent) : QWidget(parent), _colour(Qt::black) {
    setFixedSize(size + 2 * OUTLINE, size + 2 * OUTLINE);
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

Thumbnail::Thumbnail(QWidget* parent) : QWidget(parent) {
    setFixedSize(WIDTH + 2 * OUTLINE, HEIGHT + 2 * OUTLINE);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Thumbnail::set_picture(const QImage& picture) {
    _picture = picture;
    update();
}

void Thumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect inner = paint_outline(painter, *this);
    painter.fillRect(inner, QColor(theme::CANVAS_COLOUR));
    if (_picture.isNull()) return;
    // Centred on the point (80, 50) of the inner area; the picture is never larger than it.
    const QPoint top_left(inner.left() + (WIDTH - _picture.width()) / 2,
                          inner.top() + (HEIGHT - _picture.height()) / 2);
    painter.setClipRect(inner);
    painter.drawImage(top_left, _picture);
}

}  // namespace tessel::gui
