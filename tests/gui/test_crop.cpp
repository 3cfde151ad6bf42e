// SPDX-License-Identifier: MIT

// The crop editor: the four bounds typed, stepped and pulled into the block grid, "Apply
// crop" and "Reset crop" with their status lines, the shading over the output canvas, the
// sheet and map tabs following an applied crop, and the crop's life across conversions.

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "result_window.h"

namespace tessel::gui::test {

namespace {

const QStringList BOUND_DESCRIPTIONS = {"Crop left", "Crop right", "Crop top", "Crop bottom"};

QSpinBox* bound_box(App& app, const QString& bound) {
    return by_description<QSpinBox>(app.preview()->crop_bar(), bound);
}

// "L,R,T,B" as the four boxes show them.
QString shown_bounds(App& app) {
    QStringList values;
    for (const QString& bound : BOUND_DESCRIPTIONS)
        values << bound_box(app, bound)->text();
    return values.join(',');
}

// Types into a bound's box over what it holds and ends the typing: "Return" presses Return,
// "leave" moves the keyboard focus on to the next control.
void type_bound(App& app, const QString& bound, const QString& text, const QString& end) {
    QSpinBox* box = bound_box(app, bound);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    if (end == QLatin1String("Return"))
        QTest::keyClick(box, Qt::Key_Return);
    else
        QTest::keyClick(box, Qt::Key_Tab);
}

// The values of the one KickAssembler List of a map tab.
QList<int> listed_values(const QPlainTextEdit* tab) {
    const QString text = tab->toPlainText();
    const qsizetype start = text.indexOf(QLatin1String("List().add(")) + 11;
    const qsizetype end = text.lastIndexOf(QLatin1Char(')'));
    QList<int> values;
    for (const QString& value : text.mid(start, end - start).split(',', Qt::SkipEmptyParts))
        values << value.trimmed().mid(1).toInt(nullptr, 16);
    return values;
}

// A per-block list cut to the crop, row by row.
QList<int> cut(const std::vector<int>& values, int chars_x, const CropRect& crop) {
    QList<int> kept;
    for (int row = crop.top; row <= crop.bottom; ++row)
        for (int col = crop.left; col <= crop.right; ++col)
            kept << values[row * chars_x + col];
    return kept;
}

// The window as painted with a crop: the picture as shown, black over every other pixel
// outside the crop (a checkerboard anchored at the canvas corner, its first pixel clear), and a
// white outline of two pixels straddling the crop's edge. Cells and bounds in blocks; border in
// pixels.
QImage shaded(const QImage& plain, int border, const CropRect& crop, int chars_x, int chars_y) {
    QImage expected = plain.convertToFormat(QImage::Format_RGB32);
    const QRect area(border, border, chars_x * 16, chars_y * 16);
    const QRect inside(
        QPoint(border + crop.left * 16, border + crop.top * 16),
        QPoint(border + (crop.right + 1) * 16 - 1, border + (crop.bottom + 1) * 16 - 1));
    const QRect outline = inside.adjusted(-1, -1, 1, 1);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint p(x, y);
            const bool on_outline =
                outline.contains(p) && !outline.adjusted(2, 2, -2, -2).contains(p);
            if (on_outline)
                expected.setPixel(p, qRgb(255, 255, 255));
            else if (area.contains(p) && !inside.contains(p) && (x + y) % 2 == 1)
                expected.setPixel(p, qRgb(0, 0, 0));
        }
    }
    return expected;
}

}  // namespace

class CropTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void boundsAreTypedAndPulledIntoTheGrid_data();
    void boundsAreTypedAndPulledIntoTheGrid();
    void appliedCropCutsTheSheetAndMaps();
    void liveEditShadesTheOutputOnly_data();
    void liveEditShadesTheOutputOnly();
    void resetMakesEverythingWhole();
    void resetDuringAConversionUnshadesTheOldPicture();
    void cropSurvivesReconversionAndANewImageDropsIt();
    void cropBarIsLabelledForAssistiveTechnology();
};

void CropTest::boundsAreTypedAndPulledIntoTheGrid_data() {
    QTest::addColumn<QStringList>("edits");  // "bound=text=end", in order
    QTest::addColumn<QString>("bounds");     // as the boxes then show them
    QTest::addColumn<QString>("status");     // after "Apply crop"
    QTest::newRow("a region") << QStringList{"Crop left=2=Return", "Crop right=37=Return",
                                             "Crop top=1=Return", "Crop bottom=23=Return"}
                              << "2,37,1,23"
                              << "✔  Crop applied: blocks 2,1 → 37,23 (36×23). Exports will "
                                 "use this region.";
    QTest::newRow("999 in R") << QStringList{"Crop left=5=Return", "Crop right=999=Return"}
                              << "5,39,0,24"
                              << "✔  Crop applied: blocks 5,0 → 39,24 (35×25). Exports will "
                                 "use this region.";
    QTest::newRow("a letter in B")
        << QStringList{"Crop top=3=leave", "Crop bottom=x=leave"} << "0,39,3,24"
        << "✔  Crop applied: blocks 0,3 → 39,24 (40×22). Exports "
           "will use this region.";
    QTest::newRow("B emptied") << QStringList{"Crop bottom=7=Return", "Crop bottom==Return"}
                               << "0,39,0,24"
                               << "ℹ  Crop is full — no change.";
    QTest::newRow("L above R") << QStringList{"Crop right=10=Return", "Crop left=30=Return"}
                               << "30,30,0,24"
                               << "✔  Crop applied: blocks 30,0 → 30,24 (1×25). Exports will "
                                  "use this region.";
    QTest::newRow("T below B") << QStringList{"Crop bottom=4=leave", "Crop top=20=leave"}
                               << "0,39,20,20"
                               << "✔  Crop applied: blocks 0,20 → 39,20 (40×1). Exports will "
                                  "use this region.";
    QTest::newRow("the whole grid")
        << QStringList{"Crop left=0=Return", "Crop right=39=leave"} << "0,39,0,24"
        << "ℹ  Crop is full — no change.";
}

void CropTest::boundsAreTypedAndPulledIntoTheGrid() {
    QFETCH(QStringList, edits);
    QFETCH(QString, bounds);
    QFETCH(QString, status);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowActive(&app));
    QVERIFY(convert_picture(app, pictures, distinct_blocks({320, 200}), "Hi Res"));
    QCOMPARE(shown_bounds(app), QString("0,39,0,24"));
    for (const QString& edit : edits)
        type_bound(app, edit.section('=', 0, 0), edit.section('=', 1, 1), edit.section('=', 2));
    QCOMPARE(shown_bounds(app), bounds);
    by_text(app.preview(), "Apply crop")->click();
    QCOMPARE(app.settings()->status(), status);
}

// 40x25 blocks cut to 2,37,1,23: the map tabs hold the 36x23 = 828 blocks inside, the sheet
// only their characters; the whole character set is still the result's.
void CropTest::appliedCropCutsTheSheetAndMaps() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // 300 distinct patterns repeated: blocks use characters 0..255 and substitutes.
    const QImage picture =
        numbered_blocks({40, 25}, [](int col, int row) { return (row * 40 + col) % 300; });
    QVERIFY(convert_picture(app, pictures, picture, "Hi Res"));
    const ConversionResult& result = app.converter().result();
    PictureCanvas* sheet = app.preview()->sheet_canvas();
    const QImage whole_sheet = rendered(sheet);
    const CropRect crop{2, 37, 1, 23};
    for (const auto& [bound, value] : {std::pair{"Crop left", 2}, std::pair{"Crop right", 37},
                                       std::pair{"Crop top", 1}, std::pair{"Crop bottom", 23}})
        bound_box(app, bound)->setValue(value);
    app._on_crop_change();
    // Before "Apply crop" the tabs still show the whole result.
    QCOMPARE(listed_values(app.preview()->char_map_text()).size(), 1000);
    QVERIFY(same_pixels(rendered(sheet), whole_sheet, "sheet_before_apply"));

    by_text(app.preview(), "Apply crop")->click();
    const QList<int> map = listed_values(app.preview()->char_map_text());
    QCOMPARE(map.size(), 828);
    QCOMPARE(map, cut(result.char_map, 40, crop));
    QCOMPARE(listed_values(app.preview()->d800_text()), cut(result.d800_map, 40, crop));
    const std::set<int> used(map.begin(), map.end());
    QCOMPARE(app._displayed_chars(), std::vector<int>(used.begin(), used.end()));
    QVERIFY(same_pixels(rendered(sheet),
                        at_preview_scale(to_qimage(result.render_sheet(false, used))),
                        "sheet_cropped"));
    // The exports cut the same blocks.
    const std::optional<CropRect> exported = app._export_options().crop;
    QCOMPARE(app.converter().cropped_char_map(exported), std::vector<int>(map.begin(), map.end()));
    QVERIFY(app.converter().cropped_output_img(exported) ==
            crop_image(result.output_img, 2 * 8, 1 * 8, 38 * 8, 24 * 8));
    QCOMPARE(result.n_chars, 256);  // the character set itself is never cut

    // One row: the D800 values of that row alone.
    for (const auto& [bound, value] : {std::pair{"Crop top", 0}, std::pair{"Crop bottom", 0}})
        bound_box(app, bound)->setValue(value);
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    QCOMPARE(listed_values(app.preview()->d800_text()),
             cut(result.d800_map, 40, CropRect{2, 37, 0, 0}));
}

void CropTest::liveEditShadesTheOutputOnly_data() {
    QTest::addColumn<bool>("border");
    QTest::addColumn<QString>("bounds");  // L,R,T,B
    QTest::newRow("inside") << false << "1,2,1,1";
    QTest::newRow("at the corner") << false << "0,0,0,0";
    QTest::newRow("border on") << true << "1,3,0,1";
    QTest::newRow("last column") << true << "3,3,1,2";
}

// The shading follows the boxes at once, before "Apply crop"; the picture stays whole under
// it, and only the output canvas changes.
void CropTest::liveEditShadesTheOutputOnly() {
    QFETCH(bool, border);
    QFETCH(QString, bounds);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // No black in the picture, so every shaded pixel shows.
    const QImage picture = painted_picture(
        {32, 24}, [](int x, int y) { return (x / 3 + y / 5) % 2 ? GREEN : YELLOW; });
    QVERIFY(convert_picture(app, pictures, picture, "Hi Res", {"Background=5"}));
    if (border) by_text<QCheckBox>(app.preview(), "Border")->click();
    const int b = border ? 64 : 0;
    PictureCanvas* canvas = app.preview()->output_canvas();
    const QImage plain = rendered(canvas);
    const QString map_before = app.preview()->char_map_text()->toPlainText();
    const QStringList values = bounds.split(',');
    const CropRect crop{values[0].toInt(), values[1].toInt(), values[2].toInt(), values[3].toInt()};
    bound_box(app, "Crop left")->setValue(crop.left);
    bound_box(app, "Crop right")->setValue(crop.right);
    bound_box(app, "Crop top")->setValue(crop.top);
    bound_box(app, "Crop bottom")->setValue(crop.bottom);
    app._on_crop_change();
    QVERIFY(same_pixels(rendered(canvas), shaded(plain, b, crop, 4, 3), "crop_overlay"));
    QCOMPARE(app.preview()->char_map_text()->toPlainText(), map_before);

    // Under the grid: grid lines cross the shading and the outline.
    by_text<QCheckBox>(app.preview()->widget(0), "Show grid")->click();
    const QImage gridded = rendered(canvas);
    QCOMPARE(gridded.pixelColor(b, b), QColor("#e803fc"));
    QCOMPARE(gridded.pixelColor(b + crop.left * 16, b + crop.top * 16 + 5), QColor("#e803fc"));
}

void CropTest::resetMakesEverythingWhole() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Hi Res"));
    PictureCanvas* canvas = app.preview()->output_canvas();
    const QImage plain = rendered(canvas);
    const QString whole_map = app.preview()->char_map_text()->toPlainText();
    bound_box(app, "Crop right")->setValue(2);
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    QVERIFY(app._crop_rule().has_value());
    QVERIFY(app.preview()->char_map_text()->toPlainText() != whole_map);

    by_text(app.preview(), "Reset crop")->click();
    QVERIFY(!app._crop_rule());
    QCOMPARE(shown_bounds(app), QString("0,7,0,5"));
    QVERIFY(same_pixels(rendered(canvas), plain, "after_reset"));
    QCOMPARE(app.preview()->char_map_text()->toPlainText(), whole_map);
    QCOMPARE(app._displayed_chars().size(), std::size_t(48));
}

// While the next conversion runs, the old picture stays on show; "Reset crop" takes its
// shading away at once, and the bounds stay empty until the result arrives.
void CropTest::resetDuringAConversionUnshadesTheOldPicture() {
    const Pictures pictures;
    BlockGate gate(1);
    gate.open();
    const Window window = open_window(&Resources::button_icon_bytes, gate.hook());
    App& app = *window.app;
    const GateOpener opener(gate);
    QVERIFY(convert_picture(app, pictures, distinct_blocks({64, 48}), "Hi Res"));
    PictureCanvas* canvas = app.preview()->output_canvas();
    const QImage plain = rendered(canvas);
    bound_box(app, "Crop right")->setValue(2);
    app._on_crop_change();
    QVERIFY(rendered(canvas) != plain);

    gate.close();
    by_text(app.settings(), "Refresh")->click();
    QVERIFY(gate.wait_until_reached());
    by_text(app.preview(), "Reset crop")->click();
    QVERIFY(same_pixels(rendered(canvas), plain, "reset_while_converting"));
    QCOMPARE(shown_bounds(app), QString("0,0,0,0"));
    gate.open();
    QVERIFY(conversion_ended(app));
    QCOMPARE(shown_bounds(app), QString("0,7,0,5"));
    QVERIFY(!app._crop_rule());
}

// Refresh converts the same picture again and keeps the crop, pulled into the grid of what
// the file now holds; a crop that came to cover it all ends. A new picture has no crop.
void CropTest::cropSurvivesReconversionAndANewImageDropsIt() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(convert_picture(app, pictures, distinct_blocks({80, 48}), "Hi Res"));
    bound_box(app, "Crop left")->setValue(2);
    bound_box(app, "Crop right")->setValue(8);
    bound_box(app, "Crop bottom")->setValue(3);
    app._on_crop_change();
    by_text(app.preview(), "Apply crop")->click();
    const auto crop_after_refresh = [&app] {
        by_text(app.settings(), "Refresh")->click();
        return conversion_ended(app) && app.shows_result();
    };
    QVERIFY(crop_after_refresh());
    QCOMPARE(shown_bounds(app), QString("2,8,0,3"));
    QVERIFY(app._crop_rule() == (CropRect{2, 8, 0, 3}));
    QCOMPARE(listed_values(app.preview()->char_map_text()).size(), 7 * 4);

    // The file shrinks to 6x4 blocks: the crop is cut to its grid.
    pictures.write("picture.png", distinct_blocks({48, 32}));
    QVERIFY(crop_after_refresh());
    QCOMPARE(shown_bounds(app), QString("2,5,0,3"));
    QCOMPARE(listed_values(app.preview()->char_map_text()).size(), 4 * 4);
    // And to 1x4: the crop now keeps everything and ends.
    pictures.write("picture.png", distinct_blocks({8, 32}));
    QVERIFY(crop_after_refresh());
    QCOMPARE(shown_bounds(app), QString("0,0,0,3"));
    QVERIFY(!app._crop_rule());

    type_bound(app, "Crop top", "1", "Return");
    QVERIFY(app._crop_rule() == (CropRect{0, 0, 1, 3}));
    load(app, pictures.write("other.png", distinct_blocks({64, 16})));
    QCOMPARE(shown_bounds(app), QString("0,0,0,0"));
    app._convert();
    QVERIFY(conversion_ended(app));
    QCOMPARE(shown_bounds(app), QString("0,7,0,1"));
    QVERIFY(!app._crop_rule());
    QCOMPARE(listed_values(app.preview()->char_map_text()).size(), 16);
}

void CropTest::cropBarIsLabelledForAssistiveTechnology() {
    const Window window = open_window();
    App& app = *window.app;
    const QStringList labels = {"Crop  L:", "R:", "T:", "B:"};
    for (int i = 0; i < BOUND_DESCRIPTIONS.size(); ++i) {
        QSpinBox* box = bound_box(app, BOUND_DESCRIPTIONS[i]);
        QVERIFY2(box != nullptr, qPrintable(BOUND_DESCRIPTIONS[i]));
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 999);
        QCOMPARE(by_text<QLabel>(app.preview(), labels[i])->buddy(), box);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(accessible->text(QAccessible::Name), labels[i]);
        QCOMPARE(accessible->text(QAccessible::Description), BOUND_DESCRIPTIONS[i]);
    }
    for (const QString button : {"Apply crop", "Reset crop"})
        QVERIFY2(!by_text(app.preview(), button)->icon().isNull(), qPrintable(button));
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::CropTest)
#include "test_crop.moc"
