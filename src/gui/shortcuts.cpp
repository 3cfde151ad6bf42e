// SPDX-License-Identifier: MIT

#include "shortcuts.h"

#include <QAbstractButton>

namespace tessel::gui::shortcuts {

// Binds the key and builds the tooltip from the button's current text, so the text must be set
// first; a later setText also resets the shortcut.
void give(QAbstractButton* button, const QKeySequence& key) {
    button->setShortcut(key);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->text(), key.toString(QKeySequence::NativeText)));
}

}  // namespace tessel::gui::shortcuts
