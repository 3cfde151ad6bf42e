// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

#include "icon_cache.h"
#include "tessel/editor_exports.h"
#include "tessel/scaling.h"
#include "tessel/settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tessel::gui {

class CharsetGroup;
class ImageBox;
class PictureList;
class Swatch;
class TileSettings;
class Thumbnail;

// The six colour settings of the panel, each a combo box of the sixteen palette colours.
enum class ColourSetting { Background, Bg1, Bg2, Bg3, Mc0, Mc1 };

// The left panel: the source image box, the picture list, the conversion settings, the action
// buttons, the progress bar and the status line. It holds the settings; the window reads them when
// an action starts and learns of the buttons through the signals below.
class SettingsPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MIN_WIDTH = 290;

    SettingsPanel(const IconSource& icon, QWidget* parent = nullptr);

    // ---- The settings, as they stand ----
    ScreenMode mode() const;
    // "Size": how the picture is brought to the C64 screen, FitMode::None for "Keep size".
    FitMode fit_mode() const;
    int colour(ColourSetting setting) const;  // palette index
    void set_colour(ColourSetting setting, int palette_index);
    // All six colours into the settings, whatever the mode: the background (also ECM's BG0),
    // MC0, MC1 and ECM's BG1-BG3.
    void read_colours(ConversionSettings& settings) const;
    // Sets the colours of settings.mode's rows (those shown in that mode) to the settings'
    // (in ECM its backgrounds must be given).
    void set_mode_colours(ConversionSettings settings);
    // The swatches show the palette's colours from now on.
    void set_palette(const Palette& palette);
    bool unrestricted() const;
    // The budget of the next conversion: MAX_CHARS while "unrestricted" is checked, else the
    // number in the field raised to at least 1. Throws std::invalid_argument when the field
    // holds no whole number.
    int character_budget() const;
    DitherMethod dithering() const;
    bool one_to_one() const;
    // "Optimise character set", ticked (whether or not 1:1 leaves it anything to do).
    bool optimise() const;
    // "Tiles" and "Max tiles".
    TileSettings* tiles() const { return _tiles; }
    QColor grid_colour() const;  // of the grid lines and the hover highlight
    // "Convert automatically", ticked.
    bool auto_convert() const;
    // Fixed characters, reserved slots and one colour per character.
    CharsetGroup* charset_group() const { return _charset; }

    // ---- What other operations change ----
    QPushButton* convert_button() const { return _btn_convert; }
    QPushButton* prg_button() const { return _btn_prg; }
    QPushButton* charpad_button() const { return _btn_charpad; }
    QPushButton* petmate_button() const { return _btn_petmate; }
    // "Save Petmate workspace (.petmate)…" is disabled while the result shown is one Petmate
    // cannot take, its tooltip saying why.
    void show_petmate_refusal(std::optional<PetmateRefusal> refusal, int n_chars);
    QProgressBar* progress() const { return _progress; }
    Thumbnail* thumbnail() const;
    // The pictures converted together, under the Image box.
    PictureList* pictures() const { return _pictures; }
    Swatch* swatch(ColourSetting setting) const {
        return _colour_rows[static_cast<int>(setting)].swatch;
    }
    void set_status(const QString& text);
    QString status() const;
    // Shows the loaded file's name in the file label.
    void set_file_name(const QString& name);

    // ---- Handlers ----
    // Shows the rows, label, guess button and budget limit of the selected mode.
    void _on_mode();
    // Greys the max chars field out while "unrestricted" is checked.
    void _on_unrestricted();

  signals:
    void open_requested();
    void refresh_requested();
    void guess_requested(ScreenMode mode);
    void convert_requested();
    void prg_requested();
    void charpad_requested();
    void petmate_requested();
    void copy_command_requested();
    void preferences_requested();
    void about_requested();
    void grid_colour_changed();
    // A setting a conversion reads changed: mode, a colour, the budget, dithering, 1:1,
    // optimise, or the character set group's.
    void settings_changed();

  private:
    struct ColourRow {
        QLabel* label;
        QComboBox* combo;
        Swatch* swatch;
        std::optional<ScreenMode> only_in;  // the one mode it is shown in; nothing: all
    };

    QWidget* _build_settings_box();
    QButtonGroup* _add_radio_row(QGridLayout* grid, int row, const QString& label_text,
                                 const QStringList& texts, int gap, int gap_after_last);
    // The label "{description}:", the palette combo box and its swatch.
    ColourRow _add_colour_row(QGridLayout* grid, int row, const QString& description,
                              int default_index);
    void _add_max_chars_row(QGridLayout* grid, int row);
    void _add_size_row(QGridLayout* grid, int row);
    void _add_dithering_row(QGridLayout* grid, int row);
    QPushButton* _button(const QString& text, const char* icon_name);
    // Convert with "Convert automatically" beside it.
    QLayout* _build_convert_row();
    QPushButton* _build_copy_command_button();
    void _report_setting_changes();

    IconSource _icon;
    Palette _palette;  // the swatches' colours
    ImageBox* _image_box = nullptr;
    PictureList* _pictures = nullptr;
    CharsetGroup* _charset = nullptr;
    QButtonGroup* _mode_group = nullptr;
    QButtonGroup* _size_group = nullptr;
    QLabel* _lbl_bg = nullptr;
    std::array<ColourRow, 6> _colour_rows{};  // by ColourSetting
    QSpinBox* _max_chars = nullptr;
    QCheckBox* _unrestricted = nullptr;
    QComboBox* _dither = nullptr;
    QCheckBox* _one_to_one = nullptr;
    QCheckBox* _optimise = nullptr;
    QButtonGroup* _grid_colour_group = nullptr;
    TileSettings* _tiles = nullptr;
    std::array<QPushButton*, 3> _guess_buttons{};  // by mode radio, one shown at a time
    QPushButton* _btn_convert = nullptr;
    QCheckBox* _auto_convert = nullptr;
    QPushButton* _btn_prg = nullptr;
    QPushButton* _btn_charpad = nullptr;
    QPushButton* _btn_petmate = nullptr;
    QProgressBar* _progress = nullptr;
    QLabel* _lbl_status = nullptr;
};

}  // namespace tessel::gui
