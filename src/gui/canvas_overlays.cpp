// SPDX-License-Identifier: MIT

#include "canvas_overlays.h"

#include <QBrush>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tessel::gui {

namespace {

// Paints overlays on a canvas divided into square cells: grid lines, the shading and outline of a
// crop, marks on single cells and the hover tint. The functions share no state; they draw in
// canvas pixels with the caller's painter, and CellGrid translates between pixels and cells. Grid
// lines and marks are limited to the exposed area, while shading and hover cover their full
// extent.
constexpr int OUTLINE_WIDTH = 2;

// Every other pixel, in a checkerboard anchored at the canvas's top-left corner, so that
// the pattern stays put however the canvas is exposed or scrolled.
void fill_half(QPainter& painter, const QRect& area, const QColor& colour) {
    // A crop that touches the grid's edge leaves an empty strip on that side.
    if (area.isEmpty()) return;
    painter.setBrushOrigin(0, 0);
    painter.fillRect(area, QBrush(colour, Qt::Dense4Pattern));
}

// Plain integer division rounds towards zero: -1 / 8 gives 0, which would put a position just
// before the grid into its first cell. This gives -1.
int floor_div(int value, int divisor) {
    return static_cast<int>(std::floor(static_cast<double>(value) / divisor));
}

}  // namespace

// The result is not limited to the grid: it can be negative, or reach cols or rows and beyond.
QPoint CellGrid::cell_at(QPoint pos) const {
    return {floor_div(pos.x() - offset, CELL), floor_div(pos.y() - offset, CELL)};
}

void paint_grid(QPainter& painter, const QRect& exposed, const CellGrid& grid,
                const QColor& colour) {
    if (grid.empty()) return;
    const QRect area = grid.area();
    // Lines run from one outer boundary to the other, both included, so the frame closes.
    const QRect reach = area.adjusted(0, 0, 1, 1) & exposed;
    if (reach.isEmpty()) return;
    // Rounding down may include a line just before the exposed part, but misses none inside it.
    const int first_col = std::max(0, floor_div(reach.left() - grid.offset, CellGrid::CELL));
    // The limit is cols, not cols - 1, because the closing line stands after the last column: 40
    // columns have 41 lines.
    const int last_col =
        std::min(grid.cols, floor_div(reach.right() - grid.offset, CellGrid::CELL));
    for (int c = first_col; c <= last_col; ++c)
        painter.fillRect(QRect(grid.offset + c * CellGrid::CELL, reach.top(), 1, reach.height()),
                         colour);
    const int first_row = std::max(0, floor_div(reach.top() - grid.offset, CellGrid::CELL));
    const int last_row =
        std::min(grid.rows, floor_div(reach.bottom() - grid.offset, CellGrid::CELL));
    for (int r = first_row; r <= last_row; ++r)
        painter.fillRect(QRect(reach.left(), grid.offset + r * CellGrid::CELL, reach.width(), 1),
                         colour);
}

void paint_crop_shading(QPainter& painter, const CellGrid& grid, const CropRect& crop) {
    if (grid.empty()) return;
    const CropRect kept = clamp_crop(crop, grid.cols, grid.rows);
    if (!crop_in_force(kept, grid.cols, grid.rows)) return;
    const QRect area = grid.area();
    // The crop's right and bottom cells belong to it: left 2 and right 5 keep four columns.
    const QRect inside =
        grid.cell_rect({kept.left, kept.top}).united(grid.cell_rect({kept.right, kept.bottom}));
    const QColor shade(Qt::black);
    // The side strips take the full height and the other two only the width between them, so no
    // corner is painted twice.
    fill_half(painter,
              QRect(QPoint(area.left(), area.top()), QPoint(inside.left() - 1, area.bottom())),
              shade);
    fill_half(painter, QRect(QPoint(inside.right() + 1, area.top()), area.bottomRight()), shade);
    fill_half(painter,
              QRect(QPoint(inside.left(), area.top()), QPoint(inside.right(), inside.top() - 1)),
              shade);
    fill_half(
        painter,
        QRect(QPoint(inside.left(), inside.bottom() + 1), QPoint(inside.right(), area.bottom())),
        shade);
    // The outline straddles the crop's edge: one pixel outside it, one inside.
    const QRect outer = inside.adjusted(-1, -1, 1, 1);
    const QColor white(Qt::white);
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), OUTLINE_WIDTH), white);
    // bottom() is the last row inside, so a bar two pixels thick starts one above it; right()
    // works alike.
    painter.fillRect(QRect(outer.left(), outer.bottom() - 1, outer.width(), OUTLINE_WIDTH), white);
    painter.fillRect(QRect(outer.left(), outer.top(), OUTLINE_WIDTH, outer.height()), white);
    painter.fillRect(QRect(outer.right() - 1, outer.top(), OUTLINE_WIDTH, outer.height()), white);
}

void paint_cell_marks(QPainter& painter, const QRect& exposed, const CellGrid& grid,
                      std::span<const CellMark> marks) {
    constexpr int HATCH_STEP = 4;
    const int cells = std::min(static_cast<int>(marks.size()), grid.cols * grid.rows);
    for (int n = 0; n < cells; ++n) {
        if (marks[n] == CellMark::None) continue;
        // Marks run row by row: with 40 columns, mark 85 belongs to column 5, row 2.
        const QRect cell = grid.cell_rect({n % grid.cols, n / grid.cols});
        if (!cell.intersects(exposed)) continue;
        painter.save();
        if (marks[n] == CellMark::Frame) {
            painter.setPen(QColor(FRAME_COLOUR));
            // drawRect with a one-pixel pen paints one pixel more than the rectangle's width and
            // height, so -2 leaves the same one-pixel margin as on the left and top.
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        } else {
            painter.setClipRect(cell);
            painter.setPen(QColor(HATCH_COLOUR));
            // Diagonals from CELL onwards start outside the cell but still cross its lower right
            // half; the clip cuts off the rest, and restore lifts it before the next cell.
            for (int d = 0; d < 2 * CellGrid::CELL; d += HATCH_STEP)
                painter.drawLine(cell.left() + d, cell.top(), cell.left(), cell.top() + d);
        }
        painter.restore();
    }
}

// Half of the cell's pixels stay untouched, so the picture shows through.
void paint_hover(QPainter& painter, const QRect& cell, const QColor& colour) {
    fill_half(painter, cell, colour);
}

}  // namespace tessel::gui
