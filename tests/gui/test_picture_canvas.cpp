// SPDX-License-Identifier: MIT

// The preview canvas: every picture pixel painted as a 2x2 square inside its border, also
// when only part of the canvas is exposed; the view it asks for; scroll bars only while the
// content overflows.

#include <QDir>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

#include "gui/picture_canvas.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

// Checks PictureCanvas against images worked out independently with setPixel, and its size
// arithmetic against literal tables. Pictures come from a seeded generator, go in through
// set_picture, and come back through grab or render to be compared exactly with the expected
// canvas. Two further tests put the canvas in a CanvasView, where the requested size and the
// scroll bars depend on the scaled content. Each case builds its own canvas, so no state passes
// from one to the next.
constexpr QSize OUTPUT_VIEW(640, 400);
const QColor BORDER_COLOUR("#6c5eb5");

// The seed depends on the size alone, so a given size yields the same picture on every run and a
// failure can be repeated; 11 x 10 uses seed 11010. Random neighbours almost surely differ, so a
// shift by a single pixel shows.
QImage random_picture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(size.width() * 1000 + size.height());
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xff000000u);
    return picture;
}

// The canvas as it must look: the picture with each pixel repeated 2x2, inside the border.
QImage expected_canvas(const QImage& picture, int border) {
    constexpr int S = PictureCanvas::SCALE;
    QImage canvas(picture.size() * S + QSize(2 * border, 2 * border), QImage::Format_RGB32);
    canvas.fill(BORDER_COLOUR);
    // Integer division maps S canvas pixels to one picture pixel: with a border of 7, canvas
    // columns 9 and 10 are x = 2 and 3, and both read picture column 1.
    for (int y = 0; y < picture.height() * S; ++y)
        for (int x = 0; x < picture.width() * S; ++x)
            canvas.setPixel(border + x, border + y, picture.pixel(x / S, y / S));
    return canvas;
}

// Compares two pictures; on a difference both are written beside each other for a look.
bool same_pixels(const QImage& actual, const QImage& expected, const QString& name) {
    // QImage equality also requires equal formats, and only the actual picture is converted here,
    // so the expected one must already be Format_RGB32.
    if (actual.convertToFormat(QImage::Format_RGB32) == expected) return true;
    const QString base = QDir::temp().filePath("tessel_canvas_" + name);
    actual.save(base + "_actual.png");
    expected.save(base + "_expected.png");
    qWarning("pictures differ: %s_actual.png / _expected.png", qPrintable(base));
    return false;
}

}  // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name ending in
// _data, so the two names must be changed together.
class PictureCanvasTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void paintsEachPixelAsATwoByTwoSquare_data();
    void paintsEachPixelAsATwoByTwoSquare();
    void paintsAnExposedPartAlone_data();
    void paintsAnExposedPartAlone();
    void requestsTheViewOfItsContent_data();
    void requestsTheViewOfItsContent();
    void clearShowsNothing();
    void scrollBarsOnlyWhileTheContentOverflows_data();
    void scrollBarsOnlyWhileTheContentOverflows();
};

void PictureCanvasTest::paintsEachPixelAsATwoByTwoSquare_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("border");
    QTest::newRow("1x1") << QSize(1, 1) << 0;
    QTest::newRow("3x2") << QSize(3, 2) << 0;
    QTest::newRow("37x23") << QSize(37, 23) << 0;
    QTest::newRow("8x8 in the C64 border") << QSize(8, 8) << 64;
    // Odd numbers catch a border that is scaled along with the picture: the canvas must be 5 * 2 +
    // 2 * 7 = 24 by 3 * 2 + 2 * 7 = 20.
    QTest::newRow("odd border") << QSize(5, 3) << 7;
}

void PictureCanvasTest::paintsEachPixelAsATwoByTwoSquare() {
    QFETCH(QSize, size);
    QFETCH(int, border);
    PictureCanvas canvas(OUTPUT_VIEW, OUTPUT_VIEW);
    const QImage picture = random_picture(size);
    canvas.set_picture(picture, border, BORDER_COLOUR);
    const QImage expected = expected_canvas(picture, border);
    QCOMPARE(canvas.size(), expected.size());
    QCOMPARE(canvas.content_size(), expected.size());
    // The grab is in device pixels, so the sizes match only at a device pixel ratio of 1.
    QVERIFY(same_pixels(canvas.grab().toImage(), expected, QTest::currentDataTag()));
}

void PictureCanvasTest::paintsAnExposedPartAlone_data() {
    QTest::addColumn<QRect>("exposed");
    QTest::addColumn<bool>("in_parts");  // the picture is made part by part as it is painted
    for (const bool in_parts : {false, true}) {
        // Returns a pointer because QTestData cannot be copied; the caller dereferences it to
        // stream the columns.
        const auto row = [in_parts](const char* name) {
            return &QTest::newRow(qPrintable(QString(name) + (in_parts ? ", in parts" : "")));
        };
        *row("border alone") << QRect(3, 5, 7, 9) << in_parts;
        *row("one odd pixel") << QRect(35, 37, 1, 1) << in_parts;
        *row("border into picture") << QRect(28, 29, 11, 10) << in_parts;
        *row("picture into border") << QRect(49, 47, 9, 8) << in_parts;
    }
}

// Painting only the exposed rectangle must give the same pixels there as a full paint; a
// picture made in parts is asked only for the picture pixels under it.
void PictureCanvasTest::paintsAnExposedPartAlone() {
    QFETCH(QRect, exposed);
    QFETCH(bool, in_parts);
    PictureCanvas canvas(OUTPUT_VIEW, OUTPUT_VIEW);
    const QImage picture = random_picture(QSize(11, 10));
    QList<QRect> asked;
    if (in_parts) {
        canvas.set_picture(
            picture.size(),
            [&picture, &asked](const QRect& part) {
                // The part is in picture pixels, without border or scale, so it can be passed
                // straight to copy. Recording it lets the test check how often and for what the
                // canvas asked.
                asked << part;
                return picture.copy(part);
            },
            32, BORDER_COLOUR);
    } else {
        canvas.set_picture(picture, 32, BORDER_COLOUR);
    }
    const QImage expected = expected_canvas(picture, 32);

    QImage painted(canvas.size(), QImage::Format_RGB32);
    // Green marks what the canvas leaves unpainted: a gap inside the exposed part stays green and
    // fails the comparison.
    painted.fill(Qt::green);
    // The region's top left corner lands at the given offset, so passing that same corner keeps
    // canvas and image coordinates equal.
    canvas.render(&painted, exposed.topLeft(), QRegion(exposed));
    QVERIFY(same_pixels(painted.copy(exposed), expected.copy(exposed), QTest::currentDataTag()));
    // The picture pixels under the exposed part, rounded out to whole pixels.
    const QRect under = QRect(QPoint(0, 0), picture.size()) &
                        QRect(QPoint((exposed.left() - 32) / 2, (exposed.top() - 32) / 2),
                              QPoint((exposed.right() - 32) / 2, (exposed.bottom() - 32) / 2));
    // Exactly one request is allowed, or none when only border is exposed. For "border into
    // picture", columns 28 to 38 become (28 - 32) / 2 = -2 to (38 - 32) / 2 = 3, and clipping to
    // the picture leaves 0 to 3; the rows give the same, so the request is 4 x 4 from the origin.
    if (in_parts) QCOMPARE(asked, under.isEmpty() ? QList<QRect>() : QList<QRect>{under});
}

void PictureCanvasTest::requestsTheViewOfItsContent_data() {
    QTest::addColumn<QSize>("cap");
    QTest::addColumn<QSize>("picture");  // empty: no picture
    QTest::addColumn<int>("border");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("content");
    // A cap height of 0 makes the requested height 0, while the content keeps its real height.
    const QSize sheet(640, 0);
    QTest::newRow("empty output") << OUTPUT_VIEW << QSize() << 0 << QSize(640, 400) << QSize(0, 0);
    QTest::newRow("8x8") << OUTPUT_VIEW << QSize(8, 8) << 0 << QSize(16, 16) << QSize(16, 16);
    QTest::newRow("8x8 bordered") << OUTPUT_VIEW << QSize(8, 8) << 64 << QSize(144, 144)
                                  << QSize(144, 144);
    QTest::newRow("400x240") << OUTPUT_VIEW << QSize(400, 240) << 0 << QSize(640, 400)
                             << QSize(800, 480);
    // The cap limits the scaled picture but not the border: 640 x 400 just fits, and 2 * 64 on top
    // gives 768 x 528, more than the cap itself.
    QTest::newRow("320x200 bordered")
        << OUTPUT_VIEW << QSize(320, 200) << 64 << QSize(768, 528) << QSize(768, 528);
    QTest::newRow("sheet of 5") << sheet << QSize(40, 8) << 0 << QSize(80, 0) << QSize(80, 16);
    QTest::newRow("sheet of 45") << sheet << QSize(320, 16) << 0 << QSize(640, 0) << QSize(640, 32);
}

void PictureCanvasTest::requestsTheViewOfItsContent() {
    QFETCH(QSize, cap);
    QFETCH(QSize, picture);
    QFETCH(int, border);
    QFETCH(QSize, request);
    QFETCH(QSize, content);
    auto* canvas = new PictureCanvas(cap, cap);
    const CanvasView view(canvas, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
    // QSize() counts as empty, so that row tests a canvas that was never given a picture.
    if (!picture.isEmpty()) canvas->set_picture(random_picture(picture), border, BORDER_COLOUR);
    QCOMPARE(canvas->requested_view(), request);
    QCOMPARE(canvas->content_size(), content);
    // The view must pass the request on unchanged, with nothing added for a frame or bars.
    QCOMPARE(view.sizeHint(), request);
}

void PictureCanvasTest::clearShowsNothing() {
    PictureCanvas canvas(OUTPUT_VIEW, OUTPUT_VIEW);
    // This picture would request 144 x 144, so a size or border left over after clear differs from
    // the values expected below.
    canvas.set_picture(random_picture(QSize(8, 8)), 64, BORDER_COLOUR);
    canvas.clear();
    QVERIFY(!canvas.has_picture());
    QCOMPARE(canvas.border(), 0);
    QCOMPARE(canvas.size(), QSize(0, 0));
    QCOMPARE(canvas.requested_view(), OUTPUT_VIEW);
}

void PictureCanvasTest::scrollBarsOnlyWhileTheContentOverflows_data() {
    QTest::addColumn<QSize>("view");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    // The content is 800 x 480; a shown bar narrows the view by its own width.
    QTest::newRow("smaller") << QSize(700, 450) << true << true;
    QTest::newRow("larger") << QSize(900, 600) << false << false;
    // Only the height is short, 470 against 480. The vertical bar takes its width from the 50
    // spare pixels beside the content, so no horizontal bar may follow.
    QTest::newRow("too low") << QSize(850, 470) << false << true;
    QTest::newRow("too narrow") << QSize(790, 600) << true << false;
}

void PictureCanvasTest::scrollBarsOnlyWhileTheContentOverflows() {
    QFETCH(QSize, view);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    auto* canvas = new PictureCanvas(OUTPUT_VIEW, OUTPUT_VIEW);
    CanvasView scroll_view(canvas, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
    canvas->set_picture(random_picture(QSize(400, 240)));
    scroll_view.resize(view);
    scroll_view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scroll_view));
    // Bars appear and vanish as layout events are handled, so the check is retried instead of made
    // once.
    QTRY_COMPARE(scroll_view.horizontalScrollBar()->isVisible(), horizontal);
    QTRY_COMPARE(scroll_view.verticalScrollBar()->isVisible(), vertical);
    // One step is 16 canvas pixels, which is 8 picture rows at double size.
    QCOMPARE(scroll_view.verticalScrollBar()->singleStep(), 16);
}

}  // namespace tessel::gui::test

// The moc file is included below because the Q_OBJECT class is defined in this source file, not in
// a header.
QTEST_MAIN(tessel::gui::test::PictureCanvasTest)
#include "test_picture_canvas.moc"
