// SPDX-License-Identifier: MIT

#pragma once

#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/settings.h"

class QLabel;

namespace tessel::gui {

class Swatch;
class ZoomBox;

// One colour of a block as the inspector lists it: the role's name and its palette index.
struct ColourRow {
    QString label;
    int index = 0;

    friend bool operator==(const ColourRow&, const ColourRow&) = default;
};

// The colours the inspector lists for a block of a result in mode: BG and FG in HI, the
// active background and FG in ECM, BG, MC0, MC1 and D800 in MC.
std::vector<ColourRow> colour_rows(ScreenMode mode, const ColourInfo& ci);

// "{label}  →  {colour name}  (${index:02x})", e.g. "BG  →  light blue  ($0e)".
QString colour_row_text(const ColourRow& row);

// Where the tooltip's top-left corner goes for a pointer at `pointer` on a screen: 18 pixels
// right of and 10 above the pointer; near the screen's right edge, left of the pointer with
// its right edge 8 pixels short of it; never past the screen's top or bottom.
QPoint tooltip_position(QPoint pointer, QSize size, const QRect& screen);

// The hover inspector's floating window: a title, the character enlarged four times, and up
// to four colour rows. It is built once and filled for every pointer motion.
class BlockTooltip : public QFrame {
    Q_OBJECT
  public:
    static constexpr int MAX_ROWS = 4;
    static constexpr int ZOOM = 4;

    explicit BlockTooltip(QWidget* parent = nullptr);

    // Fills the tooltip and shows it beside a pointer at `pointer` (screen pixels); the
    // colour rows' swatches in the palette's colours.
    void show_block(QPoint pointer, const QString& title, const std::vector<ColourRow>& rows,
                    const RgbBlock8& block, const Palette& palette);

    // What it shows, for reading.
    QString title() const;
    QStringList row_texts() const;  // of the rows shown
    const QImage& zoom_picture() const;

  private:
    struct Row {
        QWidget* frame;
        Swatch* swatch;
        QLabel* label;
    };

    QLabel* _title = nullptr;
    ZoomBox* _zoom = nullptr;
    std::array<Row, MAX_ROWS> _rows{};
};

}  // namespace tessel::gui
