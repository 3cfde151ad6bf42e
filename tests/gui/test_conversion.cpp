// SPDX-License-Identifier: MIT

// A conversion as the window runs it: on a worker thread, watched by the poll, its result
// taken over whole or its error reported; the status line it ends with; and what happens
// when the window closes or another picture arrives while a worker runs.

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>
#include <iostream>
#include <sstream>

#include "gui/conversion_worker.h"
#include "gui/crop_bar.h"
#include "gui/picture_canvas.h"
#include "gui/settings_panel.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"

namespace tessel::gui::test {

namespace {

// Standard error, caught for as long as it lives.
class CapturedStderr {
  public:
    // The swap hands back the buffer std::cerr had, which is kept for the destructor. _buffer must
    // stay declared before _previous: members are built in declaration order, and the initialiser
    // of _previous already uses _buffer.
    CapturedStderr() : _previous(std::cerr.rdbuf(_buffer.rdbuf())) {}
    // The body runs before the members are destroyed, so std::cerr is back on its old buffer
    // before _buffer goes. Without this it would be left pointing into a dead stream.
    ~CapturedStderr() { std::cerr.rdbuf(_previous); }
    std::string text() const { return _buffer.str(); }

  private:
    std::ostringstream _buffer;
    // Borrowed, not owned: it is only put back, never deleted.
    std::streambuf* _previous;
};

// Sets the panel as a user would: a mode radio, then the budget (-1: "unrestricted").
void choose(App& app, const QString& mode_radio, int budget) {
    SettingsPanel* panel = app.settings();
    by_text(panel, mode_radio)->click();
    // A budget of 0 or more only writes the spin box and leaves "unrestricted" alone, so it counts
    // on that option still being off, as in a window where nobody has clicked it.
    if (budget < 0)
        by_text(panel, "unrestricted")->click();
    else
        by_description<QSpinBox>(panel, "Max chars")->setValue(budget);
}

// The engine-side counterpart of choose(app, "Hi Res", max_chars). Fields not set here keep the
// defaults of ConversionSettings, so a comparison with the window holds only while the panel
// starts out with the same values.
ConversionSettings hi_settings(int max_chars) {
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    settings.max_chars = max_chars;
    return settings;
}

}  // namespace

// QtTest runs the private slots in declaration order, initTestCase() once before the others; a
// slot ending in _data supplies the rows for the slot of the same name. The class has no fields:
// each test builds its own pictures and its own window or worker, so none depends on an earlier
// one.
class ConversionTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void convertsThroughTheWorkerAndShowsTheResult();
    void doneLineAndC64Executable_data();
    void doneLineAndC64Executable();
    void progressIsPolledWhileTheWorkerRuns();
    void unreadableMaxCharsStopsBeforeAnyWorker();
    void workerErrorsAreReportedByThePoll_data();
    void workerErrorsAreReportedByThePoll();
    void workerStopsAtItsNextBlockWhenCancelled();
    void closingDuringAConversionStopsItAtOnce();
    void anotherImageDuringAConversionCancelsIt();
    void anInvalidImageDuringAConversionLetsItFinish();
    void refreshWithAResultConvertsAgain();
};

// Converts one file twice, through the window and by a direct call to Converter::build, and
// compares the canvases and tabs with what the engine returned.
void ConversionTest::convertsThroughTheWorkerAndShowsTheResult() {
    const Pictures pictures;
    // Left block black, right block white: two characters in HI.
    const QString file = pictures.write(
        "two.png", painted_picture({16, 8}, [](int x, int) { return x < 8 ? BLACK : WHITE; }));
    const Window window = open_window();
    App& app = *window.app;
    load(app, file);
    choose(app, "Hi Res", 256);
    app._convert();
    app._convert();  // a second Convert while one runs is ignored
    // These checks do not race with the worker. The test has not gone back to the event loop since
    // _convert(), so even a worker that is already done has not been taken over by the poll.
    QVERIFY(app._converting());
    QVERIFY(!app.settings()->convert_button()->isEnabled());
    QVERIFY(!app.settings()->prg_button()->isEnabled());
    QVERIFY(conversion_ended(app));

    QCOMPARE(app.settings()->status(), QString("✔  Done — 16×8 — 2 unique chars (256 max)."));
    QVERIFY(window.dialogs->calls.isEmpty());
    QVERIFY(app.shows_result());
    QVERIFY(app.settings()->convert_button()->isEnabled());
    QVERIFY(app.settings()->prg_button()->isEnabled());
    QVERIFY(!app.settings()->progress()->isVisible());

    // The window shows what the engine makes of the same picture with the same settings.
    const ConversionResult expected = Converter::build(to_path(file), hi_settings(256));
    const ConversionResult& shown = app.converter().result();
    QCOMPARE(shown.output_img, expected.output_img);
    PreviewNotebook* preview = app.preview();
    // The canvas shows the picture enlarged, so the engine's image has to be brought to the same
    // scale before the pixels are compared.
    QVERIFY(same_pixels(rendered(preview->output_canvas()),
                        at_preview_scale(to_qimage(expected.output_img)), "output"));
    QVERIFY(same_pixels(rendered(preview->sheet_canvas()),
                        at_preview_scale(to_qimage(expected.render_sheet())), "sheet"));
    // Two different blocks give characters 0 and 1, and with no crop applied the sheet shows both.
    QCOMPARE(app._displayed_chars(), (std::vector<int>{0, 1}));
    QCOMPARE(preview->char_map_text()->toPlainText().toStdString(),
             app.converter().char_map_text());
    QCOMPARE(preview->d800_text()->toPlainText().toStdString(), app.converter().d800_map_text());
    QVERIFY(!preview->char_map_text()->toPlainText().endsWith('\n'));
    QVERIFY(preview->crop_bar()->isVisible());
}

// Each row must stream its values in the order of the columns added here. The rows work in pairs
// around a limit: 256 characters still allow the executable and 257 do not; 320 pixels of width
// still allow it and 328 do not.
void ConversionTest::doneLineAndC64Executable_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("budget");  // -1: "unrestricted"
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("border");
    // 320×200 is 40×25 = 1000 blocks, more than the budgets of 256, 257 and 300 used with it, so
    // the conversion fills the budget and the unique count equals the maximum.
    const QImage screen = distinct_blocks({320, 200});
    const QString over =
        "  ⚠ over 256 chars, C64 executable export unavailable "
        "(other exports are fine).";
    QTest::newRow("one char") << solid({8, 8}, BLACK) << "Hi Res" << 256
                              << "✔  Done — 8×8 — 1 unique char (256 max)." << true << true;
    QTest::newRow("256 chars on the screen")
        << screen << "Hi Res" << 256 << "✔  Done — 320×200 — 256 unique chars (256 max)." << true
        << true;
    // Too many characters rule out the executable but not the border: the border column stays true
    // here, and turns false only in the rows that are wider than the screen.
    QTest::newRow("257 chars") << screen << "Hi Res" << 257
                               << "✔  Done — 320×200 — 257 unique chars (257 max)." + over << false
                               << true;
    QTest::newRow("300 chars") << screen << "Hi Res" << 300
                               << "✔  Done — 320×200 — 300 unique chars (300 max)." + over << false
                               << true;
    // 328 pixels are 41 columns, one more than the 40 of a 320-pixel screen. The count stays at
    // 256, so the size warning appears alone.
    QTest::newRow("328 wide") << distinct_blocks({328, 200}) << "Hi Res" << 256
                              << "✔  Done — 328×200 — 256 unique chars (256 max).  ⚠ larger "
                                 "than 320×200, C64 executable export unavailable."
                              << false << false;
    // Padded to whole blocks: 321 pixels make 328.
    QTest::newRow("321 wide is padded") << solid({321, 1}, BLACK) << "Multi Colour" << 256
                                        << "✔  Done — 328×8 — 1 unique char (256 max).  ⚠ "
                                           "larger than 320×200, C64 executable export "
                                           "unavailable."
                                        << false << false;
    // The budget asked for is 256, but the mode lowers it to 64, and the status line names the cap
    // as the reason.
    QTest::newRow("ECM cap") << solid({8, 8}, BLACK) << "ECM" << 256
                             << "✔  Done — 8×8 — 1 unique char (64 max — ECM cap)." << true << true;
    // "unrestricted" does not lift the ECM cap: the maximum stays 64 and the line carries both
    // notes. The Multi Colour row below has no such cap and reports 2048.
    QTest::newRow("ECM unrestricted")
        << solid({8, 8}, BLACK) << "ECM" << -1
        << "✔  Done — 8×8 — 1 unique char (64 max — ECM cap, unrestricted)." << true << true;
    QTest::newRow("MC unrestricted")
        << solid({8, 8}, BLACK) << "Multi Colour" << -1
        << "✔  Done — 8×8 — 1 unique char (2048 max, unrestricted)." << true << true;
}

void ConversionTest::doneLineAndC64Executable() {
    QFETCH(QImage, picture);
    QFETCH(QString, mode);
    QFETCH(int, budget);
    QFETCH(QString, status);
    QFETCH(bool, executable);
    QFETCH(bool, border);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("picture.png", picture));
    choose(app, mode, budget);
    app._convert();
    QVERIFY(conversion_ended(app));
    QCOMPARE(app.settings()->status(), status);
    // The rule and the button that follows it are checked separately, so a button left in a stale
    // state is noticed even when the rule is right.
    QCOMPARE(app._prg_allowed(), executable);
    QCOMPARE(app.settings()->prg_button()->isEnabled(), executable);
    QCOMPARE(app.preview()->border_toggle()->isEnabled(), border);
}

// The worker is held at its 8000th block until the poll has shown it there, so the poll
// sees a running conversion however fast the machine is.
void ConversionTest::progressIsPolledWhileTheWorkerRuns() {
    const Pictures pictures;
    // Declared before the window, and so destroyed after it: the worker calls the hook for as long
    // as the window keeps it running.
    BlockGate gate(8000);
    const Window window = open_window(&Resources::button_icon_bytes, gate.hook());
    App& app = *window.app;
    // Declared after the window, so it goes first. When a check fails and the test returns early,
    // the held worker has to be released before the window's destructor stops it, or the two would
    // wait for each other.
    const GateOpener opener(gate);
    load(app, pictures.write("noise.png", noise({1280, 800})));
    by_description<QComboBox>(app.settings(), "Dithering")->setCurrentText("Floyd-Steinberg");
    app._convert();
    QProgressBar* progress = app.settings()->progress();
    QVERIFY(progress->isVisible());
    // Until the first poll the bar has a placeholder range of 1. This has to be checked before the
    // wait below, which runs the event loop and lets the poll put in the real total.
    QCOMPARE(progress->maximum(), 1);
    QCOMPARE(app.settings()->status(), QString("⏳  Converting…"));
    // A poll has seen the worker's count of blocks: 160 x 100, 8000 of them done.
    QTRY_COMPARE(progress->value(), 8000);
    QCOMPARE(progress->maximum(), 16000);
    QVERIFY(app._converting());
    const QRegularExpression percent("^⏳  Converting… (\\d+)%$");
    const QRegularExpressionMatch match = percent.match(app.settings()->status());
    QVERIFY2(match.hasMatch(), qPrintable(app.settings()->status()));
    // Whole-number division, as in the status line: 8000 * 100 / 16000 = 50. The worker is still
    // held, so the bar and the text cannot drift apart between the two reads.
    QCOMPARE(match.captured(1).toInt(), progress->value() * 100 / 16000);
    // Must come before the wait for the end, since a held worker never finishes.
    gate.open();
    QVERIFY(conversion_ended(app, 300000));
    QVERIFY(app.settings()->status().startsWith("✔  Done — 1280×800 — "));
}

void ConversionTest::unreadableMaxCharsStopsBeforeAnyWorker() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write("black.png", solid({8, 8}, BLACK)));
    auto* max_chars = by_description<QSpinBox>(app.settings(), "Max chars");
    max_chars->setFocus();
    // setValue() cannot leave a spin box empty, so the text is removed by keys: Ctrl+A selects it
    // and Backspace deletes it.
    QTest::keyClick(max_chars, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(max_chars, Qt::Key_Backspace);
    app._convert();
    // Nothing is waited for here: the error is reported inside _convert() itself, so the dialog
    // and the status line are already there when it returns.
    QVERIFY(!app._converting());
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].kind, QString("error"));
    QCOMPARE(window.dialogs->calls[0].title, QString("Conversion error"));
    QCOMPARE(window.dialogs->calls[0].text, QString("Max chars must be a whole number."));
    QCOMPARE(app.settings()->status(), QString("✘  Error during conversion."));
    QVERIFY(app.settings()->convert_button()->isEnabled());
}

// The first row fails on the settings, the second on the file. The second keeps 50 bytes of the
// PNG: signature and header chunk take 33, so the size can be read while the image data is cut
// short. Its empty message means that the exact wording is not compared.
void ConversionTest::workerErrorsAreReportedByThePoll_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("one_to_one");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("trace");
    QByteArray two_blocks;
    {
        // The buffer writes into two_blocks without owning it. The inner scope ends the buffer
        // before the rows copy the bytes.
        QBuffer buffer(&two_blocks);
        buffer.open(QIODevice::WriteOnly);
        solid({16, 8}, BLACK).save(&buffer, "PNG");
    }
    // 16×8 pixels are two blocks, and the test sets a budget of 1, so one character per block
    // cannot fit.
    QTest::newRow("1:1 impossible")
        << two_blocks << true
        << "1:1 conversion needs one character per block — this image has 2 blocks (2×1) but max "
           "chars is 1."
        << "raised as tessel::ConversionError in the conversion worker, before the first block";
    // The header reads well, so the file passes the check; its pixels do not.
    QTest::newRow("broken pixel data") << two_blocks.left(50) << false << ""
                                       << "in the conversion worker, while reading the picture";
}

void ConversionTest::workerErrorsAreReportedByThePoll() {
    QFETCH(QByteArray, file);
    QFETCH(bool, one_to_one);
    QFETCH(QString, message);
    QFETCH(QString, trace);
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    load(app, pictures.write_bytes("picture.png", file));
    // Loading must raise no dialog, so that the single call counted after the conversion is
    // certain to be the worker's error.
    QVERIFY(window.dialogs->calls.isEmpty());
    choose(app, "Hi Res", 1);
    if (one_to_one) by_text(app.settings(), "1:1 conversion (no char reuse)")->click();

    // Catching starts only now, so that the text written can be required to begin with the
    // conversion error. It lasts to the end of the test, which covers the report made by the poll.
    const CapturedStderr stderr_text;
    app._convert();
    QVERIFY(conversion_ended(app));
    QCOMPARE(window.dialogs->calls.size(), 1);
    const DialogCall& box = window.dialogs->calls[0];
    QCOMPARE(box.kind + ": " + box.title, QString("error: Conversion error"));
    if (!message.isEmpty()) QCOMPARE(box.text, message);
    QVERIFY(!box.text.isEmpty());
    QCOMPARE(app.settings()->status(), QString("✘  Error during conversion."));
    QVERIFY(!app.shows_result());
    QVERIFY(!app.settings()->prg_button()->isEnabled());
    QVERIFY(app.settings()->convert_button()->isEnabled());
    QVERIFY(!app.settings()->progress()->isVisible());
    // The same message goes to two places: the dialog shows it alone, while standard error has it
    // as the first line, followed by where it was raised and the name of the picture.
    const QString written = QString::fromStdString(stderr_text.text());
    QVERIFY2(written.startsWith("Conversion error: " + box.text + "\n"), qPrintable(written));
    QVERIFY2(written.contains(trace), qPrintable(written));
    QVERIFY2(written.contains("picture.png"), qPrintable(written));
}

// Cancelled while held at its first block, the worker stops at that block.
void ConversionTest::workerStopsAtItsNextBlockWhenCancelled() {
    const Pictures pictures;
    const QString file = pictures.write("noise.png", noise({640, 400}));
    ConversionSettings settings;
    settings.max_chars = 2048;
    settings.dither = DitherMethod::FloydSteinberg;
    BlockGate gate(1);
    // The worker starts on construction; there is no separate start call. The gate is declared
    // first because the worker's thread uses it through the hook.
    ConversionWorker worker({to_path(file)}, settings, {}, gate.hook());
    const GateOpener opener(gate);
    // Cancelling before the worker has reached the gate could stop it ahead of its first block,
    // and the counts checked below would no longer be fixed.
    QVERIFY(gate.wait_until_reached());
    // Cancel first, then open: the other way round the worker could run through more blocks before
    // it saw the request.
    worker.cancel();
    gate.open();
    // take() waits for the thread to end, which is why it can directly follow open() and why
    // finished() holds afterwards.
    const ConversionWorker::Outcome outcome = worker.take();
    QVERIFY(outcome.cancelled);
    // A cancelled run is neither a result nor an error, so both stay empty and there is nothing to
    // report to the user.
    QVERIFY(!outcome.set);
    QVERIFY(!outcome.error);
    QVERIFY(worker.finished());
    const ConversionWorker::Progress progress = worker.progress();
    // 640×400 pixels are 80×50 = 4000 blocks. The total is known before the first block is done,
    // and the count stays at the one where the worker was held.
    QCOMPARE(progress.total, 4000);
    QCOMPARE(progress.done, 1);
}

void ConversionTest::closingDuringAConversionStopsItAtOnce() {
    const Pictures pictures;
    const QString file = pictures.write("noise.png", noise({640, 400}));
    Window window = open_window();
    App& app = *window.app;
    load(app, file);
    app._convert();
    QVERIFY(app._converting());
    app.close();
    // The worker is gone when close returns; nothing of it is shown.
    QVERIFY(!app._converting());
    QVERIFY(!app.shows_result());
    QVERIFY(!app.converter().has_result());
    QVERIFY(!app.preview()->output_canvas()->has_picture());

    // Destroying a window whose worker still runs stops it too.
    Window second = open_window();
    load(*second.app, file);
    second.app->_convert();
    QVERIFY(second.app->_converting());
    // No close() beforehand: the destructor alone has to end the running worker. The reset after
    // it destroys a window that was already closed, which must work as well.
    second.app.reset();
    window.app.reset();
}

void ConversionTest::anotherImageDuringAConversionCancelsIt() {
    const Pictures pictures;
    const QString big = pictures.write("big.png", noise({640, 400}));
    const QString small = pictures.write("small.png", solid({8, 8}, WHITE));
    const Window window = open_window();
    App& app = *window.app;
    load(app, big);
    app._convert();
    load(app, small);
    // Checked without waiting: by the time load() returns, the old conversion has been cancelled
    // and the window is ready for the next one.
    QVERIFY(!app._converting());
    QCOMPARE(app.settings()->status(),
             QString("ℹ  Conversion cancelled — a new image was loaded."));
    QVERIFY(!app.settings()->progress()->isVisible());
    QVERIFY(app.settings()->convert_button()->isEnabled());
    QCOMPARE(to_qstring(app.state().image()), small);

    // The next result is the new picture's, never the old one's.
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.settings()->status().startsWith("✔  Done — 8×8 — "));
    QCOMPARE(app.converter().result().img_w, 8);
    // The preview shows each pixel doubled, so 8×8 becomes 16×16. The old picture of 640×400 would
    // give a far larger canvas.
    QCOMPARE(app.preview()->output_canvas()->content_size(), QSize(16, 16));
}

void ConversionTest::anInvalidImageDuringAConversionLetsItFinish() {
    const Pictures pictures;
    const QString file = pictures.write("picture.png", distinct_blocks({320, 200}));
    // The name ends in .png but the content is text, so the refusal has to come from what the file
    // holds.
    const QString text = pictures.write_bytes("notes.png", "not a picture\n");
    const Window window = open_window();
    App& app = *window.app;
    load(app, file);
    app._convert();
    load(app, text);  // refused: the picture being converted stays current
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].text, QString("Please upload a PNG image."));
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());
    QVERIFY(app.settings()->status().startsWith("✔  Done — 320×200 — "));
}

void ConversionTest::refreshWithAResultConvertsAgain() {
    const Pictures pictures;
    // The two versions of the file differ in size, 8×8 and then 24×16, so the last status line
    // proves which one was read.
    const QString file = pictures.write("picture.png", solid({8, 8}, WHITE));
    const Window window = open_window();
    App& app = *window.app;
    load(app, file);
    app._convert();
    QVERIFY(conversion_ended(app));
    // The file changes on disk; Refresh reads it again and converts it.
    pictures.write("picture.png", solid({24, 16}, WHITE));
    by_text(app.settings(), "Refresh")->click();
    // With a result on show, the click starts the conversion before it returns; no separate
    // Convert is needed.
    QVERIFY(app._converting());
    QCOMPARE(app.settings()->status(), QString("⏳  Converting…"));
    QVERIFY(conversion_ended(app));
    QVERIFY(app.settings()->status().startsWith("✔  Done — 24×16 — "));
}

}  // namespace tessel::gui::test

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(tessel::gui::test::ConversionTest)
#include "test_conversion.moc"
