// SPDX-License-Identifier: MIT

// The crop: four bounds in blocks, edited in the crop bar, shaded on the output canvas, and
// one rule that the sheet, the map tabs and the exports follow. The conversion is never run
// again for a crop; every cut is made from the result by the engine's crop operations. Of
// several pictures, each takes the part of the one crop inside its own grid, as the command
// line's -crop does; the bounds are pulled into the grid of the picture shown when edited.

#include "app.h"
#include "crop_bar.h"
#include "picture_canvas.h"
#include "settings_panel.h"

namespace tessel::gui {

CropRect App::_crop_bounds() const {
    if (!shows_result()) return {};
    const ConversionResult& result = *_state.result;
    return _state.crop ? clamp_crop(*_state.crop, result.chars_x, result.chars_y)
                       : whole_grid(result.chars_x, result.chars_y);
}

std::optional<CropRect> App::_crop_rule() const {
    if (!shows_result() || !_state.crop) return std::nullopt;
    return crop_in_force(_crop_bounds(), _state.result->chars_x, _state.result->chars_y);
}

std::optional<CropRect> App::_export_crop() const {
    if (!_state.set || !_state.crop) return std::nullopt;
    for (const ConversionResult& picture : _state.set->pictures)
        if (crop_in_force(_state.crop, picture.chars_x, picture.chars_y)) return _state.crop;
    return std::nullopt;
}

void App::_show_crop() {
    _preview->crop_bar()->set_bounds(_crop_bounds());
    _preview->output_canvas()->set_crop(shows_result() && _state.crop ? _crop_bounds()
                                                                      : _state.crop);
}

// The boxes have already turned unreadable text into their fallbacks (0 for left and top,
// the largest value for right and bottom); here the bounds are pulled into the grid.
void App::_on_crop_change() {
    if (!shows_result()) return;
    _state.crop =
        clamp_crop(_preview->crop_bar()->bounds(), _state.result->chars_x, _state.result->chars_y);
    _show_crop();
    _refresh_output_canvas();  // the sheet and the map tabs wait for "Apply crop"
}

void App::_apply_crop_commit() {
    if (!shows_result()) return;
    const std::optional<CropRect> crop = _crop_rule();
    if (!crop) {
        _settings->set_status(QStringLiteral("ℹ  Crop is full — no change."));
        return;
    }
    _refresh_tabs();
    _settings->set_status(
        QStringLiteral("✔  Crop applied: blocks %1,%2 → %3,%4 (%5×%6). Exports will use this "
                       "region.")
            .arg(crop->left)
            .arg(crop->top)
            .arg(crop->right)
            .arg(crop->bottom)
            .arg(crop->width())
            .arg(crop->height()));
}

void App::_reset_crop() {
    _state.crop.reset();
    _show_crop();
    if (!shows_result()) return;
    _refresh_output_canvas();
    _refresh_tabs();
}

}  // namespace tessel::gui
