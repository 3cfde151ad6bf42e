// SPDX-License-Identifier: MIT

#pragma once

// The ways a user works a button, check box or radio button: a mouse click, the keyboard, and
// the accessibility action a screen reader calls ("Toggle" for check boxes and radio buttons,
// "Press" for buttons). Code needs no way of its own: the accessibility "Toggle" is
// setChecked(!isChecked()), and its "Press" ends in click().

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QtTest>

namespace tessel::gui::test {

enum class Way { Mouse, Keyboard, Accessibility };

inline const char* name_of(Way way) {
    switch (way) {
        case Way::Mouse:
            return "mouse";
        case Way::Keyboard:
            return "keyboard";
        case Way::Accessibility:
            return "accessibility action";
    }
    return "";
}

// Works the control one way; false when that way cannot reach it. A press by accessibility
// action is an animated click, waited for.
inline bool work(QAbstractButton* button, Way way) {
    switch (way) {
        case Way::Mouse: {
            // Check boxes and radio buttons react on their indicator, at their left end.
            const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr ||
                                   qobject_cast<QRadioButton*>(button) != nullptr;
            const int half = button->height() / 2;
            QTest::mouseClick(button, Qt::LeftButton, {},
                              indicator ? QPoint(half, half) : button->rect().center());
            return true;
        }
        case Way::Keyboard:
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key_Space);
            return true;
        case Way::Accessibility: {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            QAccessibleActionInterface* actions =
                accessible ? accessible->actionInterface() : nullptr;
            if (actions == nullptr) return false;
            const QString action = button->isCheckable()
                                       ? QAccessibleActionInterface::toggleAction()
                                       : QAccessibleActionInterface::pressAction();
            // A disabled control offers no action, and doing it changes nothing.
            if (button->isEnabled() && !actions->actionNames().contains(action)) return false;
            const QPointer<QAbstractButton> pressed(button);  // a dialog's button may go with it
            actions->doAction(action);
            return QTest::qWaitFor([&pressed] { return pressed.isNull() || !pressed->isDown(); });
        }
    }
    return false;
}

}  // namespace tessel::gui::test
