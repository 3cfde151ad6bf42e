// SPDX-License-Identifier: MIT

// The output canvas after a conversion: the picture at twice its size, the C64 border, and
// the colour layers of the result's mode hidden in the Background colour chosen now.

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

QImage replaced(const QImage& picture, int hidden, int replacement) {
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            if (result.pixelColor(x, y) == c64(hidden))
                result.setPixelColor(x, y, c64(replacement));
    return result;
}

// The visible check box of the output tab's header with this text (HI and ECM both have
// an "FG").
QCheckBox* header_toggle(App& app, const QString& text) {
    return unique_child<QCheckBox>(app.preview()->widget(0), [&text](const QCheckBox& box) {
        return box.isVisible() && box.text() == text;
    });
}

void set_colour(App& app, const QString& description, int index) {
    by_description<QComboBox>(app.settings(), description)->setCurrentIndex(index);
}

}  // namespace

class PreviewTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void layerTogglesHideTheirRolesColour_data();
    void layerTogglesHideTheirRolesColour();
    void borderFramesAResultThatFitsTheScreen();
};

void PreviewTest::layerTogglesHideTheirRolesColour_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("colours");  // "description=palette index"
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<int>("hidden");  // the palette colour that turns into the replacement
    // MC: green and black stripes, then green, purple (the block's D800 colour) and black.
    const QImage mc = painted_picture({16, 8}, [](int x, int y) {
        if (x < 8) return (x / 2) % 2 ? GREEN : BLACK;
        return y < 3 ? GREEN : y < 6 ? PURPLE : BLACK;
    });
    // MC0 and MC1 share green: hiding either hides every green pixel. The first block leaves
    // its colour RAM unused (recorded as 0, black): hiding D800 keeps its black.
    const QStringList mc_colours = {"Background=0", "MC0=5", "MC1=5"};
    QTest::newRow("MC0") << mc << "Multi Colour" << mc_colours << "MC0" << int(GREEN);
    QTest::newRow("MC1 shares MC0's colour")
        << mc << "Multi Colour" << mc_colours << "MC1" << int(GREEN);
    QTest::newRow("D800") << mc << "Multi Colour" << mc_colours << "D800" << int(PURPLE);
    const QImage hi = painted_picture(
        {16, 8}, [](int x, int y) { return x % 8 == 2 && y % 3 == 0 ? WHITE : BLACK; });
    QTest::newRow("HI FG") << hi << "Hi Res" << QStringList{"Background=0"} << "FG" << int(WHITE);
    // ECM: white dots on red (BG1), then on black (BG0, which no toggle hides).
    const QImage ecm = painted_picture({16, 8}, [](int x, int y) {
        if (x % 8 == 2 && y % 3 == 0) return WHITE;
        return x < 8 ? RED : BLACK;
    });
    const QStringList ecm_colours = {"Background=0", "BG1=2", "BG2=5", "BG3=6"};
    QTest::newRow("ECM BG1") << ecm << "ECM" << ecm_colours << "BG1" << int(RED);
    QTest::newRow("ECM FG") << ecm << "ECM" << ecm_colours << "FG" << int(WHITE);
    QTest::newRow("ECM BG2 unused") << ecm << "ECM" << ecm_colours << "BG2" << -1;
}

void PreviewTest::layerTogglesHideTheirRolesColour() {
    QFETCH(QImage, picture);
    QFETCH(QString, mode);
    QFETCH(QStringList, colours);
    QFETCH(QString, toggle);
    QFETCH(int, hidden);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("picture.png", picture));
    by_text(app.settings(), mode)->click();
    for (const QString& colour : colours)
        set_colour(app, colour.section('=', 0, 0), colour.section('=', 1).toInt());
    app._convert();
    QVERIFY(conversion_ended(app));
    const QImage output = to_qimage(app.converter().result().output_img);
    PictureCanvas* canvas = app.preview()->output_canvas();
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(output), "layers_before"));

    // Hidden pixels take the Background colour chosen now, not the one converted with.
    set_colour(app, "Background", YELLOW);
    QCheckBox* box = header_toggle(app, toggle);
    QVERIFY(box != nullptr && box->isVisible() && box->isChecked());
    box->click();
    const QImage expected = hidden < 0 ? output : replaced(output, hidden, YELLOW);
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(expected), "layers_hidden"));

    // The next conversion shows every layer again, its toggles on.
    set_colour(app, "Background", colours[0].section('=', 1).toInt());
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(box->isChecked());
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(output), "layers_after"));
}

void PreviewTest::borderFramesAResultThatFitsTheScreen() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("white.png", solid({8, 8}, WHITE)));
    by_text(app.settings(), "Hi Res")->click();
    set_colour(app, "Background", BLUE);
    app._convert();
    QVERIFY(conversion_ended(app));
    PictureCanvas* canvas = app.preview()->output_canvas();
    const QImage output = to_qimage(app.converter().result().output_img);
    QCOMPARE(canvas->content_size(), QSize(16, 16));

    QCheckBox* border = header_toggle(app, "Border");
    QVERIFY(border->isVisible() && border->isEnabled() && !border->isChecked());
    border->click();
    QCOMPARE(app._border_size(), 64);
    QCOMPARE(canvas->content_size(), QSize(144, 144));
    QCOMPARE(canvas->requested_view(), QSize(144, 144));
    // The border takes the Background colour chosen now.
    set_colour(app, "Background", RED);
    app._refresh_output_canvas();
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(output, 64, c64(RED)), "border_on"));

    border->click();
    QCOMPARE(app._border_size(), 0);
    QCOMPARE(canvas->content_size(), QSize(16, 16));
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(output), "border_off"));

    // A result larger than the screen switches the border off and greys it out; the next
    // one that fits makes it available again.
    border->click();
    load(app, pictures.write("wide.png", solid({328, 8}, WHITE)));
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(!border->isChecked() && !border->isEnabled());
    QCOMPARE(app._border_size(), 0);
    QCOMPARE(canvas->content_size(), QSize(656, 16));
    QCOMPARE(canvas->requested_view(), QSize(640, 16));
    load(app, pictures.write("white.png", solid({8, 8}, WHITE)));
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(border->isEnabled() && !border->isChecked());
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::PreviewTest)
#include "test_preview.moc"
