// SPDX-License-Identifier: MIT

#include "picture_list.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "shortcuts.h"
#include "theme.h"

namespace tessel::gui {

namespace {

// Shows the pictures in a list with buttons beside it and a play row below, and turns clicks and
// selections into signals. Add, Remove and the move buttons only emit requests; the rows change
// when show_pictures() is called with the new entries. _shown is the row in force, or -1 for none,
// and is set only in select(), which both outside callers and _on_selection() use. select() blocks
// the list's signals, so just the user's own changes reach _on_selection(). It ends in
// _sync_buttons(), which enables the controls to suit the count and the row.
constexpr int BOX_PADDING = 8;  // as inside the "Image" box
constexpr int ROW_GAP = 4;
constexpr int BUTTON_ROWS = 4;  // the list beside the first three, Play beside the last

// The thumbnail centred on a tile of the list's icon size, so that every name starts at the
// same place.
QIcon list_icon(const QImage& thumbnail) {
    QPixmap tile(PictureList::ICON_SIZE);
    tile.fill(QColor(theme::CANVAS_COLOUR));
    // A null thumbnail leaves the plain tile, so its name still lines up with the others.
    if (!thumbnail.isNull()) {
        const QImage fitted =
            thumbnail.scaled(PictureList::ICON_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The painter ends with this block, before the tile is handed to the icon. On a tile of
        // 64x48, a 320x200 thumbnail would shrink to 64x40 and be drawn from y 4.
        QPainter painter(&tile);
        painter.drawImage((tile.width() - fitted.width()) / 2,
                          (tile.height() - fitted.height()) / 2, fitted);
    }
    return QIcon(tile);
}

}  // namespace

PictureList::PictureList(const IconSource& icon, QWidget* parent)
    : QGroupBox(QStringLiteral("Pictures"), parent) {
    // Created without a parent; the layout installed on this box gives it one when the list is
    // added.
    _list = new QListWidget;
    _list->setAccessibleName(QStringLiteral("Pictures"));
    _list->setAccessibleDescription(
        QStringLiteral("The pictures converted into one character set, in conversion order"));
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    _list->setIconSize(ICON_SIZE);
    // Holds because list_icon() makes every icon the same size, and it spares the view from
    // measuring each row.
    _list->setUniformItemSizes(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setTextElideMode(Qt::ElideMiddle);
    // As tall as the buttons beside it allow.
    _list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    connect(_list, &QListWidget::itemSelectionChanged, this, &PictureList::_on_selection);

    // The buttons in a column beside the list, Play and Delay under it: the window's height
    // is precious.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(BOX_PADDING, BOX_PADDING, BOX_PADDING, BOX_PADDING);
    layout->setSpacing(ROW_GAP);
    // The list spans rows 0 to 2 and the play row takes row 3, level with the fourth button.
    layout->addWidget(_list, 0, 0, BUTTON_ROWS - 1, 1);
    layout->addWidget(_build_play_row(), BUTTON_ROWS - 1, 0);
    // The buttons, Play and Delay must all exist before _add_list_keys() connects to them and
    // _sync_buttons() enables or disables them.
    _build_buttons(icon);
    int row = 0;
    for (QPushButton* button : {_add, _remove, _up, _down})
        layout->addWidget(button, row++, 1);
    layout->setColumnStretch(0, 1);
    _add_list_keys();
    _sync_buttons();
}

void PictureList::_build_buttons(const IconSource& icon) {
    _add = icon_button(QStringLiteral("Add pictures…"), icon("folder"));
    shortcuts::give(_add, shortcuts::ADD_PICTURES);
    _remove = icon_button(QStringLiteral("Remove picture"), icon("remove"));
    _remove->setToolTip(QStringLiteral("Remove picture (Delete in the list)"));
    _up = icon_button(QStringLiteral("Move up"), icon("up"));
    _up->setToolTip(QStringLiteral("Move up: converted one place earlier (Alt+Up in the list)"));
    _down = icon_button(QStringLiteral("Move down"), icon("down"));
    _down->setToolTip(
        QStringLiteral("Move down: converted one place later (Alt+Down in the list)"));
    connect(_add, &QPushButton::clicked, this, &PictureList::add_requested);
    // _shown is read at the moment of the click, so these connections stay right as the selection
    // moves.
    connect(_remove, &QPushButton::clicked, this, [this] { emit remove_requested(_shown); });
    connect(_up, &QPushButton::clicked, this, [this] { emit move_requested(_shown, -1); });
    connect(_down, &QPushButton::clicked, this, [this] { emit move_requested(_shown, 1); });
}

QWidget* PictureList::_build_play_row() {
    _play = new QCheckBox(QStringLiteral("Play"));
    _play->setAccessibleDescription(
        QStringLiteral("Shows the pictures one after another in the output tab"));
    _delay = new QSpinBox;
    _delay->setRange(0, MAX_DELAY);
    _delay->setSuffix(QStringLiteral(" /50 s"));
    // QSpinBox shows this text in place of its minimum value, so it stands for 0 only while the
    // range starts at 0.
    _delay->setSpecialValueText(QStringLiteral("until a key"));
    _delay->setAccessibleDescription(QStringLiteral("Delay"));
    _delay->setToolTip(
        QStringLiteral("How long the C64 program shows each picture, in fiftieths of a second "
                       "(-delay); at 0 it waits for a key, and Play steps every half second"));
    auto* label = new QLabel(QStringLiteral("Delay:"));
    label->setBuddy(_delay);
    connect(_play, &QCheckBox::toggled, this, &PictureList::play_toggled);
    connect(_delay, &QSpinBox::valueChanged, this, &PictureList::delay_changed);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(_play);
    layout->addStretch(1);
    layout->addWidget(label);
    layout->addWidget(_delay);
    return row;
}

void PictureList::_add_list_keys() {
    const auto key = [this](const QKeySequence& sequence, QPushButton* button) {
        // WidgetShortcut limits the keys to when the list itself has the focus, so Delete keeps
        // its usual meaning in other fields.
        auto* shortcut = new QShortcut(sequence, _list, nullptr, nullptr, Qt::WidgetShortcut);
        // click() does nothing on a disabled button, so the keys obey the same limits as the
        // mouse.
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    };
    key(QKeySequence(Qt::Key_Delete), _remove);
    key(QKeySequence(Qt::ALT | Qt::Key_Up), _up);
    key(QKeySequence(Qt::ALT | Qt::Key_Down), _down);
}

// The rows are changed in place, added or taken at the end: an assistive technology keeps the
// rows it knows, and the list its scroll position.
void PictureList::show_pictures(const QList<Entry>& entries, int selected) {
    {
        // Adding and removing rows can alter the selection, which must not be reported as the
        // user's choice.
        const QSignalBlocker quiet(_list);
        // takeItem() hands over ownership, so the item has to be deleted here. Going from 5
        // entries to 3 removes rows 4 and 3 and reuses the rest.
        while (_list->count() > entries.size())
            delete _list->takeItem(_list->count() - 1);
        while (_list->count() < entries.size())
            _list->addItem(new QListWidgetItem);
        for (int row = 0; row < entries.size(); ++row) {
            QListWidgetItem* item = _list->item(row);
            item->setText(entries[row].name);
            item->setToolTip(entries[row].path);
            item->setIcon(list_icon(entries[row].thumbnail));
        }
    }
    // Play's signals are not blocked, so if it was on, play_toggled tells the receiver to stop.
    if (entries.size() < 2) _play->setChecked(false);
    // Comes last because select() checks the row against the final count.
    select(selected);
}

void PictureList::select(int row) {
    // A row outside the list counts as no row.
    _shown = row >= 0 && row < _list->count() ? row : -1;
    {
        const QSignalBlocker quiet(_list);
        // ClearAndSelect drops any other selected row, leaving exactly one.
        if (_shown >= 0)
            _list->setCurrentRow(_shown, QItemSelectionModel::ClearAndSelect);
        else
            _list->clearSelection();
    }
    _list->viewport()->update();
    _sync_buttons();
}

void PictureList::show_thumbnail(int row, const QImage& thumbnail) {
    // item() returns null for a row that does not exist, and the thumbnail is then ignored.
    if (QListWidgetItem* item = _list->item(row)) item->setIcon(list_icon(thumbnail));
}

int PictureList::delay() const {
    return _delay->value();
}

// A selection is never left empty: the row shown comes back once whatever emptied it (an
// assistive technology's unselect, say) is done. Of two rows selected at once, the new one
// counts.
void PictureList::_on_selection() {
    const QList<QListWidgetItem*> items = _list->selectedItems();
    if (items.isEmpty()) {
        // The zero timer waits until the current event is handled. The selection is tested again
        // because a new row may have been chosen by then, and the timer is dropped if this box is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            if (_list->selectedItems().isEmpty()) select(_shown);
        });
        return;
    }
    // With row 2 shown and rows 2 and 5 selected, the loop settles on 5. With only row 2 selected
    // it stays at 2, and nothing is emitted.
    int row = _list->row(items.front());
    for (QListWidgetItem* item : items)
        if (_list->row(item) != _shown) row = _list->row(item);
    // Compared before select(), which overwrites _shown.
    const bool changed = row != _shown;
    select(row);  // the one row selected, and current for the arrow keys
    // Emitted after select(), so a receiver finds the list and the buttons already up to date.
    if (changed) emit picture_selected(row);
}

void PictureList::_sync_buttons() {
    const int count = _list->count();
    const bool several = count > 1;
    _remove->setEnabled(several);
    // Of three rows, row 0 can only move down and row 2 only up. A single picture disables
    // everything but Add.
    _up->setEnabled(several && _shown > 0);
    _down->setEnabled(several && _shown >= 0 && _shown < count - 1);
    _play->setEnabled(several);
    _delay->setEnabled(several);
}

}  // namespace tessel::gui
