// SPDX-License-Identifier: MIT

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
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "canvas_overlays.h"
#include "charset_group.h"
#include "choice_row.h"
#include "image_box.h"
#include "picture_list.h"
#include "qt_bridge.h"
#include "scaling_choices.h"
#include "shortcuts.h"
#include "swatch.h"
#include "tessel/c64.h"
#include "tessel/palette.h"
#include "theme.h"
#include "tile_settings.h"

namespace tessel::gui {

namespace {

// Builds the settings column of the window and translates between its controls and the engine's
// conversion settings. The constructor creates the controls from tables such as MODES and
// COLOUR_CHOICES, whose positions double as button ids. Readers like mode(), read_colours() and
// character_budget() fetch the current state from the controls on demand. Clicks leave the panel
// as signals, while _on_mode() reshapes it for the selected screen mode. The palette is the shared
// state behind the swatches: their handlers look it up each time a colour changes.
struct ModeChoice {
    const char* text;  // of its radio button
    ScreenMode mode;
};
// In the order of the radio buttons; the first is the default.
constexpr ModeChoice MODES[] = {
    {"Multi Colour", ScreenMode::MC}, {"Hi Res", ScreenMode::HI}, {"ECM", ScreenMode::ECM}};

// A colour row: its setting, the description it is known by (its label adds a colon), its
// grid row, its default palette index, and the one mode it is shown in (nothing: all).
struct ColourChoice {
    ColourSetting setting;
    const char* description;
    int row;
    int default_index;
    std::optional<ScreenMode> only_in;
};
// Drives the building of the rows as well as read_colours() and set_mode_colours(). Grid rows 2 to
// 7 follow the mode and size rows, and the max chars row comes right after at 8, so a new colour
// shifts the rows below it.
constexpr ColourChoice COLOUR_CHOICES[] = {
    {ColourSetting::Background, "Background", 2, 0, std::nullopt},
    {ColourSetting::Bg1, "BG1", 3, 1, ScreenMode::ECM},
    {ColourSetting::Bg2, "BG2", 4, 2, ScreenMode::ECM},
    {ColourSetting::Bg3, "BG3", 5, 3, ScreenMode::ECM},
    {ColourSetting::Mc0, "MC0", 6, 1, ScreenMode::MC},
    {ColourSetting::Mc1, "MC1", 7, 2, ScreenMode::MC},
};

// Where a colour setting is held in conversion settings (BG1-BG3 among ECM's backgrounds,
// which must be given).
int& colour_field(ConversionSettings& settings, ColourSetting setting) {
    // For BG1 to BG3, value() throws std::bad_optional_access if ecm_bgs is empty, so callers fill
    // it first or ask only for colours of the mode in use.
    switch (setting) {
        case ColourSetting::Bg1:
            return settings.ecm_bgs.value()[1];
        case ColourSetting::Bg2:
            return settings.ecm_bgs.value()[2];
        case ColourSetting::Bg3:
            return settings.ecm_bgs.value()[3];
        case ColourSetting::Mc0:
            return settings.mc0;
        case ColourSetting::Mc1:
            return settings.mc1;
        // Background leaves the switch for the final return, which also gives the function a
        // result on every path. It maps to settings.bg, not to entry 0 of ecm_bgs; read_colours()
        // copies it there.
        case ColourSetting::Background:
            break;
    }
    return settings.bg;
}

// The editors' projects, and why Petmate cannot take a result.
const QString CHARPAD_TIP = QStringLiteral(
    "The character set, map and colours as a project of the character editor CharPad");
const QString PETMATE_TIP =
    QStringLiteral("The screen and its font as a workspace of the PETSCII editor Petmate");
const QString PETMATE_NOT_HIRES =
    QStringLiteral("Petmate shows hires screens only: convert in Hi Res for it");
// show_petmate_refusal() fills in both numbers.
const QString PETMATE_TOO_MANY_CHARS =
    QStringLiteral("Petmate takes at most %1 characters; this result has %2");

constexpr int BOX_PADDING = 8;    // inside the "Settings" box, as inside the "Image" box
constexpr int ROW_SPACING = 6;    // 3 pixels above and below every settings row
constexpr int COMBO_CHARS = 20;   // width of the combo boxes, in characters
constexpr int SPIN_CHARS = 7;     // width of the max chars field, in characters
constexpr int STATUS_WRAP = 270;  // the status line wraps at this width

void remove_margins(QLayout* layout) {
    layout->setContentsMargins(0, 0, 0, 0);
}

// A row of widgets placed left to right with the given space after each. A layout, not a
// widget of its own: the widgets stay siblings of the row's label, which names them for
// assistive technology.
QHBoxLayout* left_aligned_row(const std::vector<std::pair<QWidget*, int>>& items) {
    // Has no parent yet: the grid it is added to takes it over, and its widgets with it. The
    // layout's own spacing is zero so that only the given gaps count.
    auto* layout = new QHBoxLayout;
    layout->setSpacing(0);
    for (const auto& [widget, space_after] : items) {
        layout->addWidget(widget);
        layout->addSpacing(space_after);
    }
    // Takes up the spare width, so the widgets stay together at the left instead of spreading out.
    layout->addStretch(1);
    return layout;
}

}  // namespace

// The order of construction is also the order on screen, from top to bottom. Widgets are created
// without a parent and receive one when they join the column, which belongs to the panel.
SettingsPanel::SettingsPanel(const IconSource& icon, QWidget* parent)
    : QWidget(parent), _icon(icon) {
    auto* column = new QVBoxLayout(this);
    remove_margins(column);
    column->setSpacing(0);
    _image_box = new ImageBox(icon);
    connect(_image_box, &ImageBox::open_requested, this, &SettingsPanel::open_requested);
    connect(_image_box, &ImageBox::refresh_requested, this, &SettingsPanel::refresh_requested);
    column->addWidget(_image_box);
    column->addSpacing(8);
    _pictures = new PictureList(icon);
    column->addWidget(_pictures);
    column->addSpacing(8);
    column->addWidget(_build_settings_box());
    column->addSpacing(8);
    _charset = new CharsetGroup(icon);
    column->addWidget(_charset);
    column->addSpacing(8);

    // The guess buttons share one row; only the selected mode's is shown.
    auto* guess_row = new QHBoxLayout;
    // The index in MODES is both the radio button's id and the slot in _guess_buttons, which lets
    // _on_mode() match them.
    for (int id = 0; id < static_cast<int>(std::size(MODES)); ++id) {
        const ScreenMode mode = MODES[id].mode;
        QPushButton* button = _button(
            QStringLiteral("Guess %1 colours").arg(QLatin1String(screen_mode_name(mode))), "bulb");
        // mode is captured by value, because the loop variable is gone by the time the button is
        // clicked.
        connect(button, &QPushButton::clicked, this, [this, mode] { emit guess_requested(mode); });
        guess_row->addWidget(button);
        _guess_buttons[id] = button;
    }
    column->addLayout(guess_row);
    column->addSpacing(4);
    // The first radio button was checked before its signal was connected, so the panel has to be
    // put into the default mode by hand. This must wait until the colour rows, the max chars
    // field, the charset group and the guess buttons exist, as _on_mode() touches them all.
    _on_mode();

    _btn_convert = _button(QStringLiteral("Convert"), "play");
    _btn_convert->setObjectName(theme::CONVERT_BUTTON);
    shortcuts::give(_btn_convert, shortcuts::CONVERT);
    _btn_prg = _button(QStringLiteral("Export C64 executable"), "joystick");
    _btn_prg->setObjectName(theme::PRG_BUTTON);
    _btn_charpad = _button(QStringLiteral("Save CharPad project (.ctm)…"), "save");
    _btn_charpad->setToolTip(CHARPAD_TIP);
    _btn_petmate = _button(QStringLiteral("Save Petmate workspace (.petmate)…"), "save");
    _btn_petmate->setToolTip(PETMATE_TIP);
    QPushButton* prefs = _button(QStringLiteral("Preferences"), "gear");
    QPushButton* about = _button(QStringLiteral("About"), "info");
    // Signals connected to signals: the panel only passes the click on and leaves the work to
    // whoever listens.
    connect(_btn_convert, &QPushButton::clicked, this, &SettingsPanel::convert_requested);
    connect(_btn_prg, &QPushButton::clicked, this, &SettingsPanel::prg_requested);
    connect(_btn_charpad, &QPushButton::clicked, this, &SettingsPanel::charpad_requested);
    connect(_btn_petmate, &QPushButton::clicked, this, &SettingsPanel::petmate_requested);
    connect(prefs, &QPushButton::clicked, this, &SettingsPanel::preferences_requested);
    connect(about, &QPushButton::clicked, this, &SettingsPanel::about_requested);
    column->addLayout(_build_convert_row());
    column->addSpacing(4);
    // Each pair is a button and the space below it, in order from top to bottom.
    for (const auto& [button, gap] :
         {std::pair{_btn_prg, 4}, std::pair{_btn_charpad, 4}, std::pair{_btn_petmate, 4},
          std::pair{_build_copy_command_button(), 4}, std::pair{prefs, 4}, std::pair{about, 6}}) {
        column->addWidget(button);
        column->addSpacing(gap);
    }

    _progress = new QProgressBar;
    // A range of 0 to 1 keeps the idle bar empty; with 0 to 0 Qt would show its moving busy
    // indicator.
    _progress->setRange(0, 1);
    _progress->setValue(0);
    _progress->setTextVisible(false);
    _progress->hide();
    column->addWidget(_progress);
    column->addSpacing(4);

    _lbl_status = new QLabel;
    _lbl_status->setObjectName(theme::STATUS_LINE);
    _lbl_status->setWordWrap(true);
    // Together with the word wrap, this makes a long message grow downwards instead of widening
    // the panel.
    _lbl_status->setMaximumWidth(STATUS_WRAP);
    _lbl_status->setAccessibleDescription(QStringLiteral("Status"));
    column->addWidget(_lbl_status);
    column->addStretch(1);
    // Runs last, when all the controls exist and hold their defaults.
    _report_setting_changes();
}

// Lays out a grid with labels in column 0, fields in column 1 and colour swatches in column 2. Row
// numbers are fixed by hand: 0 mode, 1 size, 2 to 7 colours, 8 max chars, 9 dithering, 10 and 11
// check boxes, 12 grid colour, and tiles from 13. The calls that fill _mode_group, _size_group and
// the other members must come before anything reads them.
QWidget* SettingsPanel::_build_settings_box() {
    auto* box = new QGroupBox(QStringLiteral("Settings"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(BOX_PADDING, BOX_PADDING, BOX_PADDING, BOX_PADDING);
    grid->setVerticalSpacing(ROW_SPACING);
    grid->setHorizontalSpacing(6);
    // Spare width goes to the fields, so labels and swatches keep their own size.
    grid->setColumnStretch(1, 1);

    QStringList modes;
    for (const ModeChoice& choice : MODES)
        modes << QString::fromUtf8(choice.text);
    // 8 pixels left of "Hi Res" and "ECM".
    _mode_group = _add_radio_row(grid, 0, QStringLiteral("Mode:"), modes, 8, 0);
    // Toggled, not clicked: a radio checked from the keyboard, by assistive technology (its
    // "Toggle" action calls toggle(), which clicks nothing) or in code reshapes the panel too.
    connect(_mode_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) _on_mode();
    });
    _add_size_row(grid, 1);
    for (const ColourChoice& choice : COLOUR_CHOICES) {
        // The setting's enum value is the slot, not the position in COLOUR_CHOICES; colour() and
        // set_colour() rely on the same rule.
        ColourRow& row = _colour_rows[static_cast<int>(choice.setting)];
        row = _add_colour_row(grid, choice.row, QLatin1String(choice.description),
                              choice.default_index);
        // Set after the assignment, because _add_colour_row() returns a whole row with an empty
        // only_in that would overwrite it.
        row.only_in = choice.only_in;
    }
    // Kept apart because _on_mode() renames this one label between "Background:" and "BG0:".
    _lbl_bg = _colour_rows[static_cast<int>(ColourSetting::Background)].label;
    _add_max_chars_row(grid, 8);
    _add_dithering_row(grid, 9);
    _one_to_one = new QCheckBox(QStringLiteral("1:1 conversion (no char reuse)"));
    grid->addWidget(_one_to_one, 10, 0, 1, 2, Qt::AlignLeft);
    // In 1:1 mode every block has its own character: there is nothing to optimise.
    _optimise = new QCheckBox(QStringLiteral("Optimise character set (slower)"));
    _optimise->setAccessibleDescription(
        QStringLiteral("Over the character budget, choose the characters that draw the picture "
                       "best"));
    grid->addWidget(_optimise, 11, 0, 1, 2, Qt::AlignLeft);
    // Disabling leaves the tick as it is, so the earlier choice is there again once 1:1 is
    // switched off.
    connect(_one_to_one, &QCheckBox::toggled, _optimise, &QCheckBox::setDisabled);
    QStringList grid_colours;
    for (const GridChoice& choice : GRID_CHOICES)
        grid_colours << QString::fromUtf8(choice.name);
    _grid_colour_group =
        _add_radio_row(grid, 12, QStringLiteral("Grid colour:"), grid_colours, 6, 6);
    // Toggled, not clicked, as for the mode row.
    connect(_grid_colour_group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked) emit grid_colour_changed();
    });
    _tiles = new TileSettings(grid, 13, this);
    return box;
}

// The radio buttons of a row, their ids by position, the first checked; the row's label
// names the first for assistive technology.
QButtonGroup* SettingsPanel::_add_radio_row(QGridLayout* grid, int row, const QString& label_text,
                                            const QStringList& texts, int gap, int gap_after_last) {
    // texts must hold at least one entry, since the last item's gap and button 0 are used without
    // a check.
    auto* group = new QButtonGroup(this);
    std::vector<std::pair<QWidget*, int>> items;
    for (const QString& text : texts) {
        auto* radio = new QRadioButton(text);
        // The size before the radio is appended is its position, so the ids run 0, 1, 2 and can
        // index the table the texts came from.
        group->addButton(radio, static_cast<int>(items.size()));
        items.emplace_back(radio, gap);
    }
    items.back().second = gap_after_last;
    // Done before the caller connects idToggled, so building the row triggers no handler.
    group->button(0)->setChecked(true);

    auto* label = new QLabel(label_text);
    label->setBuddy(group->button(0));
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    // Spans columns 1 and 2, as this row has no swatch.
    grid->addLayout(left_aligned_row(items), row, 1, 1, 2);
    return group;
}

// The combo entries follow Palette::COMBO, so an entry's position serves as the palette index
// throughout the panel.
SettingsPanel::ColourRow SettingsPanel::_add_colour_row(QGridLayout* grid, int row,
                                                        const QString& description,
                                                        int default_index) {
    auto* label = new QLabel(description + QLatin1Char(':'));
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
    auto* swatch = new Swatch;
    grid->addWidget(swatch, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    swatch->setAccessibleName(description + QStringLiteral(" swatch"));
    // The default was selected before the connection below exists, so the first colour has to be
    // set directly.
    swatch->set_colour(palette_colour(_palette, combo->currentIndex()));
    // The handler reads _palette when it runs, not when it is connected, so a palette set later
    // applies without reconnecting.
    connect(combo, &QComboBox::currentIndexChanged, swatch,
            [this, swatch](int index) { swatch->set_colour(palette_colour(_palette, index)); });
    return {label, combo, swatch, std::nullopt};
}

void SettingsPanel::_add_max_chars_row(QGridLayout* grid, int row) {
    _max_chars = new QSpinBox;
    // This is the widest range; _on_mode() narrows it for ECM.
    _max_chars->setRange(1, c64::MAX_CHARS);
    _max_chars->setValue(c64::CHARS_PER_SET);
    // A typed 0 becomes 1, not the previous value, when the field is left.
    _max_chars->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    _max_chars->setAccessibleDescription(QStringLiteral("Max chars"));
    // Applies the style and its font first; otherwise the measurements below could be taken with a
    // different font.
    _max_chars->ensurePolished();
    const int text_width = _max_chars->fontMetrics().horizontalAdvance(QString(SPIN_CHARS, '0'));
    // The size hint less the width of the largest number leaves the frame and arrows, to which
    // room for SPIN_CHARS digits is added. If seven digits take 56 pixels, the hint is 72 and the
    // largest number takes 40, the minimum is 56 + 72 - 40 = 88.
    _max_chars->setMinimumWidth(
        text_width + _max_chars->sizeHint().width() -
        _max_chars->fontMetrics().horizontalAdvance(QString::number(c64::MAX_CHARS)));
    _unrestricted = new QCheckBox(QStringLiteral("unrestricted"));
    // Needs no first call: the box starts unticked and the field enabled, which already agree.
    connect(_unrestricted, &QCheckBox::toggled, this, [this] { _on_unrestricted(); });

    auto* label = new QLabel(QStringLiteral("Max chars:"));
    label->setBuddy(_max_chars);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addLayout(left_aligned_row({{_max_chars, 8}, {_unrestricted, 0}}), row, 1, 1, 2);
}

// "Size:" and its four choices, two to a line to keep the panel narrow. Only read when a
// conversion starts, so no change needs watching.
void SettingsPanel::_add_size_row(QGridLayout* grid, int row) {
    const ChoiceRow choices = choice_row(QStringLiteral("Size"), size_choice_texts(), 0, 2, 8);
    _size_group = choices.group;
    auto* label = new QLabel(QStringLiteral("Size:"));
    label->setBuddy(_size_group->button(0));
    // Aligned to the top so that the label stands beside the first of the two lines of choices.
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(choices.widget, row, 1, 1, 2);
}

void SettingsPanel::_add_dithering_row(QGridLayout* grid, int row) {
    _dither = new QComboBox;
    // Added in table order, because dithering() uses the selected position as an index into
    // DITHER_METHODS.
    for (const DitherMethodInfo& method : DITHER_METHODS)
        _dither->addItem(QLatin1String(method.name));
    _dither->setMinimumContentsLength(COMBO_CHARS);
    _dither->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _dither->setAccessibleDescription(QStringLiteral("Dithering"));
    auto* label = new QLabel(QStringLiteral("Dithering:"));
    label->setBuddy(_dither);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addWidget(_dither, row, 1);
}

// A null icon_name gives a button without an icon.
QPushButton* SettingsPanel::_button(const QString& text, const char* icon_name) {
    return icon_button(text, icon_name != nullptr ? _icon(icon_name) : QIcon());
}

// ---- Settings ----

ScreenMode SettingsPanel::mode() const {
    // checkedId() is -1 when nothing is checked; the maximum turns that into the first mode.
    return MODES[std::max(0, _mode_group->checkedId())].mode;
}

FitMode SettingsPanel::fit_mode() const {
    // Needs no guard against -1, since size_choice_fit() clamps the id.
    return size_choice_fit(_size_group->checkedId());
}

int SettingsPanel::colour(ColourSetting setting) const {
    return _colour_rows[static_cast<int>(setting)].combo->currentIndex();
}

void SettingsPanel::set_colour(ColourSetting setting, int palette_index) {
    // A changed index also makes the combo's signal repaint the swatch, so the two stay in step.
    _colour_rows[static_cast<int>(setting)].combo->setCurrentIndex(palette_index);
}

void SettingsPanel::read_colours(ConversionSettings& settings) const {
    // Creates the ECM backgrounds in every mode, because the loop reads all the rows, hidden ones
    // included, and colour_field() needs them for BG1 to BG3.
    settings.ecm_bgs.emplace();
    for (const ColourChoice& choice : COLOUR_CHOICES)
        colour_field(settings, choice.setting) = colour(choice.setting);
    // Entry 0 is the common background and has no row of its own. It is copied after the loop,
    // which is what sets bg. With the default colours the result is 0, 1, 2, 3.
    settings.ecm_bgs->front() = settings.bg;
}

// Takes a copy because colour_field() returns a reference that can be written through. Rows
// belonging to other modes are skipped and keep their colours; so settings for ECM must have
// ecm_bgs filled, while those for the other modes may leave it empty.
void SettingsPanel::set_mode_colours(ConversionSettings settings) {
    for (const ColourChoice& choice : COLOUR_CHOICES)
        if (!choice.only_in || *choice.only_in == settings.mode)
            set_colour(choice.setting, colour_field(settings, choice.setting));
}

void SettingsPanel::set_palette(const Palette& palette) {
    // Stored before the swatches are repainted, and kept for the handlers that run when a colour
    // is picked later.
    _palette = palette;
    for (const ColourRow& row : _colour_rows)
        row.swatch->set_colour(palette_colour(_palette, row.combo->currentIndex()));
}

bool SettingsPanel::unrestricted() const {
    return _unrestricted->isChecked();
}

int SettingsPanel::character_budget() const {
    // The field is not read in this case, so text left in it cannot cause an error.
    if (unrestricted()) return c64::MAX_CHARS;
    bool whole_number = false;
    // Reads the text as it stands in the field, which may not have been committed as the value
    // yet. An empty field fails the conversion and throws.
    const int typed = _max_chars->cleanText().toInt(&whole_number);
    if (!whole_number) throw std::invalid_argument("Max chars must be a whole number.");
    // A typed 0 counts as 1, matching the field's own correction when it is left.
    return std::max(1, typed);
}

DitherMethod SettingsPanel::dithering() const {
    // A combo without a selection reports -1, which becomes the first method.
    return DITHER_METHODS[std::max(0, _dither->currentIndex())].method;
}

bool SettingsPanel::one_to_one() const {
    return _one_to_one->isChecked();
}

bool SettingsPanel::optimise() const {
    return _optimise->isChecked();
}

QColor SettingsPanel::grid_colour() const {
    return QColor(GRID_CHOICES[std::max(0, _grid_colour_group->checkedId())].colour);
}

// ---- What other operations change ----

Thumbnail* SettingsPanel::thumbnail() const {
    return _image_box->thumbnail();
}

void SettingsPanel::set_file_name(const QString& name) {
    _image_box->set_file_name(name);
}

// The tooltip carries the reason for the disabled button and is restored when the refusal ends.
// n_chars is used only in the message about too many characters.
void SettingsPanel::show_petmate_refusal(std::optional<PetmateRefusal> refusal, int n_chars) {
    _btn_petmate->setEnabled(!refusal);
    if (!refusal)
        _btn_petmate->setToolTip(PETMATE_TIP);
    else if (*refusal == PetmateRefusal::NotHires)
        _btn_petmate->setToolTip(PETMATE_NOT_HIRES);
    else
        _btn_petmate->setToolTip(PETMATE_TOO_MANY_CHARS.arg(c64::CHARS_PER_SET).arg(n_chars));
}

void SettingsPanel::set_status(const QString& text) {
    _lbl_status->setText(text);
}

QString SettingsPanel::status() const {
    return _lbl_status->text();
}

// ---- Handlers ----

void SettingsPanel::_on_mode() {
    // Works from the checked button instead of a parameter, so the constructor and the signal can
    // both call it, and repeating it does no harm.
    const ScreenMode selected = mode();
    for (const ColourRow& row : _colour_rows) {
        const bool shown = !row.only_in || *row.only_in == selected;
        // The casts give the three pointers one common type, which the braced list needs.
        for (QWidget* part : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.combo),
                              static_cast<QWidget*>(row.swatch)})
            part->setVisible(shown);
    }
    for (int id = 0; id < static_cast<int>(std::size(MODES)); ++id)
        _guess_buttons[id]->setVisible(MODES[id].mode == selected);
    _charset->set_mode(selected);
    if (selected == ScreenMode::ECM) {
        _lbl_bg->setText(QStringLiteral("BG0:"));
        // Lowering the bound clamps a larger value to 64; a smaller one is kept.
        _max_chars->setMaximum(c64::ECM_MAX_CHARS);
    } else {
        _lbl_bg->setText(QStringLiteral("Background:"));
        // Raising the bound does not bring back a clamped value: 200 lowered to 64 by ECM stays 64
        // after a return to Hi Res.
        _max_chars->setMaximum(c64::MAX_CHARS);
    }
}

void SettingsPanel::_on_unrestricted() {
    // Only greys the field; its number is kept for when the box is unticked.
    _max_chars->setEnabled(!_unrestricted->isChecked());
}

}  // namespace tessel::gui
