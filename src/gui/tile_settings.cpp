// SPDX-License-Identifier: MIT

#include "tile_settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <array>

namespace tessel::gui {

namespace {

// The sizes offered by name; the last entry takes W and H from the fields.
constexpr std::array<int, 4> SQUARE_SIDES{1, 2, 3, 4};  // 1: "Off"
// The index of the "W × H" entry, one past the named sizes (4 for four sides). It holds as long as
// the constructor adds that entry straight after them.
constexpr int OWN_SIZE = static_cast<int>(SQUARE_SIDES.size());

// The field has no parent yet; it gets one from the layout once the grid belongs to a widget.
QSpinBox* side_field(const QString& description) {
    auto* field = new QSpinBox;
    field->setRange(1, MAX_TILE_SIDE);
    field->setValue(2);
    field->setAccessibleDescription(description);
    return field;
}

}  // namespace

TileSettings::TileSettings(QGridLayout* grid, int row, QObject* parent) : QObject(parent) {
    _choice = new QComboBox;
    // Entries must follow the order of SQUARE_SIDES, because size() and set() use the combo box
    // index as the array index.
    for (int side : SQUARE_SIDES)
        _choice->addItem(side == 1 ? QStringLiteral("Off") : QStringLiteral("%1×%1").arg(side));
    _choice->addItem(QStringLiteral("W × H"));
    _choice->setAccessibleDescription(QStringLiteral("Tiles"));
    _width = side_field(QStringLiteral("Tile width in characters"));
    _height = side_field(QStringLiteral("Tile height in characters"));
    _times = new QLabel(QStringLiteral("×"));
    auto* label = new QLabel(QStringLiteral("Tiles:"));
    label->setBuddy(_choice);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(4);
    for (QWidget* widget : {static_cast<QWidget*>(_choice), static_cast<QWidget*>(_width),
                            static_cast<QWidget*>(_times), static_cast<QWidget*>(_height)})
        fields->addWidget(widget);
    fields->addStretch(1);
    grid->addWidget(label, row, 0, Qt::AlignLeft);
    grid->addLayout(fields, row, 1, 1, 2);

    _max = new QSpinBox;
    _max->setRange(0, MAX_TILES);
    // The special text replaces the minimum of the range, 0, which max_tiles() reports as no
    // limit.
    _max->setSpecialValueText(QStringLiteral("No limit"));
    _max->setAccessibleDescription(QStringLiteral("Max tiles"));
    auto* max_label = new QLabel(QStringLiteral("Max tiles:"));
    max_label->setBuddy(_max);
    grid->addWidget(max_label, row + 1, 0, Qt::AlignLeft);
    grid->addWidget(_max, row + 1, 1, Qt::AlignLeft);

    // Connected after the entries are added, since the first one already changes the current
    // index; hence the direct _show_fields() call at the end. The fields are updated before
    // changed() goes out.
    connect(_choice, &QComboBox::currentIndexChanged, this, [this] {
        _show_fields();
        emit changed();
    });
    for (QSpinBox* field : {_width, _height, _max})
        connect(field, &QSpinBox::valueChanged, this, &TileSettings::changed);
    _show_fields();
}

TileSize TileSettings::size() const {
    const int chosen = _choice->currentIndex();
    if (chosen == OWN_SIZE) return {_width->value(), _height->value()};
    // An index of -1 (nothing chosen) counts as 0, the "Off" entry, giving 1×1.
    const int side = SQUARE_SIDES[static_cast<std::size_t>(std::max(chosen, 0))];
    return {side, side};
}

// While tiles are off the field keeps its number, but 0 is returned.
int TileSettings::max_tiles() const {
    return size().on() ? _max->value() : 0;
}

// A square of a listed side selects its entry: 3×3 gives index 2. Others, such as 2×3, stay at
// OWN_SIZE and fill W and H.
void TileSettings::set(TileSize size, int max_tiles) {
    int chosen = OWN_SIZE;
    for (int k = 0; k < OWN_SIZE; ++k)
        if (size == TileSize{SQUARE_SIDES[static_cast<std::size_t>(k)],
                             SQUARE_SIDES[static_cast<std::size_t>(k)]})
            chosen = k;
    // W and H are set before the choice, so a listener called by the index change already reads
    // the new size. changed() can go out several times here, and the budget is new only at the
    // last step.
    if (chosen == OWN_SIZE) {
        _width->setValue(size.width);
        _height->setValue(size.height);
    }
    _choice->setCurrentIndex(chosen);
    _max->setValue(max_tiles);
}

void TileSettings::_show_fields() {
    const bool own = _choice->currentIndex() == OWN_SIZE;
    for (QWidget* widget : {static_cast<QWidget*>(_width), static_cast<QWidget*>(_times),
                            static_cast<QWidget*>(_height)})
        widget->setVisible(own);
    _max->setEnabled(size().on());
}

}  // namespace tessel::gui
