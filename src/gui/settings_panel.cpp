#include "settings_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

#include "swatch.h"
#include "tessel/converter.h"
#include "tessel/palette.h"
#include "theme.h"

namespace tessel::gui {

namespace {

struct Choice {
    const char* text;
    const char* value;
};

constexpr Choice MODES[] = {{"Multi Colour", "MC"}, {"Hi Res", "HI"}, {"ECM", "ECM"}};
constexpr const char* DITHER_METHODS[] = {"None", "Floyd-Steinberg", "Atkinson", "Diffuse",
                                          "Levenshtein"};
constexpr const char* GRID_COLOURS[] = {"Purple", "Gray", "Green"};

constexpr int BOX_PADDING = 8;    // inside the "Image" and "Settings" boxes
constexpr int ROW_SPACING = 6;    // 3 pixels above and below every settings row
constexpr int COMBO_CHARS = 20;   // width of the combo boxes, in characters
constexpr int SPIN_CHARS = 7;     // width of the max chars field, in characters
constexpr int FILE_WRAP = 220;    // the file label wraps at this width
constexpr int STATUS_WRAP = 270;  // the status line wraps at this width

void remove_margins(QLayout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
}

// A row of widgets placed left to right with the given space after each. A layout, not a
// widget of its own: the widgets stay siblings of the row's label, which names them for
// assistive technology.
QHBoxLayout* left_aligned_row(std::initializer_list<std::pair<QWidget*, int>> items) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    for (const auto& [widget, space_after] : items) {
        layout->addWidget(widget);
        layout->addSpacing(space_after);
    }
    layout->addStretch(1);
    return layout;
}

void set_visible(const std::vector<QWidget*>& widgets, bool visible) {
    for (QWidget* widget : widgets)
        widget->setVisible(visible);
}

}  // namespace

SettingsPanel::SettingsPanel(const IconSource& icon, QWidget* parent)
    : QWidget(parent), _icon(icon) {
    auto* column = new QVBoxLayout(this);
    remove_margins(column);
    column->setSpacing(0);
    column->addWidget(_build_image_box());
    column->addSpacing(8);
    column->addWidget(_build_settings_box());
    column->addSpacing(8);

    // The guess buttons share one row; only the selected mode's is shown.
    _btn_guess_hi = _button(QStringLiteral("Guess HI colours"), "bulb");
    _btn_guess_mc = _button(QStringLiteral("Guess MC colours"), "bulb");
    _btn_guess_ecm = _button(QStringLiteral("Guess ECM colours"), "bulb");
    auto* guess_row = new QHBoxLayout;
    for (QPushButton* button : {_btn_guess_hi, _btn_guess_mc, _btn_guess_ecm})
        guess_row->addWidget(button);
    column->addLayout(guess_row);
    column->addSpacing(4);
    connect(_btn_guess_hi, &QPushButton::clicked, this, [this] { emit guess_requested("HI"); });
    connect(_btn_guess_mc, &QPushButton::clicked, this, [this] { emit guess_requested("MC"); });
    connect(_btn_guess_ecm, &QPushButton::clicked, this, [this] { emit guess_requested("ECM"); });
    _on_mode();

    _btn_convert = _button(QStringLiteral("Convert"), "play");
    _btn_convert->setObjectName(theme::CONVERT_BUTTON);
    _btn_prg = _button(QStringLiteral("Export C64 executable"), "joystick");
    _btn_prg->setObjectName(theme::PRG_BUTTON);
    QPushButton* prefs = _button(QStringLiteral("Preferences"), "gear");
    QPushButton* about = _button(QStringLiteral("About"), "info");
    connect(_btn_convert, &QPushButton::clicked, this, &SettingsPanel::convert_requested);
    connect(_btn_prg, &QPushButton::clicked, this, &SettingsPanel::prg_requested);
    connect(prefs, &QPushButton::clicked, this, &SettingsPanel::preferences_requested);
    connect(about, &QPushButton::clicked, this, &SettingsPanel::about_requested);
    for (const auto& [button, gap] : {std::pair{_btn_convert, 4}, std::pair{_btn_prg, 4},
                                      std::pair{prefs, 4}, std::pair{about, 6}}) {
        column->addWidget(button);
        column->addSpacing(gap);
    }

    _progress = new QProgressBar;
    _progress->setRange(0, 1);
    _progress->setValue(0);
    _progress->setTextVisible(false);
    _progress->hide();
    column->addWidget(_progress);
    column->addSpacing(4);

    _lbl_status = new QLabel;
    _lbl_status->setObjectName(theme::STATUS_LINE);
    _lbl_status->setWordWrap(true);
    _lbl_status->setMaximumWidth(STATUS_WRAP);
    _lbl_status->setAccessibleDescription(QStringLiteral("Status"));
    column->addWidget(_lbl_status);
    column->addStretch(1);
}

QWidget* SettingsPanel::_build_image_box() {
    auto* box = new QGroupBox(QStringLiteral("Image"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(BOX_PADDING, BOX_PADDING, BOX_PADDING, BOX_PADDING);
    layout->setSpacing(0);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);  // 2 pixels on each button's inner side
    QPushButton* open = _button(QStringLiteral("Open PNG…"), nullptr);
    QPushButton* refresh = _button(QStringLiteral("Refresh"), "refresh");
    buttons->addWidget(open, 1);
    buttons->addWidget(refresh, 1);
    connect(open, &QPushButton::clicked, this, &SettingsPanel::open_requested);
    connect(refresh, &QPushButton::clicked, this, &SettingsPanel::refresh_requested);
    layout->addLayout(buttons);

    _lbl_file = new QLabel(QStringLiteral("(no file selected)"));
    _lbl_file->setObjectName(theme::FILE_LABEL);
    _lbl_file->setWordWrap(true);
    _lbl_file->setMaximumWidth(FILE_WRAP);
    _lbl_file->setAccessibleDescription(QStringLiteral("File"));
    layout->addSpacing(4);
    layout->addWidget(_lbl_file);
    layout->addSpacing(2);

    _thumbnail = new Thumbnail;
    layout->addSpacing(4);
    layout->addWidget(_thumbnail, 0, Qt::AlignHCenter);
    return box;
}

QWidget* SettingsPanel::_build_settings_box() {
    auto* box = new QGroupBox(QStringLiteral("Settings"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(BOX_PADDING, BOX_PADDING, BOX_PADDING, BOX_PADDING);
    grid->setVerticalSpacing(ROW_SPACING);
    grid->setHorizontalSpacing(6);
    grid->setColumnStretch(1, 1);

    _add_mode_row(grid, 0);
    const auto colour_row = [&](ColourSetting setting, int row, const char* text,
                                const char* description, int default_index) {
        _colour_rows[static_cast<int>(setting)] = _add_colour_row(
            grid, row, QString::fromUtf8(text), QString::fromUtf8(description), default_index);
    };
    colour_row(ColourSetting::Background, 1, "Background:", "Background", 0);
    colour_row(ColourSetting::Bg1, 2, "BG1:", "BG1", 1);
    colour_row(ColourSetting::Bg2, 3, "BG2:", "BG2", 2);
    colour_row(ColourSetting::Bg3, 4, "BG3:", "BG3", 3);
    colour_row(ColourSetting::Mc0, 5, "MC0:", "MC0", 1);
    colour_row(ColourSetting::Mc1, 6, "MC1:", "MC1", 2);
    _lbl_bg = _colour_rows[static_cast<int>(ColourSetting::Background)].label;
    _add_max_chars_row(grid, 7);
    _add_dithering_row(grid, 8);
    _one_to_one = new QCheckBox(QStringLiteral("1:1 conversion (no char reuse)"));
    grid->addWidget(_one_to_one, 9, 0, 1, 2, Qt::AlignLeft);
    // In 1:1 mode every block has its own character: there is nothing to optimise.
    _optimise = new QCheckBox(QStringLiteral("Optimise character set (slower)"));
    _optimise->setAccessibleDescription(
        QStringLiteral("Over the character budget, choose the characters that draw the picture "
                       "best"));
    grid->addWidget(_optimise, 10, 0, 1, 2, Qt::AlignLeft);
    connect(_one_to_one, &QCheckBox::toggled, _optimise, &QCheckBox::setDisabled);
    _add_grid_colour_row(grid, 11);

    for (ColourSetting setting : {ColourSetting::Mc0, ColourSetting::Mc1}) {
        const ColourRow& row = _colour_rows[static_cast<int>(setting)];
        _mc_rows.insert(_mc_rows.end(), {row.label, row.combo, row.swatch});
    }
    for (ColourSetting setting : {ColourSetting::Bg1, ColourSetting::Bg2, ColourSetting::Bg3}) {
        const ColourRow& row = _colour_rows[static_cast<int>(setting)];
        _ecm_rows.insert(_ecm_rows.end(), {row.label, row.combo, row.swatch});
    }
    return box;
}

void SettingsPanel::_add_mode_row(QGridLayout* grid, int row) {
    _mode_group = new QButtonGroup(this);
    std::vector<std::pair<QWidget*, int>> items;
    for (int id = 0; id < static_cast<int>(std::size(MODES)); ++id) {
        auto* radio = new QRadioButton(QString::fromUtf8(MODES[id].text));
        _mode_group->addButton(radio, id);
        if (id > 0) items.back().second = 8;  // 8 pixels left of "Hi Res" and "ECM"
        items.emplace_back(radio, 0);
    }
    _mode_group->button(0)->setChecked(true);  // "Multi Colour"
    connect(_mode_group, &QButtonGroup::idClicked, this, [this] { _on_mode(); });

    auto* label = new QLabel(QStringLiteral("Mode:"));
    label->setBuddy(_mode_group->button(0));
    grid->addWidget(label, row, 0);
    grid->addLayout(left_aligned_row({items[0], items[1], items[2]}), row, 1, 1, 2);
}

SettingsPanel::ColourRow SettingsPanel::_add_colour_row(QGridLayout* grid, int row,
                                                        const QString& text,
                                                        const QString& description,
                                                        int default_index) {
    auto* label = new QLabel(text);
    auto* combo = new QComboBox;
    for (const std::string& entry : Palette::COMBO)
        combo->addItem(QString::fromStdString(entry));
    combo->setCurrentIndex(default_index);
    combo->setMinimumContentsLength(COMBO_CHARS);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setAccessibleDescription(description);
    label->setBuddy(combo);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addWidget(combo, row, 1);
    Swatch* swatch = _make_swatch(grid, row);
    swatch->setAccessibleName(description + QStringLiteral(" swatch"));
    _update_swatch(swatch, combo);
    connect(combo, &QComboBox::currentIndexChanged, swatch,
            [this, swatch, combo] { _update_swatch(swatch, combo); });
    return {label, combo, swatch};
}

void SettingsPanel::_add_max_chars_row(QGridLayout* grid, int row) {
    _sb_max = new QSpinBox;
    _sb_max->setRange(1, Converter::MAX_CHARS);
    _sb_max->setValue(Converter::CHARS_PER_SET);
    // A typed 0 becomes 1, not the previous value, when the field is left.
    _sb_max->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    _sb_max->setAccessibleDescription(QStringLiteral("Max chars"));
    _sb_max->ensurePolished();
    const int text_width = _sb_max->fontMetrics().horizontalAdvance(QString(SPIN_CHARS, '0'));
    _sb_max->setMinimumWidth(text_width + _sb_max->sizeHint().width() -
                             _sb_max->fontMetrics().horizontalAdvance(QStringLiteral("2048")));
    _unrestricted = new QCheckBox(QStringLiteral("unrestricted"));
    connect(_unrestricted, &QCheckBox::toggled, this, [this] { _on_unrestricted(); });

    auto* label = new QLabel(QStringLiteral("Max chars:"));
    label->setBuddy(_sb_max);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addLayout(left_aligned_row({{_sb_max, 8}, {_unrestricted, 0}}), row, 1, 1, 2);
}

void SettingsPanel::_add_dithering_row(QGridLayout* grid, int row) {
    _dither = new QComboBox;
    for (const char* method : DITHER_METHODS)
        _dither->addItem(QString::fromUtf8(method));
    _dither->setMinimumContentsLength(COMBO_CHARS);
    _dither->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _dither->setAccessibleDescription(QStringLiteral("Dithering"));
    auto* label = new QLabel(QStringLiteral("Dithering:"));
    label->setBuddy(_dither);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addWidget(_dither, row, 1);
}

void SettingsPanel::_add_grid_colour_row(QGridLayout* grid, int row) {
    _grid_colour_group = new QButtonGroup(this);
    std::vector<std::pair<QWidget*, int>> items;
    for (int id = 0; id < static_cast<int>(std::size(GRID_COLOURS)); ++id) {
        auto* radio = new QRadioButton(QString::fromUtf8(GRID_COLOURS[id]));
        _grid_colour_group->addButton(radio, id);
        items.emplace_back(radio, 6);
    }
    _grid_colour_group->button(0)->setChecked(true);
    connect(_grid_colour_group, &QButtonGroup::idClicked, this,
            &SettingsPanel::grid_colour_changed);

    auto* label = new QLabel(QStringLiteral("Grid colour:"));
    label->setBuddy(_grid_colour_group->button(0));
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addLayout(left_aligned_row({items[0], items[1], items[2]}), row, 1, 1, 2);
}

QPushButton* SettingsPanel::_button(const QString& text, const char* icon_name) {
    auto* button = new QPushButton(text);
    if (icon_name != nullptr) {
        const QIcon icon = _icon(icon_name);
        if (!icon.isNull()) {
            button->setIcon(icon);
            button->setIconSize(QSize(18, 18));
        }
    }
    return button;
}

Swatch* SettingsPanel::_make_swatch(QGridLayout* grid, int row) {
    auto* swatch = new Swatch;
    grid->addWidget(swatch, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    return swatch;
}

void SettingsPanel::_update_swatch(Swatch* swatch, const QComboBox* combo) {
    const int index = std::clamp(combo->currentIndex(), 0, Palette::SIZE - 1);
    swatch->set_colour(QColor(QString::fromStdString(Palette().hex(index))));
}

// ---- Settings ----

QString SettingsPanel::mode() const {
    return QString::fromUtf8(MODES[std::max(0, _mode_group->checkedId())].value);
}

int SettingsPanel::colour(ColourSetting setting) const {
    return _colour_rows[static_cast<int>(setting)].combo->currentIndex();
}

void SettingsPanel::set_colour(ColourSetting setting, int palette_index) {
    _colour_rows[static_cast<int>(setting)].combo->setCurrentIndex(palette_index);
}

bool SettingsPanel::unrestricted() const {
    return _unrestricted->isChecked();
}

int SettingsPanel::character_budget() const {
    if (unrestricted()) return Converter::MAX_CHARS;
    bool whole_number = false;
    const int typed = _sb_max->cleanText().toInt(&whole_number);
    if (!whole_number) throw std::invalid_argument("Max chars must be a whole number.");
    return std::max(1, typed);
}

QString SettingsPanel::dithering() const {
    return _dither->currentText();
}

bool SettingsPanel::one_to_one() const {
    return _one_to_one->isChecked();
}

bool SettingsPanel::optimise() const {
    return _optimise->isChecked();
}

QString SettingsPanel::grid_colour() const {
    return QString::fromUtf8(GRID_COLOURS[std::max(0, _grid_colour_group->checkedId())]);
}

// ---- What other operations change ----

void SettingsPanel::set_status(const QString& text) {
    _lbl_status->setText(text);
}

QString SettingsPanel::status() const {
    return _lbl_status->text();
}

void SettingsPanel::set_file_name(const QString& name) {
    _lbl_file->setText(name);
    _lbl_file->setProperty(theme::FILE_LOADED, true);
    // A changed property takes a new look only when the style sheet is applied again.
    _lbl_file->style()->unpolish(_lbl_file);
    _lbl_file->style()->polish(_lbl_file);
}

// ---- Handlers ----

void SettingsPanel::_on_mode() {
    const QString selected = mode();
    set_visible(_mc_rows, selected == QLatin1String("MC"));
    set_visible(_ecm_rows, selected == QLatin1String("ECM"));
    for (QPushButton* button : {_btn_guess_hi, _btn_guess_mc, _btn_guess_ecm})
        button->hide();
    if (selected == QLatin1String("HI")) _btn_guess_hi->show();
    if (selected == QLatin1String("MC")) _btn_guess_mc->show();
    if (selected == QLatin1String("ECM")) _btn_guess_ecm->show();
    if (selected == QLatin1String("ECM")) {
        _lbl_bg->setText(QStringLiteral("BG0:"));
        // Lowering the bound clamps a larger value to 64; a smaller one is kept.
        _sb_max->setMaximum(Converter::ECM_MAX_CHARS);
    } else {
        _lbl_bg->setText(QStringLiteral("Background:"));
        _sb_max->setMaximum(Converter::MAX_CHARS);
    }
}

void SettingsPanel::_on_unrestricted() {
    _sb_max->setEnabled(!_unrestricted->isChecked());
}

}  // namespace tessel::gui
