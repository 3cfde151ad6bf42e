// SPDX-License-Identifier: MIT

#include "crop_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "theme.h"

namespace tessel::gui {

// A bound's box. Typing is never refused half-way (a letter may stand in it for a moment),
// and text that is no number when the typing ends becomes the box's fallback: 0 for the
// left and top bounds, the largest value, which the window pulls back to the last column or
// row, for the right and bottom ones.
class CropSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit CropSpinBox(int fallback) : _fallback(fallback) {
        setRange(0, CropBar::BOUND_MAX);
        setKeyboardTracking(false);
        setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    }

    void stepBy(int steps) override {
        QSpinBox::stepBy(steps);
        emit stepped();
    }

  signals:
    void stepped();

  protected:
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(text, pos);
        bool number = false;
        text.toInt(&number);
        return state == QValidator::Invalid && !number ? QValidator::Intermediate : state;
    }
    void fixup(QString& text) const override {
        bool number = false;
        text.toInt(&number);
        if (!number) text = QString::number(_fallback);
    }

  private:
    int _fallback;
};

namespace {

constexpr int BOX_CHARS = 4;  // each box is this many digits wide

struct Bound {
    const char* label;
    const char* description;
    int fallback;
    int space_after;
};
constexpr Bound BOUNDS[] = {
    {"Crop  L:", "Crop left", 0, 6},
    {"R:", "Crop right", CropBar::BOUND_MAX, 6},
    {"T:", "Crop top", 0, 6},
    {"B:", "Crop bottom", CropBar::BOUND_MAX, 10},
};

}  // namespace

CropBar::CropBar(const IconSource& icon, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < static_cast<int>(_boxes.size()); ++i) {
        const Bound& bound = BOUNDS[i];
        auto* box = new CropSpinBox(bound.fallback);
        box->setAccessibleDescription(QString::fromUtf8(bound.description));
        box->ensurePolished();
        box->setFixedWidth(box->sizeHint().width() +
                           box->fontMetrics().horizontalAdvance(QString(BOX_CHARS, '0')) -
                           box->fontMetrics().horizontalAdvance(QString::number(BOUND_MAX)));
        connect(box, &CropSpinBox::stepped, this, &CropBar::edited);
        connect(box, &QSpinBox::editingFinished, this, &CropBar::edited);
        auto* label = new QLabel(QString::fromUtf8(bound.label));
        label->setProperty(theme::ROLE, theme::ROLE_SMALL);
        label->setBuddy(box);
        row->addWidget(label);
        row->addSpacing(2);
        row->addWidget(box);
        row->addSpacing(bound.space_after);
        _boxes[i] = box;
    }
    _apply = icon_button(QStringLiteral("Apply crop"), icon("crop"));
    _reset = icon_button(QStringLiteral("Reset crop"), icon("refresh"));
    connect(_apply, &QPushButton::clicked, this, &CropBar::apply_requested);
    connect(_reset, &QPushButton::clicked, this, &CropBar::reset_requested);
    row->addWidget(_apply);
    row->addSpacing(6);
    row->addWidget(_reset);
    row->addStretch(1);
    hide();
}

CropRect CropBar::bounds() const {
    return {_boxes[0]->value(), _boxes[1]->value(), _boxes[2]->value(), _boxes[3]->value()};
}

void CropBar::set_bounds(const CropRect& bounds) {
    const int values[] = {bounds.left, bounds.right, bounds.top, bounds.bottom};
    for (int i = 0; i < static_cast<int>(_boxes.size()); ++i) {
        const QSignalBlocker quiet(_boxes[i]);
        _boxes[i]->setValue(values[i]);
    }
}

}  // namespace tessel::gui

#include "crop_bar.moc"
