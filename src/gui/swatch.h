// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// Small painted boxes with a 1-pixel outline: the colour swatches of the settings panel and
// the source picture's thumbnail.

namespace tessel::gui {

// A box of one colour, inner size 14x14 unless another is given.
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

// The source picture, at most 160x100, centred in a box of that inner size.
class Thumbnail : public QWidget {
    Q_OBJECT
  public:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 100;

    explicit Thumbnail(QWidget* parent = nullptr);

    // Shows picture (already scaled to fit) centred on the box.
    void set_picture(const QImage& picture);
    const QImage& picture() const { return _picture; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage _picture;
};

}  // namespace tessel::gui
