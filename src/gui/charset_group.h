// SPDX-License-Identifier: MIT

#pragma once

#include <QGroupBox>
#include <filesystem>
#include <span>
#include <vector>

#include "canvas_overlays.h"
#include "file_watch.h"
#include "icon_cache.h"
#include "tessel/charset_slots.h"
#include "tessel/settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessel::gui {

// The "Character set" group of the settings panel: fixed characters loaded from a file at a
// slot, reserved slots, and one colour per character. It holds the characters loaded and
// watches their file; the window asks for the file to load (load_requested) and learns of
// every change a conversion reads (changed).
class CharsetGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit CharsetGroup(const IconSource& icon, QWidget* parent = nullptr);

    // The file's characters become the fixed ones, its file watched from now on. Throws
    // CharacterFileError and keeps what was loaded when the file cannot be.
    void load(const std::filesystem::path& file);
    // No fixed characters, no file watched.
    void clear();
    // The file of the fixed characters; empty while none are loaded.
    const std::filesystem::path& file() const { return _file; }
    // The fixed characters at the slot chosen now.
    FixedCharacters fixed() const;
    // The reserved slots as typed; nothing for text that is no slot ranges (empty text: none).
    std::optional<std::vector<SlotRange>> reserved() const;
    // The fixed characters, the reserved slots and one colour per character (in a mode that
    // has it) into settings, whose mode is set. Throws std::invalid_argument for reserved
    // slots that are no ranges.
    void apply(ConversionSettings& settings) const;
    // "One colour per character" is offered in HI and MC only.
    void set_mode(ScreenMode mode);
    FileWatch& file_watch() { return _watch; }

    QPushButton* load_button() const { return _load; }
    QPushButton* clear_button() const { return _clear; }
    QSpinBox* slot_box() const { return _slot; }
    QLabel* loaded_line() const { return _loaded_line; }
    QLineEdit* reserved_field() const { return _reserved; }
    QCheckBox* char_colour_box() const { return _char_colour; }

  signals:
    void load_requested();
    // Something a conversion reads changed: the characters, their slot, the reserved slots
    // or one colour per character.
    void changed();

  private:
    void _show_loaded();

    std::filesystem::path _file;
    std::vector<Pattern> _patterns;
    FileWatch _watch;
    QPushButton* _load = nullptr;
    QPushButton* _clear = nullptr;
    QSpinBox* _slot = nullptr;
    QLabel* _loaded_line = nullptr;
    QLineEdit* _reserved = nullptr;
    QCheckBox* _char_colour = nullptr;
};

// The sheet's marks of the characters it shows (slots, in display order): a frame on a fixed
// one, a hatch on a reserved slot.
std::vector<CellMark> sheet_marks(const CharsetSlots& plan, std::span<const int> shown);

// How the window names a character that is not the conversion's own: " (fixed)" for a fixed
// one, " (reserved)" for a reserved slot, else nothing.
QString slot_note(const CharsetSlots& plan, int slot);

}  // namespace tessel::gui
