#pragma once

#include <QWidget>

namespace tessel::gui {

// The row under the output canvas that holds the crop controls. It stays hidden until the
// first result is shown.
class CropBar : public QWidget {
    Q_OBJECT
  public:
    explicit CropBar(QWidget* parent = nullptr);
};

}  // namespace tessel::gui
