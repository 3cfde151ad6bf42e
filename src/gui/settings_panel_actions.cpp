// SPDX-License-Identifier: MIT

// The settings panel's action buttons and what it reports of its settings: Convert with
// "Convert automatically" beside it, "Copy command line", and a signal for every change a
// conversion reads.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

#include "charset_group.h"
#include "settings_panel.h"
#include "shortcuts.h"
#include "tile_settings.h"

namespace tessel::gui {

QLayout* SettingsPanel::_build_convert_row() {
    _auto_convert = new QCheckBox(QStringLiteral("Convert automatically"));
    _auto_convert->setAccessibleDescription(
        QStringLiteral("Converts again whenever a setting changes or the picture is loaded"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(_btn_convert, 1);
    row->addWidget(_auto_convert);
    return row;
}

// Toggled and changed, not clicked: a change made from the keyboard, by assistive technology
// or in code (a colour guess) counts as well.
void SettingsPanel::_report_setting_changes() {
    const auto changed = [this] { emit settings_changed(); };
    for (QButtonGroup* group : {_mode_group, _size_group})
        connect(group, &QButtonGroup::idToggled, this, [changed](int, bool checked) {
            if (checked) changed();
        });
    for (const ColourRow& row : _colour_rows)
        connect(row.combo, &QComboBox::currentIndexChanged, this, changed);
    connect(_max_chars, &QSpinBox::valueChanged, this, changed);
    connect(_dither, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* box : {_unrestricted, _one_to_one, _optimise})
        connect(box, &QCheckBox::toggled, this, changed);
    connect(_charset, &CharsetGroup::changed, this, changed);
    connect(_tiles, &TileSettings::changed, this, changed);
}

QPushButton* SettingsPanel::_build_copy_command_button() {
    QPushButton* button = _button(QStringLiteral("Copy command line"), "copy");
    button->setAccessibleDescription(
        QStringLiteral("Copies the tesselrun command that writes this result's files"));
    shortcuts::give(button, shortcuts::COPY_COMMAND_LINE);
    connect(button, &QPushButton::clicked, this, &SettingsPanel::copy_command_requested);
    return button;
}

bool SettingsPanel::auto_convert() const {
    return _auto_convert->isChecked();
}

}  // namespace tessel::gui
