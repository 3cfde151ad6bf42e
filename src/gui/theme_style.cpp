// SPDX-License-Identifier: MIT

#include "theme_style.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPolygonF>
#include <QStyleFactory>
#include <QStyleOption>

#include "theme.h"

namespace tessel::gui::theme {

namespace {

// Paints the indicators and complex controls that get no colours from the style sheet, and leaves
// other painting to Fusion through QProxyStyle. drawPrimitive and drawComplexControl choose by the
// element or control value and pass the option and painter to one helper per control; those
// helpers share small functions for outlines, arrows and button faces. The enabled, checked and
// focus states are read from the option at each paint, so nothing is stored between calls. apply
// installs the style together with the style sheet.
enum class Direction { Up, Down, Left, Right };

bool enabled(const QStyleOption& option) {
    return option.state & QStyle::State_Enabled;
}

// Arrows and indicator outlines: BUTTON_FOCUS_COLOUR, greyed out when disabled.
QColor mark_colour(const QStyleOption& option) {
    return QColor(enabled(option) ? BUTTON_FOCUS_COLOUR : DISABLED_TEXT);
}

// A 1-pixel line just inside rect.
void outline(QPainter* painter, const QRect& rect, const QColor& colour) {
    // The callers go on drawing with the same painter, so the pen and brush set here must not leak
    // out.
    painter->save();
    painter->setPen(colour);
    painter->setBrush(Qt::NoBrush);
    // With a 1-pixel pen drawRect reaches one pixel beyond the width and height. A 20×10 rect
    // shrinks to 19×9, and the line then lies on columns 0 and 19 and rows 0 and 9, all inside
    // rect.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// A filled triangle, 8 pixels across its base, centred in rect.
void arrow(QPainter* painter, const QRectF& rect, Direction direction, const QColor& colour) {
    constexpr qreal HALF_BASE = 4;
    constexpr qreal HEIGHT = 4.5;
    // Callers pass a QRect, which converts to QRectF, so the centre keeps its half pixels: a
    // 15-pixel width gives 7.5, where QRect::center() would give 7.
    const QPointF c = rect.center();
    QPolygonF triangle;
    switch (direction) {
        case Direction::Up:
            // Around the centre (10, 10) the base runs from (6, 12.25) to (14, 12.25) and the tip
            // is at (10, 7.75). The other directions turn the same shape.
            triangle << QPointF(c.x() - HALF_BASE, c.y() + HEIGHT / 2)
                     << QPointF(c.x() + HALF_BASE, c.y() + HEIGHT / 2)
                     << QPointF(c.x(), c.y() - HEIGHT / 2);
            break;
        case Direction::Down:
            triangle << QPointF(c.x() - HALF_BASE, c.y() - HEIGHT / 2)
                     << QPointF(c.x() + HALF_BASE, c.y() - HEIGHT / 2)
                     << QPointF(c.x(), c.y() + HEIGHT / 2);
            break;
        case Direction::Left:
            triangle << QPointF(c.x() + HEIGHT / 2, c.y() - HALF_BASE)
                     << QPointF(c.x() + HEIGHT / 2, c.y() + HALF_BASE)
                     << QPointF(c.x() - HEIGHT / 2, c.y());
            break;
        case Direction::Right:
            triangle << QPointF(c.x() - HEIGHT / 2, c.y() - HALF_BASE)
                     << QPointF(c.x() - HEIGHT / 2, c.y() + HALF_BASE)
                     << QPointF(c.x() + HEIGHT / 2, c.y());
            break;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // A pen would widen the triangle beyond its given size.
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPolygon(triangle);
    painter->restore();
}

// A button face of a combo, spin or scroll bar button.
void button_face(QPainter* painter, const QRect& rect) {
    // Fill first: the outline lies inside rect and the fill would cover it.
    painter->fillRect(rect, QColor(BUTTON_COLOUR));
    outline(painter, rect, QColor(SELECTED_COLOUR));
}

// The box is always drawn; a tick goes in for State_On, a bar for State_NoChange (partly checked),
// and nothing when unchecked.
void check_box_indicator(const QStyleOption& option, QPainter* painter) {
    // Half a pixel inwards puts the antialiased line on pixel centres. A 16-pixel box runs from
    // 0.5 to 15.5, so its edges fill pixels 0 and 15 instead of blurring over two each.
    const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(mark_colour(option));
    painter->setBrush(QColor(ENTRY_COLOUR));
    painter->drawRect(box);
    const qreal w = box.width();
    const qreal h = box.height();
    QPen mark(QColor(enabled(option) ? FG_COLOUR : DISABLED_TEXT), 2.0);
    mark.setCapStyle(Qt::RoundCap);
    mark.setJoinStyle(Qt::RoundJoin);
    painter->setPen(mark);
    if (option.state & QStyle::State_On) {
        // The points are fractions of the box, so the tick scales with it. In a 16-pixel box at
        // the origin (w = h = 15) it runs from (3.8, 8.3) down to (6.8, 11.3) and up to (12.2,
        // 4.7).
        QPainterPath tick;
        tick.moveTo(box.left() + 0.22 * w, box.top() + 0.52 * h);
        tick.lineTo(box.left() + 0.42 * w, box.top() + 0.72 * h);
        tick.lineTo(box.left() + 0.78 * w, box.top() + 0.28 * h);
        painter->drawPath(tick);
    } else if (option.state & QStyle::State_NoChange) {
        // The bar covers the middle half of the box, from 4.25 to 11.75 in the same 16-pixel box.
        painter->drawLine(QPointF(box.left() + 0.25 * w, box.center().y()),
                          QPointF(box.right() - 0.25 * w, box.center().y()));
    }
    painter->restore();
}

void radio_button_indicator(const QStyleOption& option, QPainter* painter) {
    // The same half-pixel inset as for the check box keeps the ring sharp and inside the rect.
    const QRectF circle = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(mark_colour(option));
    painter->setBrush(QColor(ENTRY_COLOUR));
    painter->drawEllipse(circle);
    if (option.state & QStyle::State_On) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(enabled(option) ? FG_COLOUR : DISABLED_TEXT));
        // Taking 30% off each side leaves a dot 40% as wide as the ring: 6 for a width of 15. It
        // has no pen, which would enlarge it.
        const qreal inset = circle.width() * 0.3;
        painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
    painter->restore();
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style created here.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    // Without an option there is no rect or state to draw from, so the call goes on to the base
    // style.
    if (option != nullptr) {
        if (element == PE_IndicatorCheckBox) return check_box_indicator(*option, painter);
        if (element == PE_IndicatorRadioButton) return radio_button_indicator(*option, painter);
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// The three controls named here are painted whole by their helpers, without calling the base
// class, so none of Fusion's own frame or arrows shows beneath.
void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    switch (control) {
        case CC_ComboBox:
            return _draw_combo_box(option, painter, widget);
        case CC_SpinBox:
            return _draw_spin_box(option, painter, widget);
        case CC_ScrollBar:
            return _draw_scroll_bar(option, painter, widget);
        default:
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
}

// The entry field in ENTRY_COLOUR, outlined (in BUTTON_FOCUS_COLOUR while it has the keyboard
// focus), and the drop-down button.
void ThemeStyle::_draw_combo_box(const QStyleOptionComplex* option, QPainter* painter,
                                 const QWidget* widget) const {
    painter->fillRect(option->rect, QColor(ENTRY_COLOUR));
    // One pixel less at the top, right and bottom keeps the button clear of the field's outline.
    const QRect button =
        subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget).adjusted(0, 1, -1, -1);
    button_face(painter, button);
    arrow(painter, button, Direction::Down, mark_colour(*option));
    const bool focus = option->state & State_HasFocus;
    outline(painter, option->rect, QColor(focus ? BUTTON_FOCUS_COLOUR : SELECTED_COLOUR));
}

void ThemeStyle::_draw_spin_box(const QStyleOptionComplex* option, QPainter* painter,
                                const QWidget* widget) const {
    painter->fillRect(option->rect, QColor(ENTRY_COLOUR));
    // Both arrows take their colour from the state of the whole control, so neither turns grey by
    // itself when the value reaches an end of its range.
    for (const auto& [part, direction] :
         {std::pair{SC_SpinBoxUp, Direction::Up}, std::pair{SC_SpinBoxDown, Direction::Down}}) {
        const QRect button = subControlRect(CC_SpinBox, option, part, widget);
        button_face(painter, button);
        arrow(painter, button, direction, mark_colour(*option));
    }
    const bool focus = option->state & State_HasFocus;
    // This comes last because the button rectangles are not shrunk as in the combo box and may
    // overlap the outline.
    outline(painter, option->rect, QColor(focus ? BUTTON_FOCUS_COLOUR : SELECTED_COLOUR));
}

// The trough in ENTRY_COLOUR, the slider and the arrow buttons in BUTTON_COLOUR.
void ThemeStyle::_draw_scroll_bar(const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    // The cast gives null when the option is not a slider option. Orientation and range are then
    // unknown, and the trough is all that gets painted.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    painter->fillRect(option->rect, QColor(ENTRY_COLOUR));
    if (bar == nullptr) return;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect slider = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    // With maximum equal to minimum there is nothing to scroll, so the trough stays empty between
    // the arrow buttons.
    if (bar->maximum > bar->minimum && slider.isValid()) button_face(painter, slider);
    const QRect sub = subControlRect(CC_ScrollBar, option, SC_ScrollBarSubLine, widget);
    const QRect add = subControlRect(CC_ScrollBar, option, SC_ScrollBarAddLine, widget);
    button_face(painter, sub);
    button_face(painter, add);
    arrow(painter, sub, horizontal ? Direction::Left : Direction::Up, mark_colour(*option));
    arrow(painter, add, horizontal ? Direction::Right : Direction::Down, mark_colour(*option));
}

// The QApplication must exist before this call, since qApp is dereferenced; it takes ownership of
// the new style.
void apply() {
    QApplication::setStyle(new ThemeStyle);
    qApp->setStyleSheet(style_sheet());
    // The style sheet gives every new widget palettes of its own, and the style keys its
    // cached pictures by palette and icon. Each file dialog, made anew for every use, left
    // pictures in the pixmap cache that were never drawn again: 12 MiB over 200 uses, and
    // still 2 MiB with the cache cut to 256 KiB. What the window draws is cheap to draw again.
    QPixmapCache::setCacheLimit(0);
}

}  // namespace tessel::gui::theme
