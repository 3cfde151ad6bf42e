// SPDX-License-Identifier: MIT

// The source picture: opening and dropping files, the checks with their messages, what a
// new picture resets, the thumbnail, Refresh, and the colour guesses with their status lines.

#include <QBuffer>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui/source_image.h"
#include "gui/thumbnail.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

// Loads, drops and refreshes picture files in an application window and checks what the settings
// panel, the preview and the message boxes show afterwards. Each test writes its files through its
// own Pictures object and opens its own window. Dialogs are not answered by hand: a test puts the
// file to be chosen into window.dialogs, which records the calls it receives, so their number and
// order can be checked. Tests of refused or unreadable files first keep the old state and then
// compare it with the state after the failure.
QString file_label(const App& app) {
    return by_description<QLabel>(app.settings(), "File")->text();
}

// The text comes back as the combo box shows it, with the number padded to two places, as in " 0:
// black"; expected values must contain that leading space.
QString colour_text(const App& app, const QString& description) {
    return by_description<QComboBox>(app.settings(), description)->currentText();
}

}  // namespace

class LoadingTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void refusedFilesKeepThePreviousImage_data();
    void refusedFilesKeepThePreviousImage();
    void aNewImageResetsWhatBelongsToTheOldOne();
    void dropOfOneLocalFileOpensIt();
    void thumbnailSize_data();
    void thumbnailSize();
    void thumbnailShowsTransparencyOverTheBackground();
    void unreadablePixelsKeepTheOldThumbnail();
    void refreshReadsTheFileAgain();
    void guessesSetTheColoursAndReport_data();
    void guessesSetTheColoursAndReport();
    void aFailedGuessChangesNoSetting();
};

void LoadingTest::refusedFilesKeepThePreviousImage_data() {
    QTest::addColumn<QByteArray>("bytes");  // empty: no such file
    QTest::addColumn<QString>("message");
    // The length is passed because the data contains zero bytes; without it QByteArray would stop
    // at the first one and hold just four bytes.
    QTest::newRow("JPEG") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11)
                          << "Not a PNG file (this is JPEG).\nOnly PNG images are supported.";
    // The literal is split after \x10 because the following "f" is a hexadecimal digit and would
    // otherwise be read as part of the escape. The length is explicit here too, as the data begins
    // with zero bytes.
    QTest::newRow("HEIF of no named coding")
        << QByteArray(
               "\0\0\0\x10"
               "ftypmif1\0\0\0\0",
               16)
        << "Not a PNG file (this is unknown format).\nOnly PNG images are supported.";
    // Content that matches no known picture format gets a general message that names no format,
    // even though the file name ends in .png.
    QTest::newRow("text file renamed .png")
        << QByteArray("just some notes\n") << "Please upload a PNG image.";
    QTest::newRow("missing file") << QByteArray()
                                  << "Could not open image:\nNo such file or directory";
}

void LoadingTest::refusedFilesKeepThePreviousImage() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const Pictures pictures;
    const QString good = pictures.write("good.png", solid({8, 8}, WHITE));
    // An empty byte array stands for a file that does not exist: the path is formed but nothing is
    // written there.
    const QString bad =
        bytes.isEmpty() ? pictures.path("missing.png") : pictures.write_bytes("bad.png", bytes);
    const Window window = open_window();
    App& app = *window.app;
    load(app, good);
    const QImage thumbnail = app.settings()->thumbnail()->picture();

    // The check is called directly as well, to show that the message box below repeats its text
    // unchanged.
    QCOMPARE(validate_image(to_path(bad)), std::optional<QString>(message));
    window.dialogs->file = bad;
    by_text(app.settings(), "Open PNG…")->click();
    // The first call is the file dialog and the second the error box. Loading the good picture
    // before has left no entry.
    QCOMPARE(window.dialogs->calls.size(), 2);
    const DialogCall& box = window.dialogs->calls[1];
    QCOMPARE(box.kind + ": " + box.title, QString("error: Invalid image"));
    QCOMPARE(box.text, message);
    // A refused file must leave path, label and thumbnail alone together; if one of them changed,
    // the window would show a mixture of two pictures.
    QCOMPARE(to_qstring(app.state().image()), good);
    QCOMPARE(file_label(app), QString("good.png"));
    QCOMPARE(app.settings()->thumbnail()->picture(), thumbnail);
}

void LoadingTest::aNewImageResetsWhatBelongsToTheOldOne() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("first.png", solid({16, 8}, WHITE)));
    app._convert();
    // The conversion has to have ended before the sheet's text is read, since that text is what
    // must survive loading the next picture.
    QVERIFY(conversion_ended(app));
    const QString sheet_before = app.preview()->char_map_text()->toPlainText();

    load(app, pictures.write("second.png", solid({8, 8}, RED)));
    QVERIFY(!app.shows_result());
    QCOMPARE(file_label(app), QString("second.png"));
    QCOMPARE(app.settings()->status(), QString());
    QVERIFY(!app.preview()->output_canvas()->has_picture());
    QVERIFY(!app.settings()->prg_button()->isEnabled());
    // A default CropRect means no crop, so bounds set for the old picture cannot be applied to a
    // new one of another size.
    QCOMPARE(app.preview()->crop_bar()->bounds(), CropRect{});
    QVERIFY(!app._crop_rule());
    // The other tabs keep the old result until the next conversion ends.
    QCOMPARE(app.preview()->char_map_text()->toPlainText(), sheet_before);
    QVERIFY(app.preview()->sheet_canvas()->has_picture());
    // Saves meet "Not converted" now.
    by_text(app.preview(), "Save Output PNG…")->click();
    // The save is refused although the sheet canvas still has a picture: what counts is whether
    // there is a result for the loaded picture.
    QCOMPARE(window.dialogs->calls.last().title, QString("Not converted"));
}

void LoadingTest::dropOfOneLocalFileOpensIt() {
    const Pictures pictures;
    // Subfolder, spaces and letters outside ASCII are there on purpose, so that a wrong conversion
    // of the path anywhere between the drop and the engine makes the test fail.
    const QString first = pictures.write("my pictures/ein Bild ä ø.png", solid({8, 8}, WHITE));
    const Window window = open_window();
    App& app = *window.app;
    // Anything but a local file is no picture (several files: see the picture list's tests).
    drop(app, {QUrl("https://example.org/remote.png"), QUrl::fromLocalFile(first)});
    // The web address comes first in the list but is passed over without a message, and the one
    // local file that remains is opened.
    QVERIFY(window.dialogs->calls.isEmpty());
    QCOMPARE(to_qstring(app.state().image()), first);
    QCOMPARE(file_label(app), QString("ein Bild ä ø.png"));
    QVERIFY(!app.settings()->thumbnail()->picture().isNull());
    // The file name reaches the engine intact: the picture converts.
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());

    // A refused drop says why and keeps the picture.
    drop(app, {QUrl::fromLocalFile(pictures.write_bytes("notes.png", "text"))});
    // This is the first recorded call, so neither the earlier drop nor the conversion has opened a
    // dialog.
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].text, QString("Please upload a PNG image."));
    QCOMPARE(to_qstring(app.state().image()), first);
}

// The picture is scaled by one factor to fit 160x100, and no side becomes less than 1. 16x10 grows
// by min(160 / 16, 100 / 10) = 10; 3x1 becomes 160 wide and 53.3, so 53, high; 1000x1 would be
// 0.16 high and is kept at 1. A single pixel is limited by the height and becomes 100x100.
void LoadingTest::thumbnailSize_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");
    QTest::newRow("16x10 enlarged ten times") << QSize(16, 10) << QSize(160, 100);
    QTest::newRow("1x1000 reduced") << QSize(1, 1000) << QSize(1, 100);
    QTest::newRow("1000x1 keeps a row") << QSize(1000, 1) << QSize(160, 1);
    QTest::newRow("320x200") << QSize(320, 200) << QSize(160, 100);
    QTest::newRow("3x1") << QSize(3, 1) << QSize(160, 53);
    QTest::newRow("1x1") << QSize(1, 1) << QSize(100, 100);
}

void LoadingTest::thumbnailSize() {
    QFETCH(QSize, picture);
    QFETCH(QSize, thumbnail);
    const Pictures pictures;
    const Window window = open_window();
    load(*window.app, pictures.write("picture.png", solid(picture, RED)));
    const QImage shown = window.app->settings()->thumbnail()->picture();
    QCOMPARE(shown.size(), thumbnail);
    // The last pixel at the lower right must have the picture's colour, which shows that the
    // scaled picture fills its whole size.
    QCOMPARE(shown.pixelColor(shown.width() - 1, shown.height() - 1), c64(RED));
}

void LoadingTest::thumbnailShowsTransparencyOverTheBackground() {
    // Two columns, transparent and green, then a green row: nearest neighbour keeps hard edges.
    QImage picture(2, 2, QImage::Format_ARGB32);
    // Everything is green except the upper left pixel, which is made transparent next.
    picture.fill(c64(GREEN));
    picture.setPixelColor(0, 0, Qt::transparent);
    const Pictures pictures;
    const QString file = pictures.write("alpha.png", picture);
    const Window window = open_window();
    App& app = *window.app;
    // The index in the combo box is the colour's number. It is set before loading, so the
    // thumbnail is drawn over blue from the start.
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(BLUE);
    load(app, file);
    const QImage shown = app.settings()->thumbnail()->picture();
    // Each of the 2x2 pixels becomes a square of 50x50, so the edges run between 49 and 50. The
    // four points below test both sides of them.
    QCOMPARE(shown.size(), QSize(100, 100));
    QCOMPARE(shown.pixelColor(0, 0), c64(BLUE));
    QCOMPARE(shown.pixelColor(49, 49), c64(BLUE));
    QCOMPARE(shown.pixelColor(50, 49), c64(GREEN));
    QCOMPARE(shown.pixelColor(49, 50), c64(GREEN));
    // Centred in the 160x100 box (inside its 1-pixel outline).
    Thumbnail* box = app.settings()->thumbnail();
    // A 100 pixel wide picture leaves (160 - 100) / 2 = 30 pixels on either side. With the outline
    // it starts at x = 31, so 32 is inside it and 30 is the last column of the margin.
    QCOMPARE(painted(box, QPoint(1 + 30 + 1, 1 + 1)), c64(BLUE));
    QCOMPARE(painted(box, QPoint(1 + 29, 1 + 1)), QColor("#0f0f23"));
}

void LoadingTest::unreadablePixelsKeepTheOldThumbnail() {
    const Pictures pictures;
    QByteArray png;
    {
        // The inner block ends the buffer's life before the bytes are used, so the PNG is
        // completely written by then.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid({16, 16}, RED).save(&buffer, "PNG");
    }
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("good.png", solid({8, 8}, WHITE)));
    const QImage before = app.settings()->thumbnail()->picture();
    // The header reads well, so the file is accepted; its pixels cannot be read.
    load(app, pictures.write_bytes("broken.png", png.left(50)));
    QVERIFY(window.dialogs->calls.isEmpty());
    // The label already names the new file while the thumbnail is still the old one: accepting the
    // file depends on its header, drawing it on its pixels.
    QCOMPARE(file_label(app), QString("broken.png"));
    QCOMPARE(app.settings()->thumbnail()->picture(), before);
}

void LoadingTest::refreshReadsTheFileAgain() {
    const Pictures pictures;
    const QString file = pictures.write("picture.png", solid({8, 8}, WHITE));
    const Window window = open_window();
    App& app = *window.app;
    load(app, file);
    // Without a result: the thumbnail is drawn again and the status says so; no conversion.
    pictures.write("picture.png", solid({8, 8}, RED));
    by_text(app.settings(), "Refresh")->click();
    QCOMPARE(app.settings()->status(), QString("↺  Reloaded: picture.png"));
    // Refresh starts a conversion only if there was a result to renew, and here there is none.
    QVERIFY(!app._converting());
    QCOMPARE(app.settings()->thumbnail()->picture().pixelColor(0, 0), c64(RED));

    // The file is gone: the reason on the line after "Could not open image:", path kept.
    QVERIFY(QFile::remove(file));
    by_text(app.settings(), "Refresh")->click();
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].title, QString("Invalid image"));
    QCOMPARE(window.dialogs->calls[0].text,
             QString("Could not open image:\nNo such file or directory"));
    QCOMPARE(to_qstring(app.state().image()), file);
    // The status is still that of the first Refresh; the failed one reports through the message
    // box alone.
    QCOMPARE(app.settings()->status(), QString("↺  Reloaded: picture.png"));
}

void LoadingTest::guessesSetTheColoursAndReport_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("colours");  // "description=combo text"
    // Black with a white dot per block, and a third colour in the second block.
    const QImage dots = painted_picture({16, 8}, [](int x, int y) {
        if (x == 9 && y == 1) return RED;
        return x % 8 == 3 && y == 3 ? WHITE : BLACK;
    });
    QTest::newRow("HI, every block fits")
        << painted_picture({16, 8},
                           [](int x, int y) { return x % 8 == 3 && y == 3 ? WHITE : BLACK; })
        << "Hi Res"
        << "💡  BG=0 (black) — image fits Hi Res in 2/2 blocks (100%)."
        << QStringList{"Background= 0: black"};
    QTest::newRow("HI, a block loses detail")
        << dots << "Hi Res"
        << "💡  BG=0 (black) — image fits Hi Res in 1/2 blocks (50%); the other 1 have more than "
           "2 colours and will lose detail."
        << QStringList{"Background= 0: black"};
    // Under 8 pixels there is no whole block to judge.
    QTest::newRow("MC, 4x4") << solid({4, 4}, WHITE) << "Multi Colour"
                             << "💡  BG=0 MC0=0 MC1=0 — 0/0 blocks valid (0%)"
                             << QStringList{"Background= 0: black", "MC0= 0: black",
                                            "MC1= 0: black"};
    QTest::newRow("ECM, 4x4") << solid({4, 4}, WHITE) << "ECM"
                              << "?  BG0=0 BG1=0 BG2=0 BG3=0 — 0/0 blocks valid (0%)"
                              << QStringList{"Background= 0: black", "BG1= 0: black",
                                             "BG2= 0: black", "BG3= 0: black"};
    // Without a whole block the other two modes report 0 for their colours, but Hi Res still finds
    // the white of the pixels and sets the background to 1. The share of 0 out of 0 blocks is
    // given as 0%.
    QTest::newRow("HI, 4x4") << solid({4, 4}, WHITE) << "Hi Res"
                             << "💡  BG=1 (white) — image fits Hi Res in 0/0 blocks (0%)."
                             << QStringList{"Background= 1: white"};
}

void LoadingTest::guessesSetTheColoursAndReport() {
    QFETCH(QImage, picture);
    QFETCH(QString, mode);
    QFETCH(QString, status);
    QFETCH(QStringList, colours);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    // Colours the guess must replace.
    for (const char* description : {"Background", "BG1", "BG2", "BG3", "MC0", "MC1"})
        by_description<QComboBox>(app.settings(), description)->setCurrentIndex(YELLOW);
    load(app, pictures.write("picture.png", picture));
    by_text(app.settings(), mode)->click();
    // The mode is chosen by its long name, such as "Multi Colour", but the Guess button carries
    // the short one, such as "MC"; it is taken from the panel's current mode.
    const QString mode_name = QString::fromUtf8(screen_mode_name(app.settings()->mode()));
    by_text(app.settings(), "Guess " + mode_name + " colours")->click();
    QCOMPARE(app.settings()->status(), status);
    for (const QString& expected : colours) {
        const QString description = expected.section('=', 0, 0);
        // The description is put back in front of the text so that a failure message tells which
        // combo box was wrong.
        QCOMPARE(description + "=" + colour_text(app, description), expected);
    }
    // A guess sets colours only: it must neither change the mode nor start a conversion.
    QCOMPARE(QString::fromUtf8(screen_mode_name(app.settings()->mode())), mode_name);
    QVERIFY(!app._converting());
    QVERIFY(window.dialogs->calls.isEmpty());
}

void LoadingTest::aFailedGuessChangesNoSetting() {
    const Pictures pictures;
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        solid({16, 16}, RED).save(&buffer, "PNG");
    }
    const Window window = open_window();
    App& app = *window.app;
    // A PNG's signature and header chunk take 33 bytes, so the first 50 still contain the
    // picture's size but not its complete pixel data. Loading succeeds and the error comes up only
    // when the guess needs the pixels.
    load(app, pictures.write_bytes("broken.png", png.left(50)));
    by_text(app.settings(), "Guess MC colours")->click();
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].kind + ": " + window.dialogs->calls[0].title,
             QString("error: Guess failed"));
    QVERIFY(!window.dialogs->calls[0].text.isEmpty());
    QCOMPARE(app.settings()->status(), QString("✘  Colour guess failed."));
    // These are the values a newly opened window starts with, as the test has set no colour
    // itself. MC0 starts at 1, so a guess that fell back to zeros would be noticed.
    QCOMPARE(colour_text(app, "Background"), QString(" 0: black"));
    QCOMPARE(colour_text(app, "MC0"), QString(" 1: white"));
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::LoadingTest)
#include "test_loading.moc"
