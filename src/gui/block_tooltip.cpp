// SPDX-License-Identifier: MIT

#include "block_tooltip.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "qt_bridge.h"
#include "swatch.h"
#include "tessel/palette.h"
#include "theme.h"

namespace tessel::gui {

namespace {

// Describes one block of a picture in a floating window. colour_rows picks the roles a screen mode
// uses, colour_row_text words them, and show_block puts them, with the enlarged pixels, into
// widgets that the constructor built. Each call overwrites what the last one left, then sizes the
// window before placing it, because tooltip_position needs the final size. The reading methods
// answer from the widgets themselves.
constexpr QPoint OFFSET(18, -10);  // from the pointer to the tooltip's top-left corner
constexpr int FLIPPED_GAP = 8;     // from the tooltip's right edge to the pointer, flipped
constexpr int SWATCH_SIZE = 12;
constexpr int OUTLINE = 1;

}  // namespace

// The character enlarged, inside a 1-pixel outline.
class ZoomBox : public QWidget {
  public:
    static constexpr int SIZE = BLOCK_SIZE * BlockTooltip::ZOOM;

    // A QImage made from a size alone holds undefined pixels, so it is filled with black until the
    // first set_block.
    ZoomBox() : _picture(SIZE, SIZE, QImage::Format_RGB32) {
        setFixedSize(SIZE + 2 * OUTLINE, SIZE + 2 * OUTLINE);
        // Qt skips erasing the background with this attribute, so paintEvent must cover the whole
        // widget; its fillRect does.
        setAttribute(Qt::WA_OpaquePaintEvent);
        _picture.fill(Qt::black);
    }

    const QImage& picture() const { return _picture; }

    // The 8x8 pixels, each repeated ZOOM x ZOOM times.
    void set_block(const RgbBlock8& block) {
        for (int y = 0; y < SIZE; ++y) {
            // Format_RGB32 keeps each pixel in 32 bits, which is what allows writing the line as
            // QRgb.
            auto* line = reinterpret_cast<QRgb*>(_picture.scanLine(y));
            const auto& row = block[y / BlockTooltip::ZOOM];
            for (int x = 0; x < SIZE; ++x) {
                const auto& pixel = row[x / BlockTooltip::ZOOM];
                line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
            }
        }
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(theme::OUTLINE_COLOUR));
        painter.drawImage(QPoint(OUTLINE, OUTLINE), _picture);
    }

  private:
    QImage _picture;
};

std::vector<ColourRow> colour_rows(ScreenMode mode, const ColourInfo& ci) {
    switch (mode) {
        case ScreenMode::HI:
            return {{QStringLiteral("BG"), ci.bg}, {QStringLiteral("FG"), ci.fg}};
        case ScreenMode::ECM:
            return {{QStringLiteral("BG%1 (active)").arg(ci.bg_sel), ci.bg},
                    {QStringLiteral("FG"), ci.fg}};
        case ScreenMode::MC:
            // MC leaves the switch for the four-row return below, which also gives the function a
            // result on every path.
            break;
    }
    return {{QStringLiteral("BG"), ci.bg},
            {QStringLiteral("MC0"), ci.mc0},
            {QStringLiteral("MC1"), ci.mc1},
            {QStringLiteral("D800"), ci.d800}};
}

QString colour_row_text(const ColourRow& row) {
    // The clamp keeps the lookup inside NAMES when an index is out of range. Index 14 is printed
    // as two hex digits, 0e.
    const int index = std::clamp(row.index, 0, c64::LAST_COLOUR);
    return QStringLiteral("%1  →  %2  ($%3)")
        .arg(row.label, QString::fromUtf8(Palette::NAMES[index]))
        .arg(index, 2, 16, QLatin1Char('0'));
}

QPoint tooltip_position(QPoint pointer, QSize size, const QRect& screen) {
    int x = pointer.x() + OFFSET.x();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide from 0, a
    // 200-pixel tooltip for a pointer at 1750 would end at 1968, so x becomes 1750 - 208 = 1542.
    if (x + size.width() > screen.right() + 1) x = pointer.x() - (size.width() + FLIPPED_GAP);
    // The max keeps the clamp's upper bound from falling below its lower one; a tooltip taller
    // than the screen starts at the top.
    const int lowest = std::max(screen.top(), screen.bottom() + 1 - size.height());
    const int y = std::clamp(pointer.y() + OFFSET.y(), screen.top(), lowest);
    return {x, y};
}

BlockTooltip::BlockTooltip(QWidget* parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(theme::BLOCK_TIP);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleDescription(QStringLiteral("Block inspector"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(0);
    _title = new QLabel;
    _title->setObjectName(theme::BLOCK_TIP_TITLE);
    column->addWidget(_title, 0, Qt::AlignLeft);
    column->addSpacing(6);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    _zoom = new ZoomBox;
    body->addWidget(_zoom, 0, Qt::AlignTop);
    body->addSpacing(10);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (Row& row : _rows) {
        row.frame = new QWidget;
        auto* line = new QHBoxLayout(row.frame);
        line->setContentsMargins(0, 1, 0, 1);
        line->setSpacing(0);
        row.swatch = new Swatch(SWATCH_SIZE);
        line->addWidget(row.swatch);
        line->addSpacing(6);
        row.label = new QLabel;
        row.label->setProperty(theme::ROLE, theme::ROLE_TIP_ROW);
        line->addWidget(row.label);
        line->addStretch(1);
        row.frame->hide();
        rows->addWidget(row.frame);
    }
    rows->addStretch(1);
    body->addLayout(rows);
    // Joining the window's own layout gives the zoom box and row frames their parent, which then
    // deletes them.
    column->addLayout(body);
    hide();
}

void BlockTooltip::show_block(QPoint pointer, const QString& title,
                              const std::vector<ColourRow>& rows, const RgbBlock8& block,
                              const Palette& palette) {
    _title->setText(title);
    _zoom->set_block(block);
    // Goes over the fixed widgets, not the given rows: two HI colours hide the last two frames,
    // and entries beyond MAX_ROWS are ignored.
    for (int i = 0; i < MAX_ROWS; ++i) {
        const Row& row = _rows[i];
        if (i >= static_cast<int>(rows.size())) {
            row.frame->hide();
            continue;
        }
        row.swatch->set_colour(palette_colour(palette, rows[i].index));
        row.label->setText(colour_row_text(rows[i]));
        row.frame->show();
    }
    adjustSize();
    const QScreen* display = QGuiApplication::screenAt(pointer);
    // No screen may lie under the pointer; the widget's own is tried next, and without either the
    // plain offset is used, unflipped.
    if (display == nullptr) display = screen();
    move(display != nullptr ? tooltip_position(pointer, size(), display->geometry())
                            : pointer + OFFSET);
    show();
    raise();
}

QString BlockTooltip::title() const {
    return _title->text();
}

QStringList BlockTooltip::row_texts() const {
    QStringList texts;
    // isHidden tells whether the row itself was hidden, so the texts can be read even while the
    // window is not on screen.
    for (const Row& row : _rows)
        if (!row.frame->isHidden()) texts << row.label->text();
    return texts;
}

const QImage& BlockTooltip::zoom_picture() const {
    return _zoom->picture();
}

}  // namespace tessel::gui
