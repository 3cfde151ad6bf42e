// The previews of the last result: the output canvas with its border and colour layers, the
// character sheet and the two map texts, which follow the crop rule. Each operation does
// nothing while there is no result for the current image (_converted).

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <numeric>

#include "app.h"
#include "crop_bar.h"
#include "output_layers.h"
#include "picture_canvas.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "tessel/palette.h"

namespace tessel::gui {

namespace {

QColor palette_colour(const Palette& palette, int index) {
    const Rgb8& rgb = palette.rgb8(index);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// Runs once after every successful conversion.
void App::_refresh_display() {
    if (!_converted) return;
    const ConversionResult& result = _converter.result();
    if (_crop_active)
        _clamp_crop_to_image();
    else
        _set_crop_bounds(whole_grid(result.chars_x, result.chars_y));
    _preview->crop_bar()->show();
    _sync_border_toggle();
    _preview->show_all_layers(result.mode);
    _refresh_output_canvas();
    _preview->show_result_toggles(result.mode);
    _refresh_tabs();
    _toggle_grid();
}

void App::_refresh_output_canvas() {
    if (!_converted) return;
    const std::shared_ptr<const ConversionResult> result = _converter.shared_result();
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
            palette_colour(result->palette, _settings->colour(ColourSetting::Background)).rgb();
        const auto layered = std::make_shared<const LayeredPicture>(result, hidden, replacement);
        canvas->set_picture(
            layered->size(), [layered](const QRect& part) { return layered->part(part); }, border,
            border_colour);
    }
    if (_hover_source == HoverSource::Output) _set_hover(std::nullopt);
    _fit_window_to_content();
}

// Every layer toggle redraws the whole canvas, so picture, border and overlays agree.
void App::_redraw_overlay() {
    _refresh_output_canvas();
}

void App::_refresh_tabs() {
    if (!_converted) return;
    const std::optional<std::set<int>> only = _cropped_char_indices();
    if (only) {
        _sheet_chars.assign(only->begin(), only->end());
    } else {
        _sheet_chars.resize(_converter.result().n_chars);
        std::iota(_sheet_chars.begin(), _sheet_chars.end(), 0);
    }
    // The on-screen sheet is 40 characters to a row, whatever the inline preference says.
    _preview->sheet_canvas()->set_picture(to_qimage(_converter._render_sheet(false, only)));
    if (_hover_source == HoverSource::Sheet) _set_hover(std::nullopt);
    // The worker has formatted the whole result's texts; others are made here.
    const ExportOptions options = _export_options();
    const MapTexts texts = _prepared_texts && _prepared_texts->written_as(options)
                               ? std::move(*_prepared_texts)
                               : MapTexts::of(_converter, options);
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
    return Palette::is_index(_pref_border_colour) ? _pref_border_colour
                                                  : _settings->colour(ColourSetting::Background);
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
