// SPDX-License-Identifier: MIT

#pragma once

#include <QComboBox>
#include <optional>

#include "tessel/palette.h"

namespace tessel::gui {

class Dialogs;

// The "Palette" combo box of the Preferences: the named palettes as the command line spells
// them, the palette file loaded last (an entry named after the file) once there is one, then
// "Load palette file…", which asks for a file through the window's dialogs. A file that is
// no palette is refused in an error box with the engine's message, and the choice stays as
// it was.
class PaletteBox : public QComboBox {
    Q_OBJECT
  public:
    static const QString LOAD_ENTRY;

    // current: the palette in force, a named one or one read from a file.
    PaletteBox(const Palette& current, Dialogs& dialogs, QWidget* parent = nullptr);

  signals:
    // A palette chosen or loaded.
    void palette_chosen(const tessel::Palette& palette);

  private:
    void _on_entry(int entry);
    void _load_file();
    // Shows the loaded file's entry before "Load palette file…", and selects it.
    void _show_file_entry();
    // Selects the entry without reporting it.
    void _select(int entry);
    int _file_entry() const;  // the file's entry, or -1 while there is none

    Dialogs& _dialogs;
    std::optional<Palette> _file_palette;  // the palette read from a file last
    int _shown = 0;                        // the entry in force
};

}  // namespace tessel::gui
