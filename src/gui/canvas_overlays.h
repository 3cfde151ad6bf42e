#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

#include "tessel/crop.h"
#include "tessel/screen.h"

class QPainter;

// What is drawn over the pictures of the preview canvases: the block grid, the crop shading
// with its outline, and the hover highlight, each laid out on a grid of block cells.

namespace tessel::gui {

// The colour of the grid lines and the hover highlight for a grid colour choice; any
// unknown choice gives the first.
QColor grid_colour(const QString& choice);

// Cells of CELL x CELL canvas pixels, cols x rows of them, the first with its top-left
// corner at (offset, offset).
struct CellGrid {
    static constexpr int CELL = 8 * ScreenSpec::PREVIEW_SCALE;

    int cols = 0;
    int rows = 0;
    int offset = 0;

    bool empty() const { return cols <= 0 || rows <= 0; }
    // The cells' area, in canvas pixels.
    QRect area() const { return {offset, offset, cols * CELL, rows * CELL}; }
    QRect cell_rect(QPoint cell) const {
        return {offset + cell.x() * CELL, offset + cell.y() * CELL, CELL, CELL};
    }
    // The column and row under a canvas pixel, rounded down: a pixel left of or above the
    // first cell gives a negative column or row.
    QPoint cell_at(QPoint pos) const;
    bool contains(QPoint cell) const {
        return cell.x() >= 0 && cell.x() < cols && cell.y() >= 0 && cell.y() < rows;
    }
};

// The layout of a character sheet of count characters, SHEET_COLS to a row.
CellGrid sheet_cells(int count);

// The grid lines of the cells that cross the exposed part: one line on every cell boundary,
// 1 pixel wide, the outermost framing the area.
void paint_grid(QPainter& painter, const QRect& exposed, const CellGrid& grid,
                const QColor& colour);

// Black through a 50 % checkerboard over the cells outside crop (clamped into the grid), and
// a white 2-pixel outline around it; nothing when crop keeps the whole grid.
void paint_crop_shading(QPainter& painter, const CellGrid& grid, const CropRect& crop);

// One cell under colour through a 50 % checkerboard.
void paint_hover(QPainter& painter, const QRect& cell, const QColor& colour);

}  // namespace tessel::gui
