// SPDX-License-Identifier: MIT

// The previews of the last result: the output canvas with its border and colour layers, the
// character sheet and the two map texts, which follow the crop rule. Each operation does
// nothing while the window shows no result.

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

#include "app.h"
#include "charset_group.h"
#include "crop_bar.h"
#include "output_layers.h"
#include "picture_canvas.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "sheet_marks.h"
#include "tessel/editor_exports.h"
#include "tessel/palette.h"
#include "tessel/tile_sheet.h"

namespace tessel::gui {

namespace {

// Every picture of the set passes the check.
bool every_picture(const ConversionSet& set, bool (ConversionResult::*check)() const) {
    return std::all_of(set.pictures.begin(), set.pictures.end(),
                       [check](const ConversionResult& picture) { return (picture.*check)(); });
}

}  // namespace

bool App::_fits_c64_screen() const {
    return shows_result() && _state.result->fits_c64_screen();
}

bool App::_all_fit_c64_screen() const {
    return _state.set && every_picture(*_state.set, &ConversionResult::fits_c64_screen);
}

bool App::_prg_allowed() const {
    return _state.set && every_picture(*_state.set, &ConversionResult::fits_prg);
}

void App::_sync_export_buttons() {
    _settings->prg_button()->setEnabled(_prg_allowed());
    _settings->show_petmate_refusal(
        shows_result() ? petmate_refusal(_state.result->mode, _state.result->n_chars)
                       : std::nullopt,
        shows_result() ? _state.result->n_chars : 0);
}

// Runs once after every successful conversion.
void App::_refresh_display() {
    if (!shows_result()) return;
    const ConversionResult& result = *_state.result;
    // A crop in force is pulled into the new grid; one that now covers it all ends.
    if (_state.crop) {
        _state.crop = crop_in_force(clamp_crop(*_state.crop, result.chars_x, result.chars_y),
                                    result.chars_x, result.chars_y);
    }
    _show_crop();
    _preview->crop_bar()->show();
    _sync_border_toggle();
    _preview->show_all_layers(result.mode);
    _refresh_output_canvas();
    _preview->show_result_toggles(result.mode);
    _refresh_tabs();
}

void App::_refresh_output_canvas() {
    if (!shows_result()) return;
    const std::shared_ptr<const ConversionResult>& result = _state.result;
    PictureCanvas* canvas = _preview->output_canvas();
    const int border = _border_size();
    const QColor border_colour = palette_colour(result->palette, _resolve_border_colour());
    const HiddenLayers hidden = _preview->hidden_layers();
    if (!any_hidden(result->mode, hidden)) {
        canvas->set_picture(wrap_qimage(result->output_img, result), border, border_colour);
    } else {
        // Rebuilt as it is painted; hidden pixels take the Background colour chosen now, not
        // the one converted with.
        const QRgb replacement =
            palette_rgb(result->palette, _settings->colour(ColourSetting::Background));
        const auto layered = std::make_shared<const LayeredPicture>(result, hidden, replacement);
        canvas->set_picture(
            layered->size(), [layered](const QRect& part) { return layered->part(part); }, border,
            border_colour);
    }
    _fit_window_to_content();
}

void App::_refresh_tabs() {
    if (!shows_result()) return;
    const ConversionResult& result = *_state.result;
    const Converter view = converter();
    const std::optional<CropRect> crop = _crop_rule();
    // The on-screen sheet is 40 characters to a row, whatever the inline preference says.
    if (_state.several()) {
        // The shared set whole, the characters of the picture shown (inside the crop) marked.
        _sheet_chars.resize(result.n_chars);
        std::iota(_sheet_chars.begin(), _sheet_chars.end(), 0);
        const std::optional<std::set<int>> used =
            view.cropped_char_indices(crop.value_or(whole_grid(result.chars_x, result.chars_y)));
        _preview->sheet_canvas()->set_picture(
            marked_sheet(*_state.set, used.value_or(std::set<int>{})));
    } else {
        const std::optional<std::set<int>> only = view.cropped_char_indices(crop);
        if (only) {
            _sheet_chars.assign(only->begin(), only->end());
        } else {
            _sheet_chars.resize(result.n_chars);
            std::iota(_sheet_chars.begin(), _sheet_chars.end(), 0);
        }
        _preview->sheet_canvas()->set_picture(to_qimage(result.render_sheet(false, only)));
    }
    _preview->sheet_canvas()->set_cell_marks(sheet_marks(result.charset_slots, _sheet_chars));
    _preview->tile_canvas()->set_picture(to_qimage(render_tile_sheet(result)));
    _preview->set_tiles_available(result.tiles.size.on());
    // The worker has formatted the texts of the picture shown, whole; others are made here.
    ExportOptions options = _export_options();
    options.crop = crop;
    const bool prepared = _prepared_texts && _prepared_texts->written_as(options) &&
                          _prepared_texts->picture == _state.selected;
    const MapTexts texts = prepared ? std::move(*_prepared_texts) : MapTexts::of(view, options);
    _prepared_texts.reset();
    _preview->char_map_text()->setPlainText(QString::fromStdString(texts.char_map));
    _preview->d800_text()->setPlainText(QString::fromStdString(texts.d800_map));
}

void App::_clear_output_preview() {
    _preview->output_canvas()->clear();
    _preview->output_view()->horizontalScrollBar()->setValue(0);
    _preview->output_view()->verticalScrollBar()->setValue(0);
}

int App::_border_size() const {
    return _preview->border_toggle()->isChecked() && _fits_c64_screen() ? BORDER_SIZE : 0;
}

void App::_sync_border_toggle() {
    QCheckBox* border = _preview->border_toggle();
    const bool fits = _fits_c64_screen();
    if (!fits) {
        const QSignalBlocker quiet(border);  // the display refresh redraws anyway
        border->setChecked(false);
    }
    border->setEnabled(fits);
}

int App::_resolve_border_colour() const {
    const int chosen = _state.preferences.border_colour;
    return Palette::is_index(chosen) ? chosen : _settings->colour(ColourSetting::Background);
}

void App::_show_grid_choice() {
    const QColor colour = _settings->grid_colour();
    for (PictureCanvas* canvas : {_preview->output_canvas(), _preview->sheet_canvas()})
        canvas->set_grid(_preview->show_grid(), colour);
}

// Grows the window, never past the screen, when the output canvas asks for more room than
// it has (a first result, the border switched on); it never shrinks on its own.
void App::_fit_window_to_content() {
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    const CanvasView* view = _preview->output_view();
    const QSize lacking = (view->sizeHint() - view->size()).expandedTo(QSize(0, 0));
    if (lacking == QSize(0, 0)) return;
    QSize wanted = size() + lacking;
    if (const QScreen* display = screen()) {
        const QSize frame = frameGeometry().size() - size();
        wanted = wanted.boundedTo(display->availableGeometry().size() - frame);
    }
    resize(wanted.expandedTo(size()));
}

}  // namespace tessel::gui
