// The crop: four bounds in blocks, edited in the crop bar, shaded on the output canvas, and
// one rule that the sheet, the map tabs and the exports follow. The conversion is never run
// again for a crop; every cut is made from the result by the engine's crop operations.

#include "app.h"
#include "crop_bar.h"
#include "settings_panel.h"

namespace tessel::gui {

CropRect App::_get_crop() const {
    if (!_converted) return {};
    const ConversionResult& result = _converter.result();
    return clamp_crop({_crop_left, _crop_right, _crop_top, _crop_bottom}, result.chars_x,
                      result.chars_y);
}

bool App::_is_full_crop() const {
    if (!_converted) return true;
    const ConversionResult& result = _converter.result();
    return _get_crop() == whole_grid(result.chars_x, result.chars_y);
}

std::optional<CropRect> App::_crop_rule() const {
    if (!_converted || !_crop_active || _is_full_crop()) return std::nullopt;
    return _get_crop();
}

std::vector<int> App::_apply_crop(std::span<const int> values) const {
    const std::optional<CropRect> crop = _crop_rule();
    if (!crop) return {values.begin(), values.end()};
    const ConversionResult& result = _converter.result();
    return crop_block_values(values, crop, result.chars_x, result.chars_y);
}

std::optional<std::set<int>> App::_cropped_char_indices() const {
    return _converter.cropped_char_indices(_crop_rule());
}

RgbImage App::_cropped_output_img() const {
    return _converter.cropped_output_img(_crop_rule());
}

// The boxes have already turned unreadable text into their fallbacks (0 for left and top,
// the largest value for right and bottom); here the bounds are pulled into the grid.
void App::_on_crop_change() {
    if (!_converted) return;
    const ConversionResult& result = _converter.result();
    const CropRect typed = _preview->crop_bar()->bounds();
    const CropRect grid = whole_grid(result.chars_x, result.chars_y);
    CropRect bounds{std::clamp(typed.left, 0, grid.right), std::clamp(typed.right, 0, grid.right),
                    std::clamp(typed.top, 0, grid.bottom),
                    std::clamp(typed.bottom, 0, grid.bottom)};
    bounds.right = std::max(bounds.right, bounds.left);
    bounds.bottom = std::max(bounds.bottom, bounds.top);
    _set_crop_bounds(bounds);
    _crop_active = true;
    _refresh_output_canvas();  // the sheet and the map tabs wait for "Apply crop"
}

void App::_apply_crop_commit() {
    if (!_converted) return;
    if (_is_full_crop()) {
        _settings->set_status(QStringLiteral("ℹ  Crop is full — no change."));
        return;
    }
    _crop_active = true;
    _refresh_tabs();
    const CropRect crop = _get_crop();
    _settings->set_status(
        QStringLiteral("✔  Crop applied: blocks %1,%2 → %3,%4 (%5×%6). Exports will use this "
                       "region.")
            .arg(crop.left)
            .arg(crop.top)
            .arg(crop.right)
            .arg(crop.bottom)
            .arg(crop.width())
            .arg(crop.height()));
}

void App::_reset_crop() {
    _crop_active = false;
    _sync_prg_button();
    if (!_converted) {
        _set_crop_bounds({});
        return;
    }
    const ConversionResult& result = _converter.result();
    _set_crop_bounds(whole_grid(result.chars_x, result.chars_y));
    _refresh_output_canvas();
    _refresh_tabs();
}

void App::_set_crop_bounds(const CropRect& bounds) {
    _crop_left = bounds.left;
    _crop_right = bounds.right;
    _crop_top = bounds.top;
    _crop_bottom = bounds.bottom;
    _preview->crop_bar()->set_bounds(bounds);
}

void App::_reset_crop_state() {
    _crop_active = false;
    _set_crop_bounds({});
}

void App::_clamp_crop_to_image() {
    _set_crop_bounds(_get_crop());
    if (_is_full_crop()) _crop_active = false;
}

}  // namespace tessel::gui
