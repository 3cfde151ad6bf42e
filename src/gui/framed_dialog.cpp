// SPDX-License-Identifier: MIT

#include "framed_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "theme.h"

namespace tessel::gui {

namespace {

// Builds a dialog from nested layouts: an outer column without margins holds an inset widget,
// which holds the outline frame, which holds the content frame. Callers fill the content frame
// through set_content_layout, may put a widget above the inset, and finish with open_over, which
// settles the size before it computes the position. The two free functions at the end do that
// arithmetic on plain values, without touching a widget.
constexpr int FRAME_INSET = 16;  // from the dialog's edges to the outline
constexpr int OUTLINE = 1;

// Rounds down, also for negative numbers.
int floor_half(int value) {
    // Integer division rounds towards zero, so -5 / 2 would give -2; here (1 + 5) / 2 is 3,
    // negated to -3.
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

}  // namespace

FramedDialog::FramedDialog(const QString& title, const QMargins& content_margins, QWidget* parent)
    : QDialog(parent), _content_margins(content_margins) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // Not resizable: the dialog keeps the size its content asks for.
    _layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* inset = new QWidget;
    auto* inset_layout = new QVBoxLayout(inset);
    inset_layout->setContentsMargins(FRAME_INSET, FRAME_INSET, FRAME_INSET, FRAME_INSET);
    auto* outline = new QFrame;
    outline->setProperty(theme::ROLE, theme::ROLE_OUTLINE);
    auto* outline_layout = new QVBoxLayout(outline);
    // The margin keeps the content frame off the outline's own pixel, which it would otherwise
    // cover.
    outline_layout->setContentsMargins(OUTLINE, OUTLINE, OUTLINE, OUTLINE);
    _content = new QFrame;
    outline_layout->addWidget(_content);
    inset_layout->addWidget(outline);
    _layout->addWidget(inset);
}

void FramedDialog::set_content_layout(QLayout* layout) {
    layout->setContentsMargins(_content_margins);
    _content->setLayout(layout);
}

void FramedDialog::add_above_frame(QWidget* widget) {
    // Index 0 is above the inset and outside its margins. With several calls, the latest widget
    // ends up on top.
    _layout->insertWidget(0, widget, 0, Qt::AlignHCenter);
}

void FramedDialog::open_over(QWidget* window) {
    // Style and layout have to be applied before sizeHint is asked, or the dialog would be centred
    // by an outdated size.
    ensurePolished();
    layout()->activate();
    const QPoint centred = centred_position(window->pos(), window->size(), sizeHint());
    move(window->screen()
             ? kept_on_screen(centred, sizeHint(), window->screen()->availableGeometry())
             : centred);
    // Works only if close_button() was called before; a dialog without that button keeps the
    // default focus.
    if (_close_button) _close_button->setFocus();
    show();
}

QPushButton* FramedDialog::close_button() {
    auto* button = new QPushButton(QStringLiteral("Close"));
    button->setDefault(true);
    _close_button = button;
    connect(button, &QPushButton::clicked, this, &QDialog::close);
    return button;
}

QFrame* FramedDialog::rule() {
    auto* line = new QFrame;
    line->setProperty(theme::ROLE, theme::ROLE_OUTLINE);
    line->setFixedHeight(1);
    return line;
}

QLabel* FramedDialog::text(const QString& text, const char* role) {
    auto* label = new QLabel(text);
    label->setProperty(theme::ROLE, role);
    return label;
}

QPoint centred_position(const QPoint& window_pos, const QSize& window, const QSize& dialog) {
    // A 400 by 700 dialog over an 800 by 600 window at (100, 50) goes to (100 + 200, 50 - 50),
    // that is (300, 0).
    return window_pos + QPoint(floor_half(window.width() - dialog.width()),
                               floor_half(window.height() - dialog.height()));
}

QPoint kept_on_screen(const QPoint& position, const QSize& dialog, const QRect& available) {
    const auto keep = [](int at, int size, int first, int end) {
        // The far edge is applied first and the near edge last, so the near edge wins when the
        // dialog does not fit: at 50, size 1200 on a range of 0 to 1080 gives -120, then 0.
        return std::max(first, std::min(at, end - size));
    };
    return {
        keep(position.x(), dialog.width(), available.left(), available.left() + available.width()),
        keep(position.y(), dialog.height(), available.top(), available.top() + available.height())};
}

}  // namespace tessel::gui
