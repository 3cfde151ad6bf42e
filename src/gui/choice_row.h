// SPDX-License-Identifier: MIT

#pragma once

#include <QString>
#include <QStringList>

class QButtonGroup;
class QWidget;

namespace tessel::gui {

// Radio buttons for one choice, in a widget of their own that carries the choice's
// accessible name and description, so assistive technology reads them as one group.
struct ChoiceRow {
    QWidget* widget = nullptr;
    QButtonGroup* group = nullptr;  // ids by position; owned by widget
};

// The buttons of texts, per_line to a line, gap pixels apart, the one at `checked` checked.
// A change is seen through the group's idToggled: a radio checked by a click, the keyboard,
// assistive technology's "Toggle" action or code toggles it, and only a click clicks it.
ChoiceRow choice_row(const QString& description, const QStringList& texts, int checked,
                     int per_line, int gap);

}  // namespace tessel::gui
