#include "about_dialog.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "tessel/version.h"
#include "theme.h"

namespace tessel::gui {

namespace {

const QMargins CONTENT_MARGINS(24, 20, 24, 20);

const QString TITLE = QStringLiteral("KARVO - Mosaikon");
const QString DESCRIPTION = QStringLiteral(
    "Converts PNG images to Commodore 64\nHi Res / Multi Colour / ECM character set data.");
const QString RIGHTS = QStringLiteral("© The KARVO - Mosaikon developers. All rights reserved.");
const QString ARTWORK_CREDIT =
    QStringLiteral("Banner and icons: original artwork drawn for KARVO - Mosaikon");

}  // namespace

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(address, parent) {
    setProperty(theme::ROLE, theme::ROLE_LINK);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("Opens the web site in the browser"));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) _open();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        _open();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::_open() const {
    QDesktopServices::openUrl(QUrl(text()));
}

AboutDialog::AboutDialog(const QImage& banner, QWidget* parent)
    : FramedDialog(QStringLiteral("About"), CONTENT_MARGINS, parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const auto add = [column](QWidget* widget, int space_after) {
        column->addWidget(widget, 0, Qt::AlignHCenter);
        column->addSpacing(space_after);
    };
    add(text(TITLE, theme::ROLE_TITLE), 2);
    add(text(QStringLiteral("version %1").arg(QLatin1String(VERSION)), theme::ROLE_VERSION), 8);
    QLabel* description = text(DESCRIPTION, theme::ROLE_DIALOG_TEXT);
    description->setAlignment(Qt::AlignHCenter);
    add(description, 16);
    column->addWidget(rule());
    column->addSpacing(14);
    add(text(RIGHTS, theme::ROLE_RIGHTS), 4);
    add(new LinkLabel(QString::fromUtf8(HOME_PAGE)), 12);
    add(text(ARTWORK_CREDIT, theme::ROLE_CAPTION), 18);
    add(close_button(), 0);
    set_content_layout(column);

    if (!banner.isNull()) {
        auto* picture = new QLabel;
        picture->setPixmap(QPixmap::fromImage(banner));
        picture->setFixedSize(banner.size());
        picture->setAccessibleName(QStringLiteral("KARVO - Mosaikon banner"));
        add_above_frame(picture);
    }
}

}  // namespace tessel::gui
