// SPDX-License-Identifier: MIT

#pragma once

#include <QGroupBox>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "icon_cache.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace tessel::gui {

// The "Pictures" box under the Image box: the pictures converted together into one character
// set, in conversion order, each with its thumbnail and file name; the buttons that add,
// remove and reorder them; "Play" and its "Delay". It shows the pictures it is given and
// reports what the user asks for through its signals; the window decides what happens.
class PictureList : public QGroupBox {
    Q_OBJECT
  public:
    static constexpr QSize ICON_SIZE{40, 25};  // the C64 screen's shape
    static constexpr int MAX_DELAY = 255;      // fiftieths of a second

    // A picture as the list shows it.
    struct Entry {
        QString name;      // the file's name
        QString path;      // its tooltip
        QImage thumbnail;  // scaled into ICON_SIZE as it is shown
    };

    explicit PictureList(const IconSource& icon, QWidget* parent = nullptr);

    // Shows the pictures with the row selected, and the buttons as they allow: "Remove
    // picture", "Play" and "Delay" with two pictures or more (one stays: Open PNG… replaces
    // it), "Move up" and "Move down" where the selected picture can go. Play stops when
    // fewer than two are left. Reports no selection.
    void show_pictures(const QList<Entry>& entries, int selected);
    // Selects the row without reporting it, as playing does.
    void select(int row);
    // The thumbnail of a row changed.
    void show_thumbnail(int row, const QImage& thumbnail);

    QListWidget* list() const { return _list; }
    QCheckBox* play_box() const { return _play; }
    QSpinBox* delay_box() const { return _delay; }
    // Fiftieths of a second each picture shows in the C64 program; 0: until a key.
    int delay() const;

  signals:
    void add_requested();
    void remove_requested(int row);
    // The picture in row asks to go to row + step (-1: up, 1: down).
    void move_requested(int row, int step);
    // The user selected another picture.
    void picture_selected(int row);
    void play_toggled(bool on);
    void delay_changed(int delay);

  private:
    void _build_buttons(const IconSource& icon);
    QWidget* _build_play_row();
    // The list's own keys: Delete removes, Alt+Up and Alt+Down move.
    void _add_list_keys();
    void _on_selection();
    void _sync_buttons();

    QListWidget* _list = nullptr;
    QPushButton* _add = nullptr;
    QPushButton* _remove = nullptr;
    QPushButton* _up = nullptr;
    QPushButton* _down = nullptr;
    QCheckBox* _play = nullptr;
    QSpinBox* _delay = nullptr;
    int _shown = -1;  // the row selected as the window knows it
};

}  // namespace tessel::gui
