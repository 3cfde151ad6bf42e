// SPDX-License-Identifier: MIT

#include "about_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// What assistive technology sees of a LinkLabel: a link named by its address, whose press
// action opens it, not a label whose text merely reads like one.
class LinkAccessible : public QAccessibleWidget {
  public:
    explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return _link()->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        // The press action is put ahead of those the base class offers, which stay available.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    // Pressing goes through the same open() as the mouse and the keys, so all three ways act
    // alike.
    void doAction(const QString& action) override {
        if (action == pressAction())
            _link()->open();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

  private:
    // The cast holds because the constructor takes nothing but a LinkLabel.
    LinkLabel* _link() const { return static_cast<LinkLabel*>(widget()); }
};

// Qt calls this with a class name and the object it wants an interface for. The name is compared
// with the meta-object's own, which includes the namespace, and the match is what makes the cast
// valid. Null for other classes lets Qt try its other factories.
QAccessibleInterface* link_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(LinkLabel::staticMetaObject.className()))
        return new LinkAccessible(static_cast<LinkLabel*>(object));
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString& address, QWidget* parent) : QLabel(address, parent) {
    // The static's initialiser runs once, with the first label built, so later labels do not
    // install the factory again. It stands before the accessible description is set, as that
    // change may already make Qt ask for the label's interface.
    static const bool factory_installed = [] {
        QAccessible::installFactory(&link_accessible);
        return true;
    }();
    (void)factory_installed;
    setProperty(theme::ROLE, theme::ROLE_LINK);
    setCursor(Qt::PointingHandCursor);
    // A QLabel takes no focus by default; without this, Tab would skip the link and keyPressEvent
    // would not get its keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleDescription(QStringLiteral("Opens the web site in the browser"));
}

// Opening on release, and only inside the label, lets the user back out of a click by dragging off
// the link before letting go.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    QLabel::mouseReleaseEvent(event);
}

// Return is the main key and Enter the one on the keypad. A key that opens the link ends here, so
// it does not travel on to the dialog as well; the others take the base class's path.
void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        open();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::open() const {
    // The label's text is the only copy of the address, so changing the text changes what opens.
    QDesktopServices::openUrl(QUrl(text()));
}

AboutDialog::AboutDialog(const QImage& banner, QWidget* parent)
    : FramedDialog(QStringLiteral("About"), CONTENT_MARGINS, parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // Adds a widget with a gap in pixels below it. The alignment keeps the widget at its natural
    // width, centred, instead of stretching it over the column. The layout's own spacing is 0, so
    // these gaps are the only ones between the rows.
    const auto add = [column](QWidget* widget, int space_after) {
        column->addWidget(widget, 0, Qt::AlignHCenter);
        column->addSpacing(space_after);
    };
    add(text(TITLE, theme::ROLE_TITLE), 2);
    add(text(QStringLiteral("version %1").arg(QLatin1String(VERSION)), theme::ROLE_VERSION), 8);
    QLabel* description = text(DESCRIPTION, theme::ROLE_DIALOG_TEXT);
    // The column centres the label as a whole; this centres its two lines, of different length,
    // within it.
    description->setAlignment(Qt::AlignHCenter);
    add(description, 16);
    // Added without the helper, and so without an alignment, to let the rule stretch across the
    // column.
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
        // A label that holds only a pixmap has no text for assistive technology to read, so it is
        // given a name.
        picture->setAccessibleName(QStringLiteral("KARVO - Mosaikon banner"));
        add_above_frame(picture);
    }
}

}  // namespace tessel::gui
