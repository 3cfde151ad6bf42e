// SPDX-License-Identifier: MIT

#pragma once

#include <QDialog>
#include <QMargins>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tessel::gui {

// The look the Preferences and About dialogs share: a fixed-size, application-modal dialog
// whose content sits in a frame with a 1-pixel outline, 16 pixels in from the dialog's
// edges. The dialog deletes itself when it closes.
class FramedDialog : public QDialog {
    Q_OBJECT
  public:
    // content_margins: the space between the outline and the content.
    FramedDialog(const QString& title, const QMargins& content_margins, QWidget* parent);

    // Lays the dialog's own widgets out inside the frame, with the content margins.
    void set_content_layout(QLayout* layout);
    // Puts a widget above the framed content, flush with the dialog's edges.
    void add_above_frame(QWidget* widget);
    // Shows the dialog, holding the input of the whole application until it closes, with its
    // requested size, centred over window.
    void open_over(QWidget* window);

    // The "Close" button: the dialog's default button, focused when it opens.
    QPushButton* close_button();
    // A horizontal rule, 1 pixel high, in the outline colour.
    static QFrame* rule();
    // A label drawn in one of the theme's text roles.
    static QLabel* text(const QString& text, const char* role);

  private:
    QMargins _content_margins;
    QVBoxLayout* _layout = nullptr;
    QWidget* _content = nullptr;
    QPushButton* _close_button = nullptr;
};

// Where a dialog of size `dialog` goes to be centred over a window at `window_pos` of size
// `window`: half the difference of the sizes, rounded down, in each direction.
QPoint centred_position(const QPoint& window_pos, const QSize& window, const QSize& dialog);

// The position moved as little as needed for a dialog of that size to lie on the screen's
// available area, its top left corner first (a dialog taller than the window would otherwise
// start above the screen, title bar and all).
QPoint kept_on_screen(const QPoint& position, const QSize& dialog, const QRect& available);

}  // namespace tessel::gui
