// Reading a result on the canvases: the block grid, the crop shading, and the hover
// inspector that highlights the block or character under the pointer and shows it in a
// tooltip. What is drawn over a canvas is painted with its picture, part by part, from the
// cells the canvas shows; the inspector reads the result only while one exists.

#include <QPainter>

#include "app.h"
#include "picture_canvas.h"
#include "settings_panel.h"
#include "tessel/palette.h"

namespace tessel::gui {

void App::_toggle_grid() {
    _preview->output_canvas()->update();
    _preview->sheet_canvas()->update();
}

PictureCanvas* App::_canvas_of(HoverSource source) const {
    return source == HoverSource::Output ? _preview->output_canvas() : _preview->sheet_canvas();
}

// Laid out from what is shown rather than from the result, so that a picture still on show
// while the next conversion runs keeps its grid and shading.
CellGrid App::_shown_cells(HoverSource source) const {
    const PictureCanvas* canvas = _canvas_of(source);
    if (!canvas->has_picture()) return {};
    if (source == HoverSource::Sheet) return sheet_cells(static_cast<int>(_sheet_chars.size()));
    const QSize blocks = canvas->picture_size() / BLOCK_SIZE;
    return {blocks.width(), blocks.height(), canvas->border()};
}

// Bottom to top: the crop shading, the hover highlight, the grid lines.
void App::_paint_output_overlay(QPainter& painter, const QRect& exposed) {
    const CellGrid cells = _shown_cells(HoverSource::Output);
    if (cells.empty()) return;
    paint_crop_shading(painter, cells, {_crop_left, _crop_right, _crop_top, _crop_bottom});
    const QColor colour = grid_colour(_settings->grid_colour());
    if (_hover_source == HoverSource::Output) paint_hover(painter, _hover_cell, colour);
    if (_preview->show_grid()) paint_grid(painter, exposed, cells, colour);
}

void App::_paint_sheet_overlay(QPainter& painter, const QRect& exposed) {
    const CellGrid cells = _shown_cells(HoverSource::Sheet);
    if (cells.empty()) return;
    const QColor colour = grid_colour(_settings->grid_colour());
    if (_hover_source == HoverSource::Sheet) paint_hover(painter, _hover_cell, colour);
    if (_preview->show_grid()) paint_grid(painter, exposed, cells, colour);
}

void App::_on_hover(QPoint pos, QPoint global, HoverSource source) {
    if (!_converted) return;
    const ConversionResult& result = _converter.result();
    const CellGrid cells = source == HoverSource::Output
                               ? CellGrid{result.chars_x, result.chars_y, _border_size()}
                               : sheet_cells(static_cast<int>(_sheet_chars.size()));
    const QPoint cell = cells.cell_at(pos);
    if (!cells.contains(cell)) {
        _hide_tooltip();
        return;
    }
    int block = 0;
    int char_idx = 0;
    QString title;
    if (source == HoverSource::Output) {
        // The canvas always shows the whole result: block numbers are the whole grid's, also
        // while a crop is shaded.
        block = cell.y() * result.chars_x + cell.x();
        char_idx = result.char_map[block];
        title =
            QStringLiteral("Block (%1,%2)  →  char #%3").arg(cell.x()).arg(cell.y()).arg(char_idx);
    } else {
        const int n = cell.y() * ScreenSpec::SHEET_COLS + cell.x();
        if (n >= static_cast<int>(_sheet_chars.size())) {  // an empty cell after the last
            _hide_tooltip();
            return;
        }
        char_idx = _sheet_chars[n];
        block = result.first_block_of(char_idx);
        title = QStringLiteral("Char #%1").arg(char_idx);
    }
    _set_hover(source, cells.cell_rect(cell));
    const ColourInfo& ci = result.block_ci[block];
    const RgbBlock8 pixels =
        result.palette.block_to_rgb(result.decode_char(result.charset[char_idx], ci));
    _show_tooltip(global, title, _colour_rows_for(ci), pixels);
}

void App::_hide_tooltip() {
    _tip->hide();
    _set_hover(std::nullopt);
}

void App::_set_hover(std::optional<HoverSource> source, const QRect& cell) {
    if (source == _hover_source && cell == _hover_cell) return;
    if (_hover_source) _canvas_of(*_hover_source)->update(_hover_cell);
    _hover_source = source;
    _hover_cell = source ? cell : QRect();
    if (_hover_source) _canvas_of(*_hover_source)->update(_hover_cell);
}

void App::_build_tooltip() {
    _tip = new BlockTooltip(this);
}

void App::_show_tooltip(QPoint global, const QString& title, const std::vector<ColourRow>& rows,
                        const RgbBlock8& block) {
    _tip->show_block(global, title, rows, block, _converter.result().palette);
}

std::vector<ColourRow> App::_colour_rows_for(const ColourInfo& ci) const {
    switch (_converter.result().mode) {
        case ScreenMode::HI:
            return {{QStringLiteral("BG"), ci.bg}, {QStringLiteral("FG"), ci.fg}};
        case ScreenMode::ECM:
            return {{QStringLiteral("BG%1 (active)").arg(ci.bg_sel), ci.bg},
                    {QStringLiteral("FG"), ci.fg}};
        case ScreenMode::MC:
            break;
    }
    return {{QStringLiteral("BG"), ci.bg},
            {QStringLiteral("MC0"), ci.mc0},
            {QStringLiteral("MC1"), ci.mc1},
            {QStringLiteral("D800"), ci.d800}};
}

}  // namespace tessel::gui
