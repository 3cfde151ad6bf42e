// SPDX-License-Identifier: MIT

// The window's scaling: "Size" in the settings panel, "Pixel shape" and "Scaling" in the
// Preferences. The conversion takes the picture as they say, so the previews and the C64
// executable follow the scaled result, and the colour guess reads the scaled picture.

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "gui/picture_canvas.h"
#include "gui/preferences_dialog.h"
#include "gui/settings_panel.h"
#include "gui/source_image.h"
#include "gui/thumbnail.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "tessel/scaled_picture.h"

namespace tessel::gui::test {

namespace {

// A 600×450 picture with something in every part of it: a gradient of hues under a grid of
// dots, and a frame that shows where the edges went.
QImage photo_like() {
    QImage picture(600, 450, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool frame = x < 12 || y < 12 || x >= 588 || y >= 438;
            const bool dot = x % 40 < 6 && y % 30 < 6;
            picture.setPixelColor(x, y,
                                  frame ? QColor(Qt::yellow)
                                  : dot ? QColor(Qt::white)
                                        : QColor::fromHsv(x * 359 / 600, 200, 80 + y / 3));
        }
    return picture;
}

// The radio button of a choice, found as assistive technology finds it: the group by its
// description, the button by its text.
QRadioButton* choice(const QWidget* root, const QString& description, const QString& text) {
    const QWidget* group = by_description(root, description);
    return group ? by_text<QRadioButton>(group, text) : nullptr;
}

// Sets a Preferences choice through the dialog, as a user does, and closes it.
void choose_preference(App& app, const QString& description, const QString& text) {
    app._show_prefs();
    QRadioButton* radio = choice(app.open_dialog(), description, text);
    QVERIFY(radio != nullptr);
    radio->click();
    app.open_dialog()->close();
}

Scaling scaling_of(const QString& size, PixelShape shape, ScaleFilter filter) {
    const QStringList sizes = {"Keep size", "Fit to 320×200", "Fill 320×200", "Stretch to 320×200"};
    const FitMode fits[] = {FitMode::None, FitMode::Fit, FitMode::Fill, FitMode::Stretch};
    return {fits[sizes.indexOf(size)], 320, 200, shape, filter};
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void choicesHaveTheirDefaults();
    void sizeChoiceShapesTheResult_data();
    void sizeChoiceShapesTheResult();
    void guessReadsTheScaledPicture();
};

void ScalingTest::choicesHaveTheirDefaults() {
    const Window window = open_window();
    App& app = *window.app;
    QCOMPARE(visible_texts<QRadioButton>(by_description(app.settings(), "Size")),
             QStringList({"Keep size", "Fit to 320×200", "Fill 320×200", "Stretch to 320×200"}));
    QVERIFY(choice(app.settings(), "Size", "Keep size")->isChecked());
    app._show_prefs();
    QVERIFY(QTest::qWaitForWindowExposed(app.open_dialog()));
    QCOMPARE(visible_texts<QRadioButton>(by_description(app.open_dialog(), "Pixel shape")),
             QStringList({"Square", "PAL", "NTSC"}));
    QCOMPARE(visible_texts<QRadioButton>(by_description(app.open_dialog(), "Scaling")),
             QStringList({"Smooth", "Nearest"}));
    QVERIFY(choice(app.open_dialog(), "Pixel shape", "Square")->isChecked());
    QVERIFY(choice(app.open_dialog(), "Scaling", "Smooth")->isChecked());
    // The dialog shows the preferences in force when it opens again.
    choice(app.open_dialog(), "Pixel shape", "NTSC")->click();
    choice(app.open_dialog(), "Scaling", "Nearest")->click();
    app.open_dialog()->close();
    QTRY_VERIFY(app.open_dialog() == nullptr);
    app._show_prefs();
    QVERIFY(choice(app.open_dialog(), "Pixel shape", "NTSC")->isChecked());
    QVERIFY(choice(app.open_dialog(), "Scaling", "Nearest")->isChecked());
}

void ScalingTest::sizeChoiceShapesTheResult_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shape");   // in the Preferences; empty: the default
    QTest::addColumn<QString>("filter");  // likewise
    QTest::addColumn<QSize>("result");
    QTest::addColumn<bool>("executable");
    QTest::newRow("MC, Keep size") << "Multi Colour"
                                   << "Keep size"
                                   << ""
                                   << "" << QSize(600, 456) << false;
    QTest::newRow("MC, Fit") << "Multi Colour"
                             << "Fit to 320×200"
                             << ""
                             << "" << QSize(320, 200) << true;
    QTest::newRow("HI, Fill") << "Hi Res"
                              << "Fill 320×200"
                              << ""
                              << "" << QSize(320, 200) << true;
    QTest::newRow("ECM, Stretch") << "ECM"
                                  << "Stretch to 320×200"
                                  << ""
                                  << "" << QSize(320, 200) << true;
    QTest::newRow("HI, Fit, PAL, Nearest") << "Hi Res"
                                           << "Fit to 320×200"
                                           << "PAL"
                                           << "Nearest" << QSize(320, 200) << true;
    QTest::newRow("MC, Fit, NTSC") << "Multi Colour"
                                   << "Fit to 320×200"
                                   << "NTSC"
                                   << "" << QSize(320, 200) << true;
}

// The result is the engine's for the same picture and settings, scaled as chosen: its size,
// the preview's pixels and whether the C64 executable can be exported.
void ScalingTest::sizeChoiceShapesTheResult() {
    QFETCH(QString, mode);
    QFETCH(QString, size);
    QFETCH(QString, shape);
    QFETCH(QString, filter);
    QFETCH(QSize, result);
    QFETCH(bool, executable);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    const QString file = pictures.write("photo.png", photo_like());
    load(app, file);
    by_text(app.settings(), mode)->click();
    choice(app.settings(), "Size", size)->click();
    PixelShape pixel_shape = PixelShape::Square;
    ScaleFilter scale_filter = ScaleFilter::Smooth;
    if (!shape.isEmpty()) {
        choose_preference(app, "Pixel shape", shape);
        pixel_shape = shape == "PAL" ? PixelShape::Pal : PixelShape::Ntsc;
    }
    if (!filter.isEmpty()) {
        choose_preference(app, "Scaling", filter);
        scale_filter = ScaleFilter::Nearest;
    }
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());

    const ConversionResult& shown = app.converter().result();
    QCOMPARE(QSize(shown.img_w, shown.img_h), result);
    QTRY_COMPARE(app.settings()->prg_button()->isEnabled(), executable);

    // The engine's own result for the settings the panel shows and the scaling chosen.
    ConversionSettings settings;
    settings.mode = app.settings()->mode();
    settings.bg = app.settings()->colour(ColourSetting::Background);
    settings.mc0 = app.settings()->colour(ColourSetting::Mc0);
    settings.mc1 = app.settings()->colour(ColourSetting::Mc1);
    settings.ecm_bgs = EcmBackgrounds{settings.bg, app.settings()->colour(ColourSetting::Bg1),
                                      app.settings()->colour(ColourSetting::Bg2),
                                      app.settings()->colour(ColourSetting::Bg3)};
    settings.max_chars = app.settings()->character_budget();
    settings.scaling = scaling_of(size, pixel_shape, scale_filter);
    const ConversionResult expected = Converter::build(to_path(file), settings);
    QVERIFY(
        same_pixels(to_qimage(shown.output_img), to_qimage(expected.output_img), "scaled_result"));
    QVERIFY(same_pixels(rendered(app.preview()->output_canvas()),
                        at_preview_scale(to_qimage(expected.output_img)), "scaled_preview"));
    // The thumbnail still shows the source.
    QVERIFY(
        same_pixels(app.settings()->thumbnail()->picture(),
                    thumbnail_picture(Converter::load_rgb(to_path(file), settings.bg, Palette())),
                    "thumbnail"));
}

// A 1-pixel black and white checkerboard fitted to half its size reads as light grey: the
// guess looks at that, not at the black and white of the file.
void ScalingTest::guessReadsTheScaledPicture() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    const QString file = pictures.write(
        "checkers.png",
        painted_picture({640, 400}, [](int x, int y) { return (x + y) % 2 ? WHITE : BLACK; }));
    load(app, file);
    choice(app.settings(), "Size", "Fit to 320×200")->click();
    by_text(app.settings(), "Guess MC colours")->click();

    const Scaling scaling = scaling_of("Fit to 320×200", PixelShape::Square, ScaleFilter::Smooth);
    const McGuess scaled = Converter::guess_mc_colours(
        load_scaled_picture(to_path(file), scaling, ScreenMode::MC, Palette()).content, Palette());
    const McGuess unscaled = Converter::guess_mc_colours(to_path(file), Palette());
    QVERIFY(std::tie(scaled.bg, scaled.mc0, scaled.mc1) !=
            std::tie(unscaled.bg, unscaled.mc0, unscaled.mc1));
    QCOMPARE(app.settings()->colour(ColourSetting::Background), scaled.bg);
    QCOMPARE(app.settings()->colour(ColourSetting::Mc0), scaled.mc0);
    QCOMPARE(app.settings()->colour(ColourSetting::Mc1), scaled.mc1);
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::ScalingTest)
#include "test_scaling.moc"
