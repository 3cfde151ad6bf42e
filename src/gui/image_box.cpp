// SPDX-License-Identifier: MIT

#include "image_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "shortcuts.h"
#include "theme.h"
#include "thumbnail.h"

namespace tessel::gui {

namespace {

// Stacks two buttons, the name of the loaded file and its thumbnail in a group box. Clicks are
// only passed on as signals; the box opens and reloads nothing itself, and the file name shown
// changes when set_file_name is called.
constexpr int BOX_PADDING = 8;
constexpr int FILE_WRAP = 220;  // the file label wraps at this width

}  // namespace

ImageBox::ImageBox(const IconSource& icon, QWidget* parent)
    : QGroupBox(QStringLiteral("Image"), parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(BOX_PADDING, BOX_PADDING, BOX_PADDING, BOX_PADDING);
    layout->setSpacing(0);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);  // 2 pixels on each button's inner side
    QPushButton* open = icon_button(QStringLiteral("Open PNG…"), QIcon());
    QPushButton* refresh = icon_button(QStringLiteral("Refresh"), icon("refresh"));
    shortcuts::give(open, shortcuts::OPEN);
    shortcuts::give(refresh, shortcuts::REFRESH);
    // Equal stretch factors share out the spare width evenly between the two buttons.
    buttons->addWidget(open, 1);
    buttons->addWidget(refresh, 1);
    connect(open, &QPushButton::clicked, this, &ImageBox::open_requested);
    connect(refresh, &QPushButton::clicked, this, &ImageBox::refresh_requested);
    layout->addLayout(buttons);

    _file = new QLabel(QStringLiteral("(no file selected)"));
    _file->setObjectName(theme::FILE_LABEL);
    _file->setWordWrap(true);
    _file->setMaximumWidth(FILE_WRAP);
    _file->setAccessibleDescription(QStringLiteral("File"));
    layout->addSpacing(4);
    layout->addWidget(_file);
    // The layout's own spacing is 0, so this 2 and the 4 added below make 6 pixels between name
    // and thumbnail.
    layout->addSpacing(2);

    _thumbnail = new Thumbnail;
    layout->addSpacing(4);
    layout->addWidget(_thumbnail, 0, Qt::AlignHCenter);
}

void ImageBox::set_file_name(const QString& name) {
    _file->setText(name);
    // Stays true from the first name on, as nothing here sets it back.
    _file->setProperty(theme::FILE_LOADED, true);
    // A changed property takes a new look only when the style sheet is applied again.
    _file->style()->unpolish(_file);
    _file->style()->polish(_file);
}

}  // namespace tessel::gui
