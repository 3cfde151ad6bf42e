// SPDX-License-Identifier: MIT

#include "sheet_marks.h"

#include <QColor>

#include "qt_bridge.h"
#include "tessel/c64.h"
#include "tessel/screen.h"
#include "theme.h"

namespace tessel::gui {

namespace {

// Builds the sheet picture of a shared character set. marked_sheet draws the whole set, then
// blends each character missing from the used set towards the canvas colour, one channel at a time
// through dimmed. The added 0.5 makes the cast round to nearest: 200 towards 100 gives 60 + 70 +
// 0.5, cut to 130.
int dimmed(int channel, int towards) {
    return static_cast<int>(channel * UNUSED_CHARACTER_LIGHT +
                            towards * (1.0 - UNUSED_CHARACTER_LIGHT) + 0.5);
}

}  // namespace

QImage marked_sheet(const ConversionSet& set, const std::set<int>& used) {
    // RGB32 stores a pixel in 32 bits, which the QRgb access to the scan lines below relies on.
    QImage sheet = to_qimage(set.render_sheet(false)).convertToFormat(QImage::Format_RGB32);
    const QColor canvas(theme::CANVAS_COLOUR);
    constexpr int SIZE = c64::BLOCK_SIZE;
    for (int c = 0; c < set.n_chars(); ++c) {
        if (used.count(c) != 0) continue;
        const int x0 = (c % ScreenSpec::SHEET_COLS) * SIZE;
        const int y0 = (c / ScreenSpec::SHEET_COLS) * SIZE;
        for (int y = y0; y < y0 + SIZE; ++y) {
            auto* line = reinterpret_cast<QRgb*>(sheet.scanLine(y));
            for (int x = x0; x < x0 + SIZE; ++x)
                line[x] = qRgb(dimmed(qRed(line[x]), canvas.red()),
                               dimmed(qGreen(line[x]), canvas.green()),
                               dimmed(qBlue(line[x]), canvas.blue()));
        }
    }
    return sheet;
}

}  // namespace tessel::gui
