#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "icon_cache.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace tessel::gui {

class Swatch;
class Thumbnail;

// The six colour settings of the panel, each a combo box of the sixteen palette colours.
enum class ColourSetting { Background, Bg1, Bg2, Bg3, Mc0, Mc1 };

// The left panel: the source image box, the conversion settings, the action buttons, the
// progress bar and the status line. It holds the settings; the window reads them when an
// action starts and learns of the buttons through the signals below.
class SettingsPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr int MIN_WIDTH = 290;

    SettingsPanel(const IconSource& icon, QWidget* parent = nullptr);

    // ---- The settings, as they stand ----
    QString mode() const;                     // "MC", "HI" or "ECM"
    int colour(ColourSetting setting) const;  // palette index
    void set_colour(ColourSetting setting, int palette_index);
    bool unrestricted() const;
    // The budget of the next conversion: MAX_CHARS while "unrestricted" is checked, else the
    // number in the field raised to at least 1. Throws std::invalid_argument when the field
    // holds no whole number.
    int character_budget() const;
    QString dithering() const;
    bool one_to_one() const;
    // "Optimise character set", ticked (whether or not 1:1 leaves it anything to do).
    bool optimise() const;
    QString grid_colour() const;  // "Purple", "Gray" or "Green"

    // ---- What other operations change ----
    QPushButton* convert_button() const { return _btn_convert; }
    QPushButton* prg_button() const { return _btn_prg; }
    QProgressBar* progress() const { return _progress; }
    Thumbnail* thumbnail() const { return _thumbnail; }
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
    void guess_requested(const QString& mode);
    void convert_requested();
    void prg_requested();
    void preferences_requested();
    void about_requested();
    void grid_colour_changed();

  private:
    struct ColourRow {
        QLabel* label;
        QComboBox* combo;
        Swatch* swatch;
    };

    QWidget* _build_image_box();
    QWidget* _build_settings_box();
    void _add_mode_row(QGridLayout* grid, int row);
    ColourRow _add_colour_row(QGridLayout* grid, int row, const QString& text,
                              const QString& description, int default_index);
    void _add_max_chars_row(QGridLayout* grid, int row);
    void _add_dithering_row(QGridLayout* grid, int row);
    void _add_grid_colour_row(QGridLayout* grid, int row);
    QPushButton* _button(const QString& text, const char* icon_name);
    Swatch* _make_swatch(QGridLayout* grid, int row);
    void _update_swatch(Swatch* swatch, const QComboBox* combo);

    IconSource _icon;
    Thumbnail* _thumbnail = nullptr;
    QLabel* _lbl_file = nullptr;
    QButtonGroup* _mode_group = nullptr;
    QLabel* _lbl_bg = nullptr;
    std::array<ColourRow, 6> _colour_rows{};  // by ColourSetting
    std::vector<QWidget*> _mc_rows;
    std::vector<QWidget*> _ecm_rows;
    QSpinBox* _sb_max = nullptr;
    QCheckBox* _unrestricted = nullptr;
    QComboBox* _dither = nullptr;
    QCheckBox* _one_to_one = nullptr;
    QCheckBox* _optimise = nullptr;
    QButtonGroup* _grid_colour_group = nullptr;
    QPushButton* _btn_guess_hi = nullptr;
    QPushButton* _btn_guess_mc = nullptr;
    QPushButton* _btn_guess_ecm = nullptr;
    QPushButton* _btn_convert = nullptr;
    QPushButton* _btn_prg = nullptr;
    QProgressBar* _progress = nullptr;
    QLabel* _lbl_status = nullptr;
};

}  // namespace tessel::gui
