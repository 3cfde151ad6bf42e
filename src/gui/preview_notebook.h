// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QTabWidget>
#include <array>

#include "icon_cache.h"
#include "output_layers.h"
#include "save_actions.h"
#include "tessel/settings.h"

class QCheckBox;
class QHBoxLayout;
class QPlainTextEdit;
class QVBoxLayout;

namespace tessel::gui {

class CanvasView;
class CropBar;
class PictureCanvas;

// The right panel: the four preview tabs with their canvases, text areas, toggles and save
// buttons. It shows what it is given; the window decides what that is.
class PreviewNotebook : public QTabWidget {
    Q_OBJECT
  public:
    explicit PreviewNotebook(const IconSource& icon, QWidget* parent = nullptr);

    PictureCanvas* output_canvas() const { return _out_canvas; }
    CanvasView* output_view() const { return _out_view; }
    PictureCanvas* sheet_canvas() const { return _sheet_canvas; }
    CanvasView* sheet_view() const { return _sheet_view; }
    CropBar* crop_bar() const { return _crop_bar; }
    QPlainTextEdit* char_map_text() const { return _char_map_text; }
    QPlainTextEdit* d800_text() const { return _d800_text; }
    PictureCanvas* tile_canvas() const { return _tile_canvas; }
    // The tile saves are offered only for a result with tiles.
    void set_tiles_available(bool available);

    // "Show grid": one setting behind the check boxes of the first two tabs.
    bool show_grid() const;
    void set_show_grid(bool on);

    QCheckBox* border_toggle() const { return _border; }
    QCheckBox* layer_toggle(Layer layer) const { return _layers[static_cast<int>(layer)]; }
    // The layers whose toggles are off.
    HiddenLayers hidden_layers() const;
    // Switches every layer toggle of the mode on, quietly; the other modes' keep their state.
    void show_all_layers(ScreenMode mode);
    // Puts "Border" and the layer toggles of a result's mode into the output tab's header,
    // and takes the other modes' toggles out.
    void show_result_toggles(ScreenMode mode);

  signals:
    void save_requested(SaveTarget target);
    void show_grid_toggled();
    void border_toggled();
    void layer_toggled();

  private:
    QWidget* _build_output_tab();
    QWidget* _build_sheet_tab();
    QWidget* _build_tiles_tab();
    QWidget* _build_text_tab(const QString& caption, QPlainTextEdit*& text,
                             const QString& description, SaveTarget asm_target,
                             const QString& asm_text, SaveTarget bin_target,
                             const QString& bin_text);
    QCheckBox* _show_grid_box();
    QWidget* _save_buttons(std::initializer_list<std::pair<SaveTarget, QString>> buttons);

    IconSource _icon;
    PictureCanvas* _out_canvas = nullptr;
    CanvasView* _out_view = nullptr;
    PictureCanvas* _sheet_canvas = nullptr;
    CanvasView* _sheet_view = nullptr;
    CropBar* _crop_bar = nullptr;
    QPlainTextEdit* _char_map_text = nullptr;
    QPlainTextEdit* _d800_text = nullptr;
    PictureCanvas* _tile_canvas = nullptr;
    QWidget* _tile_saves = nullptr;
    std::array<QCheckBox*, 2> _show_grid{};
    QCheckBox* _border = nullptr;
    std::array<QCheckBox*, LAYER_COUNT> _layers{};
};

}  // namespace tessel::gui
