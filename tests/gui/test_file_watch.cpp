// SPDX-License-Identifier: MIT

// Watching the picture: another program's save, written in place or renamed over the file,
// reloads it as Refresh does (converting again when a result is shown), once for a burst of
// writes; watching goes on after the file was replaced; a file that disappears is warned of
// and changes nothing else; with "Reload when the file changes" unticked, nothing reloads.
// Real files in a temporary folder; every wait is on a condition.

#include <QBuffer>
#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <filesystem>

#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui/thumbnail.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

QByteArray png_bytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Writes the picture over the file in place, in pieces, each flushed to the disk's view
// (as a paint program writing a large file does); the watcher's events are handled between.
void write_in_pieces(const QString& file, const QImage& picture) {
    const QByteArray bytes = png_bytes(picture);
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const qsizetype piece = bytes.size() / 4 + 1;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        QVERIFY(out.write(bytes.mid(at, piece)) > 0);
        QVERIFY(out.flush());
        QCoreApplication::processEvents();
    }
}

// Writes the picture to a new file beside it and renames that over the file.
void rename_over(const QString& file, const QImage& picture) {
    const QString fresh = file + ".new";
    QVERIFY(picture.save(fresh, "PNG"));
    std::error_code error;
    std::filesystem::rename(to_path(fresh), to_path(file), error);
    QVERIFY2(!error, error.message().c_str());
}

// The output the engine makes of the picture with the window's first settings.
RgbImage converted(const Pictures& pictures, const QImage& picture) {
    ConversionSettings settings;
    settings.mc0 = 1;
    settings.mc1 = 2;
    settings.ecm_bgs = EcmBackgrounds{0, 1, 2, 3};
    return Converter::build(to_path(pictures.write("expected.png", picture)), settings).output_img;
}

bool shows(const App& app, const RgbImage& output) {
    return app.shows_result() && app.converter().result().output_img == output;
}

bool at_rest(const App& app) {
    return !app.file_watch().settling() && !app._converting();
}

struct Scene {
    Pictures pictures;
    std::atomic<int> conversions = 0;
    Window window = open_window(&Resources::button_icon_bytes, [this](int done, int) {
        if (done == 1) ++conversions;
    });
    App& app = *window.app;
    QString file;

    // A picture loaded and, if wanted, converted.
    explicit Scene(bool converted) {
        file = pictures.write("art work/picture.png", noise({64, 48}));
        load(app, file);
        if (converted) {
            app._convert();
            QVERIFY(conversion_ended(app));
        }
    }
};

}  // namespace

class FileWatchTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void aSaveReloadsAndConvertsOnce_data();
    void aSaveReloadsAndConvertsOnce();
    void withoutAResultOnlyThePictureIsReloaded();
    void aFileThatDisappearsIsWarnedOf();
    void untickedNothingReloads();
};

void FileWatchTest::aSaveReloadsAndConvertsOnce_data() {
    QTest::addColumn<bool>("renamed");
    QTest::newRow("written in place") << false;
    QTest::newRow("renamed over") << true;
}

// Three saves in turn, each waited for: each gives one reload and one conversion of the new
// picture, so watching goes on after the file was replaced.
void FileWatchTest::aSaveReloadsAndConvertsOnce() {
    QFETCH(bool, renamed);
    Scene scene(true);
    App& app = scene.app;
    QCOMPARE(scene.conversions.load(), 1);
    for (int save = 1; save <= 3; ++save) {
        const QImage picture = noise({64 + 8 * save, 48});
        if (renamed)
            rename_over(scene.file, picture);
        else
            write_in_pieces(scene.file, picture);
        QTRY_VERIFY(shows(app, converted(scene.pictures, picture)));
        QTRY_VERIFY(at_rest(app));
        QCOMPARE(scene.conversions.load(), 1 + save);
        QCOMPARE(app.settings()->status().left(12),
                 QString("✔  Done — %1").arg(64 + 8 * save).left(12));
        QCOMPARE(app.settings()->thumbnail()->picture().isNull(), false);
    }
    QVERIFY(scene.window.dialogs->calls.isEmpty());
}

void FileWatchTest::withoutAResultOnlyThePictureIsReloaded() {
    Scene scene(false);
    App& app = scene.app;
    const QImage before = rendered(app.settings()->thumbnail());
    write_in_pieces(scene.file, solid({64, 48}, YELLOW));
    QTRY_COMPARE(app.settings()->status(), QString("↺  Reloaded: picture.png"));
    QVERIFY(rendered(app.settings()->thumbnail()) != before);
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(scene.conversions.load(), 0);
    QVERIFY(!app.shows_result());
}

// Gone: a warning, the result and the picture stay. Back again: reloaded.
void FileWatchTest::aFileThatDisappearsIsWarnedOf() {
    Scene scene(true);
    App& app = scene.app;
    const QImage shown = rendered(app.preview()->output_canvas());
    QVERIFY(QFile::remove(scene.file));
    QTRY_COMPARE(app.settings()->status(),
                 QString("⚠  picture.png is no longer on disk; the picture stays as loaded."));
    QVERIFY(app.shows_result());
    QCOMPARE(to_qstring(app.state().image()), scene.file);
    QVERIFY(same_pixels(rendered(app.preview()->output_canvas()), shown, "watch_gone"));
    QVERIFY(scene.window.dialogs->calls.isEmpty());

    const QImage back = noise({40, 40});
    QVERIFY(back.save(scene.file, "PNG"));
    QTRY_VERIFY(shows(app, converted(scene.pictures, back)));
    QTRY_VERIFY(at_rest(app));
    QCOMPARE(scene.conversions.load(), 2);
}

void FileWatchTest::untickedNothingReloads() {
    Scene scene(true);
    App& app = scene.app;
    app._show_prefs();
    QCheckBox* box = by_text<QCheckBox>(app.open_dialog(), "Reload when the file changes");
    QVERIFY(box->isChecked());
    box->click();
    by_text(app.open_dialog(), "Close")->click();
    app.settings()->set_status("before");
    QSignalSpy seen(&app.file_watch(), &FileWatch::changed);
    write_in_pieces(scene.file, solid({64, 48}, YELLOW));
    QTRY_COMPARE(seen.count(), 1);
    QVERIFY(at_rest(app));
    QCOMPARE(scene.conversions.load(), 1);
    QCOMPARE(app.settings()->status(), QString("before"));
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::FileWatchTest)
#include "test_file_watch.moc"
