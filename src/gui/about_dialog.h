// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QLabel>

#include "framed_dialog.h"

namespace tessel::gui {

// A web address shown as underlined text; a click with the first mouse button, or Enter or
// Space while it has the focus, opens it in the system's web browser. A browser that cannot
// be started is not reported. Assistive technology sees a link with a press action.
class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(const QString& address, QWidget* parent = nullptr);

    // Opens the address in the system's web browser.
    void open() const;

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The About dialog: the program's banner (when there is one), name, version, description,
// rights notice, web site and artwork credit.
class AboutDialog : public FramedDialog {
    Q_OBJECT
  public:
    // banner: shown above the framed texts at its own size; a null image leaves it out.
    AboutDialog(const QImage& banner, QWidget* parent);
};

}  // namespace tessel::gui
