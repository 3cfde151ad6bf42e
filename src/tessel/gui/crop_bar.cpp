/*
 * Builds the crop row as a horizontal layout without margins and leaves it hidden.
 */
#include "crop_bar.h"

#include <QHBoxLayout>

namespace tessel::gui {

CropBar::CropBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    hide();
}

}  // namespace tessel::gui
