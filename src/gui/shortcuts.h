// SPDX-License-Identifier: MIT

#pragma once

#include <QKeySequence>

class QAbstractButton;

// The desktop's usual keys for the window's main buttons, in one place.

namespace tessel::gui::shortcuts {

inline const QKeySequence OPEN{Qt::CTRL | Qt::Key_O};
inline const QKeySequence ADD_PICTURES{Qt::CTRL | Qt::SHIFT | Qt::Key_O};
inline const QKeySequence REFRESH{Qt::Key_F5};
inline const QKeySequence CONVERT{Qt::CTRL | Qt::Key_Return};
inline const QKeySequence COPY_COMMAND_LINE{Qt::CTRL | Qt::SHIFT | Qt::Key_C};

// The button is clicked by key anywhere in its window, and its tooltip names the key
// ("Convert (Ctrl+Return)"); its text and accessible name stay as they are.
void give(QAbstractButton* button, const QKeySequence& key);

}  // namespace tessel::gui::shortcuts
