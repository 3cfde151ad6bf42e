// SPDX-License-Identifier: MIT

#include "charset_group.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <stdexcept>

#include "qt_bridge.h"
#include "tessel/c64.h"
#include "tessel/character_file.h"

namespace tessel::gui {

namespace {

// Builds the controls of a settings group and keeps beside them the patterns read from a character
// file, with the file's path and its watch. Loading, clearing and moving the slot refresh the
// label line before they signal a change, so a listener that reads back at once finds the new
// state. fixed(), reserved() and apply() read the controls when they are called; nothing typed is
// cached. The two free functions at the end turn a slot plan into marks and notes and use no state
// of the group.
const QString NOTHING_LOADED = QStringLiteral("No fixed characters");
const QString RESERVED_HINT = QStringLiteral("e.g. 0-63 or 0-63,128-191");

}  // namespace

// The layout on this group becomes the way its widgets get their parent and so their owner. The
// signals are connected last, after the ranges and texts are set, so construction emits no change.
CharsetGroup::CharsetGroup(const IconSource& icon, QWidget* parent)
    : QGroupBox(QStringLiteral("Character set"), parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);

    _load = icon_button(QStringLiteral("Load fixed characters…"), icon("folder"));
    _load->setAccessibleDescription(QStringLiteral("Fixed characters"));
    _load->setToolTip(QStringLiteral(
        "Characters kept as they are, from a raw file of 8-byte characters or a .64c file"));
    // As "Reset crop": back to none.
    _clear = icon_button(QStringLiteral("Clear"), icon("refresh"));
    _clear->setAccessibleDescription(QStringLiteral("No fixed characters"));
    _slot = new QSpinBox;
    // Slots count from 0, so the highest is MAX_CHARS - 1. This bounds the first fixed character
    // only; how many follow it is not looked at here.
    _slot->setRange(0, c64::MAX_CHARS - 1);
    _slot->setAccessibleName(QStringLiteral("At slot"));
    _slot->setAccessibleDescription(QStringLiteral("The slot of the first fixed character"));
    auto* slot_label = new QLabel(QStringLiteral("at slot"));
    slot_label->setBuddy(_slot);
    auto* load_row = new QHBoxLayout;
    load_row->setSpacing(6);
    load_row->addWidget(_load, 1);
    load_row->addWidget(slot_label);
    load_row->addWidget(_slot);
    load_row->addWidget(_clear);
    grid->addLayout(load_row, 0, 0, 1, 2);

    _loaded_line = new QLabel(NOTHING_LOADED);
    _loaded_line->setWordWrap(true);
    _loaded_line->setAccessibleDescription(QStringLiteral("Fixed characters loaded"));
    grid->addWidget(_loaded_line, 1, 0, 1, 2);

    _reserved = new QLineEdit;
    _reserved->setPlaceholderText(RESERVED_HINT);
    _reserved->setAccessibleDescription(QStringLiteral("Reserved slots"));
    _reserved->setToolTip(
        QStringLiteral("Slots kept empty: no character, no map entry (%1)").arg(RESERVED_HINT));
    auto* reserved_label = new QLabel(QStringLiteral("Reserved slots:"));
    reserved_label->setBuddy(_reserved);
    grid->addWidget(reserved_label, 2, 0, Qt::AlignLeft);
    grid->addWidget(_reserved, 2, 1);

    _char_colour = new QCheckBox(QStringLiteral("One colour per character"));
    _char_colour->setAccessibleDescription(QStringLiteral("One colour per character"));
    _char_colour->setToolTip(
        QStringLiteral("Every block shows its character's colour (Hi Res and Multi Colour)"));
    grid->addWidget(_char_colour, 3, 0, 1, 2, Qt::AlignLeft);

    connect(_load, &QPushButton::clicked, this, &CharsetGroup::load_requested);
    connect(_clear, &QPushButton::clicked, this, &CharsetGroup::clear);
    // The line names the slot, so it is refreshed at every step; with no patterns there is nothing
    // to move and changed() is held back.
    connect(_slot, &QSpinBox::valueChanged, this, [this] {
        _show_loaded();
        if (!_patterns.empty()) emit changed();
    });
    // textChanged comes with every keystroke, so listeners also hear of half-typed text, for which
    // reserved() may give nothing.
    connect(_reserved, &QLineEdit::textChanged, this, &CharsetGroup::changed);
    connect(_char_colour, &QCheckBox::toggled, this, &CharsetGroup::changed);
    _show_loaded();
}

void CharsetGroup::load(const std::filesystem::path& file) {
    // Reading comes first: if it throws, the patterns, the path and the watch stay as they were
    // and nothing is signalled.
    _patterns = read_character_file(file);
    // Loading the same path again keeps the running watch. The test needs the old _file, so it has
    // to stand before the assignment below.
    if (file != _file) _watch.watch(file);
    _watch.take_as_loaded();
    _file = file;
    _show_loaded();
    emit changed();
}

void CharsetGroup::clear() {
    // Taken before the patterns go, so that clearing an empty group signals nothing. The slot box
    // keeps its number for the next load.
    const bool had = !_patterns.empty();
    _patterns.clear();
    _file.clear();
    _watch.watch(std::vector<std::filesystem::path>{});
    _show_loaded();
    if (had) emit changed();
}

FixedCharacters CharsetGroup::fixed() const {
    return {_patterns, _slot->value()};
}

// Two empty answers must be told apart: blank text, spaces included, gives a present but empty
// list, while text that cannot be parsed gives no list. The blank case is settled before the
// parser is asked.
std::optional<std::vector<SlotRange>> CharsetGroup::reserved() const {
    const std::string text = _reserved->text().trimmed().toStdString();
    if (text.empty()) return std::vector<SlotRange>{};
    return parse_slot_ranges(text);
}

void CharsetGroup::apply(ConversionSettings& settings) const {
    // Checked before the first assignment, so a throw leaves settings untouched.
    const auto ranges = reserved();
    if (!ranges)
        throw std::invalid_argument(
            "Reserved slots must be slot ranges such as 0-63 or "
            "0-63,128-191 (got '" +
            _reserved->text().toStdString() + "').");
    settings.fixed = fixed();
    settings.reserved = *ranges;
    // The box keeps its tick while disabled, so the mode is tested again here; a tick made in one
    // mode then has no effect in a mode without the feature.
    settings.char_colour = _char_colour->isChecked() && char_colour_possible(settings.mode);
}

void CharsetGroup::set_mode(ScreenMode mode) {
    _char_colour->setEnabled(char_colour_possible(mode));
}

void CharsetGroup::_show_loaded() {
    _clear->setEnabled(!_patterns.empty());
    if (_patterns.empty()) {
        _loaded_line->setText(NOTHING_LOADED);
        return;
    }
    // The file name goes in last: each arg() fills the lowest marker left, so a name containing
    // "%2" would otherwise have that part replaced by the slot.
    _loaded_line->setText(QStringLiteral("%1 fixed from slot %2 — %3")
                              .arg(_patterns.size())
                              .arg(_slot->value())
                              .arg(to_qstring(_file.filename())));
}

// One mark for each shown slot, in the same order, so marks[n] belongs to shown[n]: with slot 0
// fixed and slot 5 free, showing 5, 0 gives None, Frame. Without a plan the list is empty, not
// filled with None.
std::vector<CellMark> sheet_marks(const CharsetSlots& plan, std::span<const int> shown) {
    std::vector<CellMark> marks;
    if (!plan.planned()) return marks;
    marks.reserve(shown.size());
    for (int slot : shown)
        marks.push_back(plan.is(slot, SlotUse::Fixed)      ? CellMark::Frame
                        : plan.is(slot, SlotUse::Reserved) ? CellMark::Hatch
                                                           : CellMark::None);
    return marks;
}

// The leading space lets the note be appended straight to a slot's name.
QString slot_note(const CharsetSlots& plan, int slot) {
    if (plan.is(slot, SlotUse::Fixed)) return QStringLiteral(" (fixed)");
    if (plan.is(slot, SlotUse::Reserved)) return QStringLiteral(" (reserved)");
    return {};
}

}  // namespace tessel::gui
