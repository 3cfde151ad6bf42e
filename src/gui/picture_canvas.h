// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QImage>
#include <QScrollArea>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "canvas_overlays.h"
#include "tessel/crop.h"
#include "tessel/screen.h"

// The preview canvases: a picture shown at twice its size, optionally inside a solid border,
// painted straight from the 1:1 picture with its block grid, crop shading and hover
// highlight over it, and the scroll view that holds it.

namespace tessel::gui {

class PictureCanvas : public QWidget {
    Q_OBJECT
  public:
    static constexpr int SCALE = ScreenSpec::PREVIEW_SCALE;

    // Makes the pixels of a part of a picture (in picture pixels) on demand.
    using PartSource = std::function<QImage(const QRect& part)>;
    // The hover inspector's reading of a cell under the pointer: the cell's number (row by
    // row from 0) and the pointer on the screen. It shows what the cell holds and returns
    // true, or returns false for a cell that holds nothing to show.
    using CellReader = std::function<bool(int cell, QPoint global)>;

    // What the canvas asks the window for: the content, capped at cap; a cap of 0 in a
    // direction asks for nothing in it. Without a picture it asks for empty_request.
    explicit PictureCanvas(QSize cap, QSize empty_request, QWidget* parent = nullptr);

    // Shows picture (1:1 pixels) at SCALE, with `border` canvas pixels of border_colour
    // around it; the canvas takes the size of that content.
    void set_picture(const QImage& picture, int border = 0, const QColor& border_colour = {});
    // The same for a picture of this size whose parts are made as they are painted.
    void set_picture(QSize size, PartSource source, int border = 0,
                     const QColor& border_colour = {});
    // Shows nothing; the canvas shrinks to nothing.
    void clear();

    // ---- Over the picture, on its 8x8 blocks ----
    // The grid lines on every block boundary, shown or not, and their colour, which the hover
    // highlight takes too.
    void set_grid(bool shown, const QColor& colour);
    // The blocks outside the crop shaded, with an outline around it; nothing without a crop.
    void set_crop(const std::optional<CropRect>& crop);
    // Marks on the cells, cell n by marks[n] (row by row); none by default, and a new picture
    // keeps them until they are set again.
    void set_cell_marks(std::vector<CellMark> marks);
    // How the pointer reads a block. A block read is highlighted; pointer motion over no block
    // read, and leaving the canvas, remove the highlight and report hover_ended. A new picture
    // removes it quietly.
    void set_cell_reader(CellReader reader);

    bool has_picture() const { return !_size.isEmpty(); }
    int border() const { return _border; }
    QSize content_size() const;
    QSize requested_view() const;

  signals:
    // The pointer moved over no block read, or left the canvas.
    void hover_ended();
    // The content or the requested view changed.
    void content_changed();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void _show(QSize size, int border, const QColor& border_colour);
    // The blocks of the picture shown, inside its border; none while it is empty.
    CellGrid _cells() const;
    // Bottom to top: the cell marks, the crop shading, the hover highlight, the grid lines.
    void _paint_overlays(QPainter& painter, const QRect& exposed) const;
    // Moves the highlight (nothing: removes it), repainting only the cells it leaves and
    // enters.
    void _set_hover(std::optional<QRect> cell);

    QSize _cap;
    QSize _empty_request;
    QSize _size;  // of the picture, 1:1; empty while none is shown
    QImage _picture;
    PartSource _source;
    int _border = 0;
    QColor _border_colour;
    bool _grid_shown = false;
    QColor _grid_colour{GRID_CHOICES[0].colour};
    std::optional<CropRect> _crop;
    std::vector<CellMark> _marks;
    CellReader _reader;
    std::optional<QRect> _hover;  // the highlighted cell, in canvas pixels
};

// A scroll view around a canvas that asks the layout for the canvas's requested view, and
// scrolls one block cell per arrow step.
class CanvasView : public QScrollArea {
    Q_OBJECT
  public:
    static constexpr int SCROLL_STEP = CellGrid::CELL;

    CanvasView(PictureCanvas* canvas, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical,
               QWidget* parent = nullptr);

    PictureCanvas* canvas() const { return _canvas; }
    QSize sizeHint() const override;

  private:
    PictureCanvas* _canvas;
};

}  // namespace tessel::gui
