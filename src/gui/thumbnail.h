// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QWidget>

namespace tessel::gui {

// The source picture, at most 160x100, centred in an outlined box of that inner size.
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
