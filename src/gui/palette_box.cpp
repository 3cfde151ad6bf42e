// SPDX-License-Identifier: MIT

#include "palette_box.h"

#include <QSignalBlocker>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <utility>

#include "dialogs.h"
#include "qt_bridge.h"
#include "tessel/palette_file.h"

namespace tessel::gui {

namespace {

// Offers the named palettes, at most one palette file and a load entry in a combo box, and tells
// them apart purely by row. The named ones fill rows 0 to NAMED - 1, the file takes row NAMED once
// there is one, and the load entry stays last. A user's choice arrives in _on_entry(), which emits
// the palette or starts the file dialog. Changes made by the code go through _select(), which
// blocks signals and keeps _shown equal to the entry in force.
constexpr int NAMED = static_cast<int>(NAMED_PALETTES.size());

QString name_of(const NamedPalette& named) {
    return QString::fromUtf8(named.name.data(), static_cast<qsizetype>(named.name.size()));
}

// "*.vpl *.gpl *.txt"
QString file_patterns() {
    QStringList patterns;
    for (std::string_view extension : PALETTE_FILE_EXTENSIONS)
        patterns << QLatin1Char('*') + QString::fromUtf8(extension);
    return patterns.join(QLatin1Char(' '));
}

}  // namespace

const QString PaletteBox::LOAD_ENTRY = QStringLiteral("Load palette file…");

PaletteBox::PaletteBox(const Palette& current, Dialogs& dialogs, QWidget* parent)
    : QComboBox(parent), _dialogs(dialogs) {
    for (const NamedPalette& named : NAMED_PALETTES) {
        addItem(name_of(named));
        setItemData(
            count() - 1,
            QString::fromUtf8(named.source.data(), static_cast<qsizetype>(named.source.size())),
            Qt::ToolTipRole);
    }
    addItem(LOAD_ENTRY);
    if (!current.file().empty()) {
        _file_palette = current;
        _show_file_entry();
    } else {
        // findText() gives -1 for a name not in the list; the first entry is selected then.
        _select(std::max(0, findText(QString::fromStdString(current.name()))));
    }
    // Connected last, so that filling the box above reports no choice.
    connect(this, &QComboBox::currentIndexChanged, this, &PaletteBox::_on_entry);
}

void PaletteBox::_on_entry(int entry) {
    // Qt reports -1 when no entry is current.
    if (entry == _shown || entry < 0) return;
    if (entry == count() - 1) return _load_file();
    _shown = entry;
    if (entry == _file_entry()) {
        emit palette_chosen(*_file_palette);
        return;
    }
    // The row doubles as the array index because the constructor adds the named palettes first and
    // in array order.
    emit palette_chosen(*named_palette(NAMED_PALETTES[entry].name));
}

// The entry in force stays selected while the file dialog is open, and after a cancel or a
// refusal.
void PaletteBox::_load_file() {
    // Going back first also lets the load entry be chosen again after a cancel:
    // currentIndexChanged fires only when the index really changes.
    _select(_shown);
    const QString chosen =
        _dialogs.open_file(window(), QStringLiteral("Load palette file"),
                           {{QStringLiteral("Palette files"), file_patterns()},
                            {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (chosen.isEmpty()) return;
    try {
        // If loading throws, the assignment never happens and the file palette loaded earlier is
        // kept.
        _file_palette = load_palette_file(to_path(chosen));
    } catch (const std::exception& error) {
        _dialogs.error(window(), QStringLiteral("Invalid palette file"),
                       QString::fromUtf8(error.what()));
        return;
    }
    _show_file_entry();
    emit palette_chosen(*_file_palette);
}

void PaletteBox::_show_file_entry() {
    const std::filesystem::path& file = _file_palette->file();
    const QString text = to_qstring(file.filename());
    const int entry = _file_entry();
    if (entry < 0) {
        const QSignalBlocker quiet(this);
        // Inserting at NAMED pushes the load entry down one row, so it remains the last one, as
        // _on_entry() expects.
        insertItem(NAMED, text);
    } else {
        setItemText(entry, text);
    }
    setItemData(NAMED, to_qstring(file), Qt::ToolTipRole);
    _select(NAMED);
}

void PaletteBox::_select(int entry) {
    const QSignalBlocker quiet(this);
    setCurrentIndex(entry);
    _shown = entry;
}

int PaletteBox::_file_entry() const {
    // The file entry is recognised by the count alone: the named palettes and the load entry make
    // NAMED + 1. Another fixed row would have to be counted here as well.
    return count() == NAMED + 2 ? NAMED : -1;
}

}  // namespace tessel::gui
