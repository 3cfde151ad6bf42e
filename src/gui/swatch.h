// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QWidget>

namespace tessel::gui {

// A box of one colour with a 1-pixel outline, inner size 14x14 unless another is given: the
// colour swatches of the settings panel, the block tooltip and the preferences.
class Swatch : public QWidget {
    Q_OBJECT
  public:
    static constexpr int SIZE = 14;

    explicit Swatch(int size = SIZE, QWidget* parent = nullptr);

    QColor colour() const { return _colour; }
    void set_colour(const QColor& colour);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor _colour;
};

}  // namespace tessel::gui
