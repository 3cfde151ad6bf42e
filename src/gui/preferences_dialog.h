// SPDX-License-Identifier: MIT

#pragma once

#include "framed_dialog.h"
#include "tessel/palette.h"
#include "tessel/scaling.h"
#include "tessel/settings.h"

class QComboBox;
class QGridLayout;

namespace tessel::gui {

class Dialogs;
class Swatch;

// The preferences of the window: how results are exported and previewed. They last for
// the run; every start begins with these defaults.
struct Preferences {
    static constexpr int SAME_AS_BACKGROUND = -1;

    bool compress_d800 = false;              // the D800 map two values to a byte
    bool inline_sheet = false;               // the character sheet as one row
    int border_colour = SAME_AS_BACKGROUND;  // palette index of the C64 border
    SourceSyntax source_syntax = SourceSyntax::KickAssembler;
    bool reload_on_change = true;  // the picture reloaded when its file changes on disk
    // How "Size" resamples: the shape of a C64 pixel it keeps proportions in, and the filter.
    PixelShape pixel_shape = PixelShape::Square;
    ScaleFilter scale_filter = ScaleFilter::Smooth;
    // The colours of the swatches, every conversion and every guess; a palette file is read
    // once, and the palette keeps its path.
    Palette palette{};
};

// The Preferences dialog, built from the values in force when it opens. Every change is
// reported the moment it is made; the dialog keeps nothing of its own.
class PreferencesDialog : public FramedDialog {
    Q_OBJECT
  public:
    // background: the palette index chosen as Background now, the colour "Same as
    // background" stands for. "Load palette file…" asks through dialogs.
    PreferencesDialog(const Preferences& current, int background, Dialogs& dialogs,
                      QWidget* parent);

  signals:
    void compress_d800_changed(bool on);
    void inline_sheet_changed(bool on);
    void border_colour_changed(int colour);  // a palette index or SAME_AS_BACKGROUND
    void source_syntax_changed(SourceSyntax syntax);
    void reload_on_change_changed(bool on);
    void pixel_shape_changed(PixelShape shape);
    void scale_filter_changed(ScaleFilter filter);
    void palette_changed(const tessel::Palette& palette);

  private:
    int _add_check_box(QGridLayout* grid, int row, const QString& text, const QString& hint,
                       bool checked, void (PreferencesDialog::*changed)(bool));
    int _add_border_row(QGridLayout* grid, int row, int border_colour);
    int _add_syntax_row(QGridLayout* grid, int row, SourceSyntax syntax);
    int _add_scaling_rows(QGridLayout* grid, int row, const Preferences& current);
    int _add_palette_row(QGridLayout* grid, int row, const Preferences& current, Dialogs& dialogs);
    void _show_border_colour(int colour);

    int _background;
    int _border_colour;
    Palette _palette;  // the swatch's colours
    Swatch* _swatch = nullptr;
};

}  // namespace tessel::gui
