// SPDX-License-Identifier: MIT

#pragma once

#include <QGroupBox>
#include <QString>

#include "icon_cache.h"

class QLabel;

namespace tessel::gui {

class Thumbnail;

// The "Image" box at the top of the settings panel: "Open PNG…" and "Refresh", the loaded
// file's name and the picture's thumbnail.
class ImageBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit ImageBox(const IconSource& icon, QWidget* parent = nullptr);

    Thumbnail* thumbnail() const { return _thumbnail; }
    // Shows the loaded file's name in the file label.
    void set_file_name(const QString& name);

  signals:
    void open_requested();
    void refresh_requested();

  private:
    QLabel* _file = nullptr;
    Thumbnail* _thumbnail = nullptr;
};

}  // namespace tessel::gui
