// SPDX-License-Identifier: MIT

#pragma once

#include <QObject>

#include "tessel/tiles.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace tessel::gui {

// The "Tiles" and "Max tiles" rows of the settings panel: the tile size (Off, 2×2, 3×3, 4×4
// or W and H of the user's choice) and the tile budget ("No limit", or 1..MAX_TILES).
class TileSettings : public QObject {
    Q_OBJECT
  public:
    // The rows go into the grid at row and row + 1.
    TileSettings(QGridLayout* grid, int row, QObject* parent = nullptr);

    TileSize size() const;
    // 0: no limit.
    int max_tiles() const;
    void set(TileSize size, int max_tiles);

    QComboBox* size_choice() const { return _choice; }
    QSpinBox* width_field() const { return _width; }
    QSpinBox* height_field() const { return _height; }
    QSpinBox* max_tiles_field() const { return _max; }

  signals:
    void changed();

  private:
    // Shows W and H for a size of the user's choice; the budget only with tiles.
    void _show_fields();

    QComboBox* _choice = nullptr;
    QSpinBox* _width = nullptr;
    QLabel* _times = nullptr;
    QSpinBox* _height = nullptr;
    QSpinBox* _max = nullptr;
};

}  // namespace tessel::gui
