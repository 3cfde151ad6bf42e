// SPDX-License-Identifier: MIT

#include "choice_row.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <QWidget>

namespace tessel::gui {

// Lays radio buttons out in a grid line by line, with their positions as ids in one button group,
// and returns the widget that owns them.
ChoiceRow choice_row(const QString& description, const QStringList& texts, int checked,
                     int per_line, int gap) {
    auto* widget = new QWidget;
    widget->setAccessibleName(description);
    widget->setAccessibleDescription(description);
    auto* layout = new QGridLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(gap);
    layout->setVerticalSpacing(2);
    auto* group = new QButtonGroup(widget);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i]);
        group->addButton(radio, i);
        layout->addWidget(radio, i / per_line, i % per_line, Qt::AlignLeft);
    }
    // The empty column after the last takes the spare width, keeping the buttons together at the
    // left.
    layout->setColumnStretch(per_line, 1);
    // An id without a button, such as -1, leaves all unchecked.
    if (QAbstractButton* button = group->button(checked)) button->setChecked(true);
    return {widget, group};
}

}  // namespace tessel::gui
