// SPDX-License-Identifier: MIT

// The hover inspector: the block or character the pointer is over, as the canvases find it,
// shown in the tooltip with its colours. It reads the result only while one is shown.

#include "app.h"
#include "charset_group.h"
#include "picture_canvas.h"
#include "tessel/palette.h"

namespace tessel::gui {

namespace {

// "  —  tile #12 (1,0)": the block's tile and its place in the tile (column, row); nothing
// without tiles.
QString tile_place_text(const ConversionResult& result, int block) {
    const TileSize size = result.tiles.size;
    if (!size.on()) return {};
    const int x = block % result.chars_x, y = block / result.chars_x;
    const int tile = result.tile_map.tiles[static_cast<std::size_t>(
        y / size.height * result.tile_map.columns + x / size.width)];
    return QStringLiteral("  —  tile #%1 (%2,%3)")
        .arg(tile)
        .arg(x % size.width)
        .arg(y % size.height);
}

}  // namespace

// The canvas always shows the whole result: block numbers are the whole grid's, also while a
// crop is shaded.
bool App::_inspect_block(int block, QPoint global) {
    if (!shows_result()) return false;
    const ConversionResult& result = *_state.result;
    const int char_idx = result.char_map[block];
    _show_tooltip(global,
                  QStringLiteral("Block (%1,%2)  →  char #%3%4")
                          .arg(block % result.chars_x)
                          .arg(block / result.chars_x)
                          .arg(char_idx)
                          .arg(slot_note(result.charset_slots, char_idx)) +
                      tile_place_text(result, block),
                  result, block, char_idx);
    return true;
}

// The sheet's cells after its last character are empty. A character shows in the colours
// the sheet draws it in: of several pictures, those of the block that made it.
bool App::_inspect_sheet_cell(int cell, QPoint global) {
    if (!shows_result() || cell >= static_cast<int>(_sheet_chars.size())) return false;
    const int char_idx = _sheet_chars[cell];
    const QString title = QStringLiteral("Char #%1%2")
                              .arg(char_idx)
                              .arg(slot_note(_state.result->charset_slots, char_idx));
    if (_state.several()) {
        const CharacterOrigin origin = _state.set->origins[static_cast<std::size_t>(char_idx)];
        _show_tooltip(global, title, _state.set->pictures[static_cast<std::size_t>(origin.picture)],
                      origin.block, char_idx);
    } else {
        _show_tooltip(global, title, *_state.result, _state.result->first_block_of(char_idx),
                      char_idx);
    }
    return true;
}

// The character in the colours of the block of picture, and the colours its mode gives it.
void App::_show_tooltip(QPoint global, const QString& title, const ConversionResult& result,
                        int block, int char_idx) {
    const ColourInfo& ci = result.block_ci[block];
    _tip->show_block(global, title, colour_rows(result.mode, ci),
                     result.palette.block_to_rgb(result.decode_char(result.charset[char_idx], ci)),
                     result.palette);
}

void App::_hide_tooltip() {
    _tip->hide();
}

}  // namespace tessel::gui
