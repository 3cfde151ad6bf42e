// SPDX-License-Identifier: MIT

// The grid and the hover inspector: grid lines over both canvases in the chosen colour, the
// block or character under the pointer found with the border, scrolling and the sheet's
// layout accounted for, highlighted, and shown in the tooltip with its colours.

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include "gui/block_tooltip.h"
#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "result_window.h"

namespace tessel::gui::test {

namespace {

// Converts small generated pictures in an application window, moves the pointer over the output
// and sheet canvases, and compares the tooltip's texts and the rendered pixels with expected
// values. Functions ending in _data fill the table from which the test of the same name fetches
// its columns. The pixel tests rely on order: the picture is converted first, a plain rendering is
// kept, and then grid, border or pointer change the canvas that is compared with it. Both canvases
// draw a picture pixel as 2x2 canvas pixels, so an 8x8 block covers 16x16. This colour is the one
// expected of grid and highlight wherever a test has not chosen another.
const QColor PURPLE_LINE("#e803fc");

// The check box exists on more than one preview tab, so the search is limited to the page with the
// given index. The tests use tabs 0 and 1 to show that both boxes control the same grid.
QCheckBox* show_grid(App& app, int tab = 0) {
    return by_text<QCheckBox>(app.preview()->widget(tab), "Show grid");
}

// Any name other than "sheet" gives the output canvas, so a mistyped source in a data row would
// test the output canvas without an error.
PictureCanvas* canvas_of(App& app, const QString& source) {
    return source == QLatin1String("sheet") ? app.preview()->sheet_canvas()
                                            : app.preview()->output_canvas();
}

// A picture's cell at four times its size, as the tooltip's zoom shows an 8x8 block.
QImage zoomed_cell(const QImage& picture, QPoint cell, int scale) {
    // The cell is counted in blocks and scale is the size of a picture pixel in the given image.
    // Cell (2,1) at scale 2 copies the 16x16 area at (32,16); at scale 1 it copies the 8x8 area at
    // (16,8).
    const QImage part =
        picture.copy(cell.x() * 8 * scale, cell.y() * 8 * scale, 8 * scale, 8 * scale);
    // Fast transformation takes the nearest pixel and blends nothing, so the enlarged cell keeps
    // its exact colours and can be compared pixel by pixel.
    return part.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the cell at top_left (16x16 canvas pixels) is covered every other pixel by colour.
bool highlighted(const QImage& canvas, QPoint top_left, const QColor& colour) {
    // The inner 14x14 area has 196 pixels, of which exactly 98 must have the colour. A cell
    // without highlight counts 0 and a solidly filled one 196, so both are told apart from the
    // highlight, provided the picture itself does not contain the colour.
    int covered = 0;
    for (int y = 1; y < 15; ++y)  // inside any grid lines
        for (int x = 1; x < 15; ++x)
            covered += canvas.pixelColor(top_left + QPoint(x, y)) == colour;
    return covered == 14 * 14 / 2;
}

}  // namespace

class InspectorTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest runs this slot once, before the first test function.
    void initTestCase() { quiet_offscreen_warnings(); }
    void hoverFindsTheBlockOrCharacter_data();
    void hoverFindsTheBlockOrCharacter();
    void hoverAfterScrollingReadsTheBlockUnderThePointer();
    void sheetOfACropShowsItsCharacters();
    void colourRowsFollowTheResultMode_data();
    void colourRowsFollowTheResultMode();
    void leavingACanvasHidesTheTooltip();
    void tooltipIsBuiltOnceAndReadByItsLabels();
    void tooltipPlacement_data();
    void tooltipPlacement();
    void gridRecoloursAtOnceOnBothCanvases_data();
    void gridRecoloursAtOnceOnBothCanvases();
    void gridSurvivesEveryRedraw();
    void showGridBeforeAnyResultDrawsNothing();
};

// Positions and cells are canvas pixels. The row "inside a block" shows the sum: 47 / 16 = 2 and
// 17 / 16 = 1 give block (2,1), which in a picture four blocks wide is character 1 * 4 + 2 = 6,
// with its corner at (32,16).
void InspectorTest::hoverFindsTheBlockOrCharacter_data() {
    QTest::addColumn<QSize>("blocks");  // of the picture, all distinct
    QTest::addColumn<bool>("border");
    QTest::addColumn<QString>("source");  // "out" or "sheet"
    QTest::addColumn<QPoint>("pos");      // on the canvas
    QTest::addColumn<QString>("title");   // empty: no tooltip
    QTest::addColumn<QPoint>("cell");     // the highlighted cell's top-left corner
    const QSize small(4, 3);
    QTest::newRow("first block") << small << false << "out" << QPoint(0, 0)
                                 << "Block (0,0)  →  char #0" << QPoint(0, 0);
    QTest::newRow("inside a block")
        << small << false << "out" << QPoint(47, 17) << "Block (2,1)  →  char #6" << QPoint(32, 16);
    // Four by three blocks cover 64x48 canvas pixels, so (63,47) is the last one inside; it
    // belongs to block (3,2), character 2 * 4 + 3 = 11.
    QTest::newRow("last pixel") << small << false << "out" << QPoint(63, 47)
                                << "Block (3,2)  →  char #11" << QPoint(48, 32);
    // x = 64 is the first column to the right of the 64 pixels that the picture covers, which
    // catches a bound that is too large by one.
    QTest::newRow("past the picture")
        << small << false << "out" << QPoint(64, 10) << "" << QPoint();
    // The border is 64 canvas pixels wide, so 63 is its last column on the left, while y = 70
    // would be inside the picture.
    QTest::newRow("border band, left")
        << small << true << "out" << QPoint(63, 70) << "" << QPoint();
    QTest::newRow("border band, top") << small << true << "out" << QPoint(70, 63) << "" << QPoint();
    // The picture spans x from 64 to 127 here, so 128 is the first column of the right border.
    QTest::newRow("border band, right")
        << small << true << "out" << QPoint(128, 70) << "" << QPoint();
    QTest::newRow("first block inside the border")
        << small << true << "out" << QPoint(64, 64) << "Block (0,0)  →  char #0" << QPoint(64, 64);
    // Without the border, (127,111) becomes (63,47), the last pixel of block (3,2). The
    // highlighted corner is in canvas pixels and includes the border: 3 * 16 + 64 = 112 and 2 * 16
    // + 64 = 96.
    QTest::newRow("last block inside the border") << small << true << "out" << QPoint(127, 111)
                                                  << "Block (3,2)  →  char #11" << QPoint(112, 96);
    // 45 characters: 40 columns, 2 rows, the second row filled up to column 4.
    const QSize forty_five(45, 1);
    // Row 1, column 4 is character 1 * 40 + 4 = 44, the last of the 45.
    QTest::newRow("sheet of 45, column 4 of row 1")
        << forty_five << false << "sheet" << QPoint(4 * 16 + 3, 16 + 3) << "Char #44"
        << QPoint(64, 16);
    // This cell would be character 45. It lies within the sheet's rectangle but holds no
    // character, so a check against the picture's size alone would not be enough.
    QTest::newRow("sheet of 45, column 5 of row 1")
        << forty_five << false << "sheet" << QPoint(5 * 16 + 3, 16 + 3) << "" << QPoint();
    QTest::newRow("sheet of 45, last column of row 0")
        << forty_five << false << "sheet" << QPoint(39 * 16, 15) << "Char #39" << QPoint(624, 0);
    // 5 characters: 5 columns.
    const QSize five(5, 1);
    // x = 79 is the last pixel column of the fifth cell and so still belongs to character 4.
    QTest::newRow("sheet of 5, column 4")
        << five << false << "sheet" << QPoint(4 * 16 + 15, 8) << "Char #4" << QPoint(64, 0);
    // x = 99 is past the 80 pixels of the five cells. The test widens the canvas for it, so the
    // pointer is on the canvas but not on the sheet.
    QTest::newRow("sheet of 5, column 6")
        << five << false << "sheet" << QPoint(6 * 16 + 3, 8) << "" << QPoint();
}

// The block or character under the pointer is highlighted in the grid colour and shown in
// the tooltip, its picture the one the canvas shows.
void InspectorTest::hoverFindsTheBlockOrCharacter() {
    QFETCH(QSize, blocks);
    QFETCH(bool, border);
    QFETCH(QString, source);
    QFETCH(QPoint, pos);
    QFETCH(QString, title);
    QFETCH(QPoint, cell);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // The size in blocks is turned into picture pixels here. As the blocks are all distinct, none
    // shares a character, and the expected character numbers simply follow the blocks row by row.
    QVERIFY(convert_picture(app, pictures, distinct_blocks(blocks * 8), "Hi Res"));
    if (border) by_text<QCheckBox>(app.preview(), "Border")->click();
    PictureCanvas* canvas = canvas_of(app, source);
    // Taken after the border is switched on but before the pointer moves, so that it differs from
    // later renderings by the highlight alone.
    const QImage plain = rendered(canvas);
    // Leave the canvas wider than the picture where the row asks for a point past it.
    canvas->resize(canvas->size().expandedTo(QSize(pos.x() + 1, pos.y() + 1)));
    move_pointer(canvas, pos);
    BlockTooltip* tip = app.tooltip();
    if (title.isEmpty()) {
        QVERIFY(!tip->isVisible());
        // The canvas may have been widened above, so the new rendering is cut to the old size
        // before the comparison.
        QVERIFY(same_pixels(rendered(canvas).copy(plain.rect()), plain, "no_highlight"));
        return;
    }
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->title(), title);
    QCOMPARE(tip->row_texts(), (QStringList{"BG  →  black  ($00)", "FG  →  white  ($01)"}));
    // The border is cut off the plain rendering and subtracted from the cell before dividing by
    // 16: corner (112,96) becomes (48,32) and then block (3,2). QPoint rounds when divided, which
    // does no harm because the corners are exact multiples of 16.
    const int b = border ? 64 : 0;
    QVERIFY(same_pixels(tip->zoom_picture(),
                        zoomed_cell(plain.copy(b, b, plain.width() - 2 * b, plain.height() - 2 * b),
                                    (cell - QPoint(b, b)) / 16, 2),
                        "zoom"));
    QVERIFY(highlighted(rendered(canvas), cell, PURPLE_LINE));

    // Moving off every block hides it again, and the highlight goes.
    move_pointer(canvas, QPoint(-1, -1));
    QVERIFY(!tip->isVisible());
    QVERIFY(same_pixels(rendered(canvas).copy(plain.rect()), plain, "highlight_gone"));
}

void InspectorTest::hoverAfterScrollingReadsTheBlockUnderThePointer() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // The 800x640 picture needs a canvas of 1600x1280, more than this window can show, so both
    // scroll bars get a range.
    window.app->resize(900, 700);
    QVERIFY(convert_picture(app, pictures, distinct_blocks({800, 640}), "Hi Res"));
    CanvasView* view = app.preview()->output_view();
    // The ranges may be set only once the layout has been processed, so the test waits for them. A
    // scroll bar limits setValue to its maximum, and positions set too early would be cut down.
    QTRY_VERIFY(view->horizontalScrollBar()->maximum() > 200);
    QTRY_VERIFY(view->verticalScrollBar()->maximum() > 200);
    view->horizontalScrollBar()->setValue(165);
    view->verticalScrollBar()->setValue(203);
    // The pointer at (5, 5) of the visible area: canvas pixel (170, 208), block (10, 13).
    PictureCanvas* canvas = app.preview()->output_canvas();
    // The point is given relative to the visible area and must be converted to canvas coordinates:
    // 165 + 5 = 170 and 203 + 5 = 208. Since 208 is 13 * 16, an error of one pixel upwards would
    // already give row 12.
    move_pointer(canvas, canvas->mapFrom(view->viewport(), QPoint(5, 5)));
    // The map is stored row by row with 100 blocks to a row. The number is read from the result,
    // so the test does not depend on how the characters were numbered.
    const int char_idx = app.converter().result().char_map[13 * 100 + 10];
    QCOMPARE(app.tooltip()->title(), QStringLiteral("Block (10,13)  →  char #%1").arg(char_idx));
}

// A crop whose blocks use characters 3, 7 and 12: the sheet shows those three in a row of
// three cells; the second is character 7, in the colours of the block that made it.
void InspectorTest::sheetOfACropShowsItsCharacters() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // Row 0: characters 0..12, one per block; row 1 repeats 3, 7, 12.
    const QImage picture = numbered_blocks({13, 2}, [](int col, int row) {
        // The 13 columns of row 1 cycle through the three numbers, so they are all still present
        // after five columns are cut off on the right.
        constexpr int REPEATED[] = {3, 7, 12};
        return row == 0 ? col : REPEATED[col % 3];
    });
    QVERIFY(convert_picture(app, pictures, picture, "Hi Res"));
    const auto set = [&app](const char* bound, int value) {
        by_description<QSpinBox>(app.preview()->crop_bar(), bound)->setValue(value);
    };
    set("Crop top", 1);
    set("Crop right", 5);
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    // The characters keep the numbers they got in the whole picture and are not counted anew from
    // 0, although row 0, where they first appeared, is cropped away.
    QCOMPARE(app._displayed_chars(), (std::vector<int>{3, 7, 12}));
    show_grid(app)->click();
    PictureCanvas* sheet = app.preview()->sheet_canvas();
    QCOMPARE(sheet->content_size(), QSize(48, 16));
    const QImage drawn = rendered(sheet);
    // Height 7 lies between two horizontal lines, so the colour found here can come only from the
    // vertical lines at the cells' left edges.
    for (const int x : {0, 16, 32})
        QCOMPARE(drawn.pixelColor(x, 7), PURPLE_LINE);
    // x = 20 is no multiple of 16, so this pixel tests the horizontal line along the top.
    QCOMPARE(drawn.pixelColor(20, 0), PURPLE_LINE);

    move_pointer(sheet, QPoint(16 + 8, 8));
    QCOMPARE(app.tooltip()->title(), QString("Char #7"));
    const QImage output = to_qimage(app.converter().result().output_img);
    // The expected picture comes from block (7,0) of the uncropped output, where character 7 was
    // first used. That image has one pixel per picture pixel, hence scale 1.
    QVERIFY(same_pixels(app.tooltip()->zoom_picture(), zoomed_cell(output, {7, 0}, 1), "char7"));
    // Three cells end at x = 48, so this point is past the last one.
    move_pointer(sheet, QPoint(48 + 3, 8));
    QVERIFY(!app.tooltip()->isVisible());
}

void InspectorTest::colourRowsFollowTheResultMode_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("colours");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QStringList>("rows");
    // Pixel (x, y) is yellow where x + y is a multiple of 4, otherwise red on the left half and
    // blue on the right. With the three chosen colours black, red and blue, yellow is left for the
    // D800 row.
    const QImage dots = painted_picture({8, 8}, [](int x, int y) {
        return (x + y) % 4 == 0 ? YELLOW : x < 4 ? RED : BLUE;
    });
    // The block is plain white, yet the BG row names colour 14 ($0e): the row shows the chosen
    // background even if no pixel has it.
    QTest::newRow("HI") << "Hi Res" << QStringList{"Background=14"} << solid({8, 8}, WHITE)
                        << QStringList{"BG  →  light blue  ($0e)", "FG  →  white  ($01)"};
    QTest::newRow("MC") << "Multi Colour" << QStringList{"Background=0", "MC0=2", "MC1=6"} << dots
                        << QStringList{"BG  →  black  ($00)", "MC0  →  red  ($02)",
                                       "MC1  →  blue  ($06)", "D800  →  yellow  ($07)"};
    // Of the four background colours just the one this block uses is listed, marked as active:
    // blue is BG2.
    QTest::newRow("ECM") << "ECM" << QStringList{"Background=0", "BG1=5", "BG2=6", "BG3=2"}
                         << painted_picture({8, 8},
                                            [](int x, int) { return x == 3 ? WHITE : BLUE; })
                         << QStringList{"BG2 (active)  →  blue  ($06)", "FG  →  white  ($01)"};
}

// The rows are those of the mode converted in; choosing another mode without converting
// changes none of them.
void InspectorTest::colourRowsFollowTheResultMode() {
    QFETCH(QString, mode);
    QFETCH(QStringList, colours);
    QFETCH(QImage, picture);
    QFETCH(QStringList, rows);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, picture, mode, colours));
    PictureCanvas* canvas = app.preview()->output_canvas();
    move_pointer(canvas, {3, 3});
    QCOMPARE(app.tooltip()->row_texts(), rows);
    for (const QString other : {"Hi Res", "Multi Colour", "ECM"}) {
        by_text<QRadioButton>(app.settings(), other)->click();
        // (4,3) is still in the picture's single block, like (3,3) before. The pointer has to move
        // for the tooltip to be filled again after the mode was clicked.
        move_pointer(canvas, {4, 3});
        QCOMPARE(app.tooltip()->row_texts(), rows);
    }
}

void InspectorTest::leavingACanvasHidesTheTooltip() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Hi Res"));
    for (PictureCanvas* canvas : {app.preview()->output_canvas(), app.preview()->sheet_canvas()}) {
        move_pointer(canvas, {20, 5});
        QVERIFY(app.tooltip()->isVisible());
        // Sent directly, the event is handled before sendEvent returns, so the checks can follow
        // at once.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(canvas, &leave);
        QVERIFY(!app.tooltip()->isVisible());
        // x = 20 is in the second column, whose cell starts at (16,0); that is where the highlight
        // would be.
        QVERIFY(!highlighted(rendered(canvas), {16, 0}, PURPLE_LINE));
    }
    // Without a result the pointer changes nothing.
    load(app, pictures.write("other.png", distinct_blocks({64, 48})));
    // Loading a picture drops the result but leaves the old sheet on its canvas, so there is still
    // something under the pointer and the missing result alone must keep the tooltip hidden.
    move_pointer(app.preview()->sheet_canvas(), {20, 5});
    QVERIFY(!app.tooltip()->isVisible());
}

void InspectorTest::tooltipIsBuiltOnceAndReadByItsLabels() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    BlockTooltip* tip = app.tooltip();
    QVERIFY(tip != nullptr && !tip->isVisible());
    QVERIFY(tip->isWindow());
    QCOMPARE(by_description<BlockTooltip>(&app, "Block inspector"), tip);
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Multi Colour"));
    // The labels are remembered before the first motion. The comparison after the loop then shows
    // that moving across several blocks neither adds nor replaces a label.
    const QList<QLabel*> labels = tip->findChildren<QLabel*>();
    for (int x = 0; x < 64; x += 5)
        move_pointer(app.preview()->output_canvas(), {x, x / 2});
    QCOMPARE(app.findChildren<BlockTooltip*>().size(), 1);
    QCOMPARE(tip->findChildren<QLabel*>(), labels);
    // Title and rows are labels read by their text.
    QStringList shown;
    for (QLabel* label : labels) {
        // Labels the current mode does not need stay hidden but exist, so they are skipped when
        // the shown texts are collected.
        if (!label->isVisible()) continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
        QCOMPARE(accessible->text(QAccessible::Name), label->text());
        shown << label->text();
    }
    QCOMPARE(shown, QStringList{tip->title()} + tip->row_texts());
    // Multi Colour needs the title and four rows: BG, MC0, MC1 and D800.
    QCOMPARE(shown.size(), 5);
}

// The tip normally starts 18 pixels right of the pointer and 10 above it: (300,300) gives
// (318,290). At x = 782 it ends exactly at 782 + 18 + 200 = 1000 and fits; at 783 it would end at
// 1001, so it moves to the left, to 783 - 8 - 200 = 575. Vertically it is held within 0 and 600 -
// 80 = 520.
void InspectorTest::tooltipPlacement_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("corner");
    const QSize tip(200, 80);  // on a screen of 1000x600 at (0, 0)
    QTest::newRow("right of and above the pointer") << QPoint(300, 300) << QPoint(318, 290);
    QTest::newRow("just fits at the right edge") << QPoint(782, 300) << QPoint(800, 290);
    QTest::newRow("flipped near the right edge") << QPoint(783, 300) << QPoint(575, 290);
    QTest::newRow("kept below the top") << QPoint(300, 4) << QPoint(318, 0);
    QTest::newRow("kept above the bottom") << QPoint(300, 595) << QPoint(318, 520);
    QTest::newRow("flipped in the corner") << QPoint(990, 599) << QPoint(782, 520);
}

void InspectorTest::tooltipPlacement() {
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, corner);
    QCOMPARE(tooltip_position(pointer, {200, 80}, QRect(0, 0, 1000, 600)), corner);
    // On a screen that does not start at (0, 0), relative to it.
    const QPoint shift(1000, 200);
    // Pointer, screen and expected corner move by the same amount, so a calculation that took the
    // screen's origin to be (0, 0) would fail here.
    QCOMPARE(tooltip_position(pointer + shift, {200, 80}, QRect(shift, QSize(1000, 600))),
             corner + shift);
}

void InspectorTest::gridRecoloursAtOnceOnBothCanvases_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("Gray") << "Gray" << QColor("#474747");
    QTest::newRow("Green") << "Green" << QColor("#00ff0d");
    QTest::newRow("Purple") << "Purple" << PURPLE_LINE;
}

// Lines on every block boundary, framing the picture; on the output canvas shifted by the
// border. A new grid colour shows at once; the highlight takes it at the next motion.
void InspectorTest::gridRecoloursAtOnceOnBothCanvases() {
    QFETCH(QString, choice);
    QFETCH(QColor, colour);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Hi Res"));
    PictureCanvas* output = app.preview()->output_canvas();
    PictureCanvas* sheet = app.preview()->sheet_canvas();
    const QImage plain_output = rendered(output);
    const QImage plain_sheet = rendered(sheet);
    show_grid(app, 1)->click();
    // Purple is chosen in between so that the click on the tested colour is a real change while
    // the grid is visible.
    if (choice != QLatin1String("Purple")) by_text(app.settings(), "Purple")->click();
    by_text(app.settings(), choice)->click();
    by_text<QCheckBox>(app.preview(), "Border")->click();
    const QImage drawn = rendered(output);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const int px = x - 64, py = y - 64;
            // The ends 128 and 96 are included because the closing lines on the right and at the
            // bottom lie just outside the 128x96 picture, on the border. Canvas pixel (192,100)
            // has px = 128 and py = 36 and is therefore on a line.
            const bool in_reach = px >= 0 && px <= 128 && py >= 0 && py <= 96;
            const bool on_line = in_reach && (px % 16 == 0 || py % 16 == 0);
            const QColor expected = on_line ? colour
                                    : px >= 0 && px < 128 && py >= 0 && py < 96
                                        ? plain_output.pixelColor(px, py)
                                        : c64(BLACK);  // the border, in the Background colour
            if (drawn.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("output pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(drawn.pixelColor(x, y).name(), expected.name())));
        }
    }
    const QImage drawn_sheet = rendered(sheet);
    for (int y = 0; y < drawn_sheet.height(); ++y)
        for (int x = 0; x < drawn_sheet.width(); ++x) {
            // The border belongs to the output canvas alone, so the sheet's lines are counted from
            // its own corner without a shift.
            const QColor expected =
                x % 16 == 0 || y % 16 == 0 ? colour : plain_sheet.pixelColor(x, y);
            if (drawn_sheet.pixelColor(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("sheet pixel (%1, %2)").arg(x).arg(y)));
        }
    // Without the border this is (20,20), in block (1,1), whose corner on the canvas is (80,80).
    move_pointer(output, {64 + 20, 64 + 20});
    QVERIFY(highlighted(rendered(output), {64 + 16, 64 + 16}, colour));

    // The grid was switched on with the box on tab 1 and is switched off with the one on tab 0,
    // which works only if the two stay in step.
    show_grid(app, 0)->click();
    QVERIFY(same_pixels(rendered(sheet), plain_sheet, "grid_off"));
}

// A visible grid is drawn again over every new picture: an applied crop, a reset, a layer
// toggle, a new conversion.
void InspectorTest::gridSurvivesEveryRedraw() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Hi Res"));
    show_grid(app)->click();
    const auto grid_on_both = [&app] {
        // (16,5) is on the line between the first two columns and away from the horizontal lines,
        // so without a grid it would show the picture's own colour.
        return rendered(app.preview()->output_canvas()).pixelColor(16, 5) == PURPLE_LINE &&
               rendered(app.preview()->sheet_canvas()).pixelColor(16, 5) == PURPLE_LINE;
    };
    QVERIFY(grid_on_both());
    by_description<QSpinBox>(app.preview()->crop_bar(), "Crop right")->setValue(1);
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    QVERIFY(grid_on_both());
    by_text(app.preview(), "Reset crop")->click();
    QVERIFY(grid_on_both());
    app.preview()->layer_toggle(Layer::HiFg)->click();
    QVERIFY(grid_on_both());
    app._convert();
    // The new picture is there only after the conversion has ended; looking earlier would test the
    // old drawing.
    QVERIFY(conversion_ended(app));
    QVERIFY(grid_on_both());
}

void InspectorTest::showGridBeforeAnyResultDrawsNothing() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    PictureCanvas* output = app.preview()->output_canvas();
    show_grid(app)->click();
    // Clicking the box on tab 0 must also tick the one on tab 1.
    QVERIFY(show_grid(app, 1)->isChecked());
    QVERIFY(!output->has_picture());
    move_pointer(output, {5, 5});
    QVERIFY(!app.tooltip()->isVisible());
    QVERIFY(convert_picture(app, pictures, distinct_blocks({32, 16}), "Hi Res"));
    // The grid chosen while there was nothing to draw on appears with the first result, without
    // another click.
    QCOMPARE(rendered(output).pixelColor(0, 5), PURPLE_LINE);
    QCOMPARE(rendered(app.preview()->sheet_canvas()).pixelColor(16, 5), PURPLE_LINE);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::InspectorTest)
#include "test_hover.moc"
