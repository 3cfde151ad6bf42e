// SPDX-License-Identifier: MIT

#include "picture_canvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

#include "theme.h"

namespace tessel::gui {

// Paints a picture enlarged by SCALE with a border and overlays, and lets a scroll view ask the
// layout for a fitting size. Both set_picture() forms end in _show(), which stores the size,
// resizes the widget and emits content_changed; CanvasView answers that by renewing its size hint.
// Painting takes the exposed part from the stored image or asks the source function for it. The
// widget is declared opaque, so Qt clears nothing behind it and paintEvent() has to fill what it
// is given. Mouse tracking delivers moves without a pressed button, which the hover needs.
PictureCanvas::PictureCanvas(QSize cap, QSize empty_request, QWidget* parent)
    : QWidget(parent), _cap(cap), _empty_request(empty_request) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(0, 0);
}

void PictureCanvas::set_picture(const QImage& picture, int border, const QColor& border_colour) {
    // paintEvent() prefers a source over the image, so an old source has to go.
    _source = {};
    _picture = picture;
    _show(picture.size(), border, border_colour);
}

void PictureCanvas::set_picture(QSize size, PartSource source, int border,
                                const QColor& border_colour) {
    _picture = QImage();
    _source = std::move(source);
    // Without a callable source the size is dropped too; otherwise has_picture() would be true
    // with nothing to draw. The member is tested because the parameter has been moved from.
    _show(_source ? size : QSize(), border, border_colour);
}

void PictureCanvas::_show(QSize size, int border, const QColor& border_colour) {
    _size = size.isEmpty() ? QSize() : size;
    _border = has_picture() ? std::max(0, border) : 0;
    _border_colour = border_colour;
    // Reset directly and not through _set_hover(), since the whole canvas is repainted anyway.
    _hover.reset();
    resize(content_size());
    update();
    // Emitted last, so that a receiver reads the new content_size() and requested_view().
    emit content_changed();
}

void PictureCanvas::clear() {
    set_picture(QImage());
}

void PictureCanvas::set_grid(bool shown, const QColor& colour) {
    _grid_shown = shown;
    _grid_colour = colour;
    update();
}

void PictureCanvas::set_crop(const std::optional<CropRect>& crop) {
    _crop = crop;
    update();
}

void PictureCanvas::set_cell_marks(std::vector<CellMark> marks) {
    _marks = std::move(marks);
    update();
}

void PictureCanvas::set_cell_reader(CellReader reader) {
    _reader = std::move(reader);
}

QSize PictureCanvas::content_size() const {
    if (!has_picture()) return {0, 0};
    // At SCALE 2 a 320x200 picture with a border of 32 takes 704x464.
    return _size * SCALE + QSize(2 * _border, 2 * _border);
}

CellGrid PictureCanvas::_cells() const {
    if (!has_picture()) return {};
    // Exact when both sides are multiples of BLOCK_SIZE: 320x200 gives 40x25 cells.
    const QSize blocks = _size / c64::BLOCK_SIZE;
    return {blocks.width(), blocks.height(), _border};
}

QSize PictureCanvas::requested_view() const {
    if (!has_picture()) return _empty_request;
    const QSize scaled = _size * SCALE;
    const auto capped = [this](int content, int cap) {
        // The cap limits the picture only and the border is added on top: 640 capped at 400 with a
        // border of 16 asks for 432. A cap of 0 leaves out the border as well.
        return cap > 0 ? std::min(content, cap) + 2 * _border : 0;
    };
    return {capped(scaled.width(), _cap.width()), capped(scaled.height(), _cap.height())};
}

void PictureCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect exposed = event->rect();
    if (!has_picture()) {
        painter.fillRect(exposed, QColor(theme::CANVAS_COLOUR));
        return;
    }
    const QRect area(QPoint(_border, _border), _size * SCALE);
    // This also fills beneath the picture, which is then drawn over it.
    if (_border > 0) painter.fillRect(exposed, _border_colour);
    const QRect target = exposed & area;
    if (!target.isEmpty()) {
        // The whole picture pixels under the exposed part, drawn at an integer scale without
        // smoothing: each becomes a SCALE x SCALE square.
        const QRect source(
            QPoint((target.left() - _border) / SCALE, (target.top() - _border) / SCALE),
            QPoint((target.right() - _border) / SCALE, (target.bottom() - _border) / SCALE));
        // The target is widened to whole picture pixels, or the drawing would be stretched. At
        // SCALE 2 without a border, exposed columns 3 to 6 need picture columns 1 to 3, drawn at 2
        // to 7.
        const QRect aligned(area.topLeft() + source.topLeft() * SCALE, source.size() * SCALE);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        if (_source)
            painter.drawImage(aligned, _source(source));
        else
            painter.drawImage(aligned, _picture, source);
    }
    // The crop shading and the hover highlight are not told the exposed part, so the clip confines
    // them to it.
    painter.setClipRect(exposed);
    _paint_overlays(painter, exposed);
}

void PictureCanvas::_paint_overlays(QPainter& painter, const QRect& exposed) const {
    const CellGrid grid = _cells();
    if (grid.empty()) return;
    if (!_marks.empty()) paint_cell_marks(painter, exposed, grid, _marks);
    if (_crop) paint_crop_shading(painter, grid, *_crop);
    if (_hover) paint_hover(painter, *_hover, _grid_colour);
    if (_grid_shown) paint_grid(painter, exposed, grid, _grid_colour);
}

void PictureCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Rounded down, not to the nearest: a pointer in a pixel's right half is still over it.
    const QPointF pos = event->position();
    const CellGrid grid = _cells();
    const QPoint cell = grid.cell_at(
        QPoint(static_cast<int>(std::floor(pos.x())), static_cast<int>(std::floor(pos.y()))));
    // The order matters: the reader is called only with a cell inside the grid, and calling an
    // empty std::function would throw.
    if (grid.contains(cell) && _reader &&
        _reader(grid.index_of(cell), event->globalPosition().toPoint())) {
        _set_hover(grid.cell_rect(cell));
    } else {
        _set_hover(std::nullopt);
        // Sent on every move over no block read, not just the first, so receivers must accept
        // repeats.
        emit hover_ended();
    }
    QWidget::mouseMoveEvent(event);
}

void PictureCanvas::leaveEvent(QEvent* event) {
    _set_hover(std::nullopt);
    emit hover_ended();
    QWidget::leaveEvent(event);
}

void PictureCanvas::_set_hover(std::optional<QRect> cell) {
    // Moves within one cell end here without a repaint.
    if (cell == _hover) return;
    // The old cell is marked for repainting before its rectangle is overwritten.
    if (_hover) update(*_hover);
    _hover = cell;
    if (_hover) update(*_hover);
}

CanvasView::CanvasView(PictureCanvas* canvas, Qt::ScrollBarPolicy horizontal,
                       Qt::ScrollBarPolicy vertical, QWidget* parent)
    : QScrollArea(parent), _canvas(canvas) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setHorizontalScrollBarPolicy(horizontal);
    setVerticalScrollBarPolicy(vertical);
    horizontalScrollBar()->setSingleStep(SCROLL_STEP);
    verticalScrollBar()->setSingleStep(SCROLL_STEP);
    // The scroll area takes ownership of the canvas.
    setWidget(canvas);
    connect(canvas, &PictureCanvas::content_changed, this, [this] { updateGeometry(); });
}

QSize CanvasView::sizeHint() const {
    QSize hint = _canvas->requested_view();
    // Only a scroll bar that is always on adds to the hint; one shown as needed gets no room
    // reserved.
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        hint.rwidth() += verticalScrollBar()->sizeHint().width();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        hint.rheight() += horizontalScrollBar()->sizeHint().height();
    const int frame = 2 * frameWidth();
    return hint + QSize(frame, frame);
}

}  // namespace tessel::gui
