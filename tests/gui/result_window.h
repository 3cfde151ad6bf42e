// SPDX-License-Identifier: MIT

#pragma once

// A window holding a result: a picture written, loaded and converted in a mode, for the tests
// of what the window does with a result (crop, grid, hover).

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QStringList>

#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

// Loads picture and converts it with the mode radio ("Hi Res", "Multi Colour", "ECM") and
// the colours given as "description=palette index"; true once the result is shown.
inline bool convert_picture(App& app, const Pictures& pictures, const QImage& picture,
                            const QString& mode, const QStringList& colours = {},
                            const QString& name = QStringLiteral("picture.png")) {
    load(app, pictures.write(name, picture));
    by_text(app.settings(), mode)->click();
    for (const QString& colour : colours)
        by_description<QComboBox>(app.settings(), colour.section('=', 0, 0))
            ->setCurrentIndex(colour.section('=', 1).toInt());
    app._convert();
    return conversion_ended(app) && app.shows_result();
}

// The pointer moved to a point of a widget, as the windowing system reports it.
inline void move_pointer(QWidget* widget, QPoint local) {
    QMouseEvent motion(QEvent::MouseMove, QPointF(local), QPointF(widget->mapToGlobal(local)),
                       Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &motion);
}

}  // namespace tessel::gui::test
