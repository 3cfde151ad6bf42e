// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <span>

#include "tessel/c64.h"
#include "tessel/crop.h"
#include "tessel/screen.h"

class QPainter;

// What is drawn over the pictures of the preview canvases: the block grid, the crop shading
// with its outline, and the hover highlight, each laid out on a grid of block cells.

namespace tessel::gui {

// A grid colour a user can choose: its name and the colour of the grid lines and the hover
// highlight.
struct GridChoice {
    const char* name;
    QRgb colour;
};
// In the order the settings panel offers them; the first is the default.
inline constexpr GridChoice GRID_CHOICES[] = {
    {"Purple", 0xffe803fc},
    {"Gray", 0xff474747},
    {"Green", 0xff00ff0d},
};

// Cells of CELL x CELL canvas pixels, cols x rows of them, the first with its top-left
// corner at (offset, offset).
struct CellGrid {
    // A block of the picture on a canvas.
    static constexpr int CELL = c64::BLOCK_SIZE * ScreenSpec::PREVIEW_SCALE;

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
    // The cell's number, counted row by row from 0.
    int index_of(QPoint cell) const { return cell.y() * cols + cell.x(); }
};

// The grid lines of the cells that cross the exposed part: one line on every cell boundary,
// 1 pixel wide, the outermost framing the area.
void paint_grid(QPainter& painter, const QRect& exposed, const CellGrid& grid,
                const QColor& colour);

// Black through a 50 % checkerboard over the cells outside crop (clamped into the grid), and
// a white 2-pixel outline around it; nothing when crop keeps the whole grid.
void paint_crop_shading(QPainter& painter, const CellGrid& grid, const CropRect& crop);

// What marks a cell of the character sheet: a thin frame (a fixed character), a hatch (a
// reserved slot), or nothing. The frame lies one pixel inside the cell, clear of the grid.
enum class CellMark : std::uint8_t { None, Frame, Hatch };
inline constexpr QRgb FRAME_COLOUR = 0xffffd700;  // gold: not a C64 colour
inline constexpr QRgb HATCH_COLOUR = 0xff9a9a9a;

// The marks of the cells that cross the exposed part, cell n by marks[n] (row by row): a
// 1-pixel frame just inside the cell, or diagonal lines every 4 pixels across it.
void paint_cell_marks(QPainter& painter, const QRect& exposed, const CellGrid& grid,
                      std::span<const CellMark> marks);

// One cell under colour through a 50 % checkerboard.
void paint_hover(QPainter& painter, const QRect& cell, const QColor& colour);

}  // namespace tessel::gui
