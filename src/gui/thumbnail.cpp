// SPDX-License-Identifier: MIT
#include "thumbnail.h"

#include <QPainter>

#include "box_outline.h"
#include "theme.h"

namespace tessel::gui {

Thumbnail::Thumbnail(QWidget* parent) : QWidget(parent) {
    setFixedSize(WIDTH + 2 * OUTLINE_WIDTH, HEIGHT + 2 * OUTLINE_WIDTH);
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
