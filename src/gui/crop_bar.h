// SPDX-License-Identifier: MIT

#pragma once

#include <QWidget>
#include <array>

#include "icon_cache.h"
#include "tessel/crop.h"

class QPushButton;

namespace tessel::gui {

class CropSpinBox;

// The row under the output canvas that holds the crop controls: a spin box per bound (in
// blocks, 0 to 999), "Apply crop" and "Reset crop". It stays hidden until the first result
// is shown. It only shows and edits the four numbers; the window decides what they mean.
class CropBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int BOUND_MAX = 999;

    explicit CropBar(const IconSource& icon, QWidget* parent = nullptr);

    // The four numbers as they stand.
    CropRect bounds() const;
    // Shows these numbers, quietly.
    void set_bounds(const CropRect& bounds);

    QPushButton* apply_button() const { return _apply; }
    QPushButton* reset_button() const { return _reset; }

  signals:
    // A bound was stepped (arrows, keys, wheel), or its typing was finished with Return or
    // by leaving the box, changed or not.
    void edited();
    void apply_requested();
    void reset_requested();

  private:
    std::array<CropSpinBox*, 4> _boxes{};  // left, right, top, bottom
    QPushButton* _apply = nullptr;
    QPushButton* _reset = nullptr;
};

}  // namespace tessel::gui
