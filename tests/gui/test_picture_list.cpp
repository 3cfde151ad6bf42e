// SPDX-License-Identifier: MIT

// Several pictures in the window: the "Pictures" list under the Image box, worked by mouse,
// keyboard and the accessibility actions; the window following the selected picture; one
// conversion of them all into one shared set, whose saves are the command line's files byte
// for byte; damaged pictures named with their paths; drops of several files; and Play.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QtTest>
#include <algorithm>
#include <set>

#include "command_runs.h"
#include "gui/command_line.h"
#include "gui/conversion_worker.h"
#include "gui/picture_canvas.h"
#include "gui/picture_list.h"
#include "gui/settings_panel.h"
#include "gui/thumbnail.h"
#include "gui_fixtures.h"
#include "gui_test_support.h"
#include "tessel/converter.h"
#include "worked_controls.h"

namespace tessel::gui::test {

namespace {

// Three pictures of 8x6 blocks whose patterns overlap in part: the shared set holds fewer
// characters than the three would alone.
QImage frame(int k) {
    return numbered_blocks({8, 6}, [k](int col, int row) { return (row * 8 + col + k * 20) % 70; });
}

struct ThreePictures {
    Pictures pictures;
    QStringList files;
    ThreePictures() {
        for (int k = 0; k < 3; ++k)
            files << pictures.write(QStringLiteral("frames/f%1.png").arg(k), frame(k));
    }
};

PictureList* list_box(App& app) {
    return app.settings()->pictures();
}

QStringList listed(App& app) {
    QStringList names;
    QListWidget* list = list_box(app)->list();
    for (int row = 0; row < list->count(); ++row)
        names << list->item(row)->text();
    return names;
}

QStringList images(const App& app) {
    QStringList names;
    for (const std::filesystem::path& image : app.state().images)
        names << to_qstring(image.filename());
    return names;
}

QString file_label(const App& app) {
    return by_description<QLabel>(app.settings(), "File")->text();
}

// "Add pictures…" clicked, its dialog answering with the files.
void add_pictures(const Window& window, const QStringList& files) {
    window.dialogs->files = files;
    by_text(window.app.get(), "Add pictures…")->click();
    window.dialogs->files.clear();
}

// The window with the three pictures added and converted in Hi Res on black.
void convert_three(const Window& window, const ThreePictures& three) {
    App& app = *window.app;
    add_pictures(window, three.files);
    by_text(app.settings(), "Hi Res")->click();
    by_description<QComboBox>(app.settings(), "Background")->setCurrentIndex(BLACK);
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.shows_result());
}

// Selects a row of the list as a user does: a click on it, the arrow keys from the row
// selected, or the accessibility "Toggle" of its cell.
bool select_row(QListWidget* list, int row, Way way) {
    switch (way) {
        case Way::Mouse:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
            return true;
        case Way::Keyboard: {
            list->setFocus(Qt::TabFocusReason);
            const int from = list->currentRow();
            for (int k = from; k < row; ++k)
                QTest::keyClick(list, Qt::Key_Down);
            for (int k = from; k > row; --k)
                QTest::keyClick(list, Qt::Key_Up);
            return true;
        }
        case Way::Accessibility: {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
            QAccessibleInterface* cell = nullptr;
            for (int k = 0; accessible && k < accessible->childCount(); ++k)
                if (QAccessibleInterface* child = accessible->child(k);
                    child && child->text(QAccessible::Name) == list->item(row)->text())
                    cell = child;
            QAccessibleActionInterface* actions = cell ? cell->actionInterface() : nullptr;
            if (actions == nullptr) return false;
            actions->doAction(QAccessibleActionInterface::toggleAction());
            return true;
        }
    }
    return false;
}

// The result of picture k of the set the command line's rules make of the files.
ConversionSet expected_set(const App& app, const QStringList& files) {
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files)
        paths.push_back(to_path(file));
    return Converter::build_set(paths, app.state().result_settings);
}

}  // namespace

class PictureListTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void onePictureIsTheListOfOne();
    void addRemoveAndReorderEveryWay_data();
    void addRemoveAndReorderEveryWay();
    void theListsOwnKeys();
    void selectionFollowsEveryWay_data();
    void selectionFollowsEveryWay();
    void theSetsFilesAreTheCommandLinesFiles();
    void damagedPicturesAreNamedWithTheirPaths();
    void droppedFilesBecomeTheList();
    void playStepsThroughThePictures();
    void everyPictureIsWatchedAndConvertedAutomatically();
};

// Opening a picture makes it the only one: the window as it always was.
void PictureListTest::onePictureIsTheListOfOne() {
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    PictureList* box = list_box(app);
    QCOMPARE(box->list()->accessibleName(), QString("Pictures"));
    QCOMPARE(listed(app), QStringList());
    load(app, three.files[1]);
    QCOMPARE(listed(app), QStringList{"f1.png"});
    QCOMPARE(box->list()->currentRow(), 0);
    for (const char* text : {"Remove picture", "Move up", "Move down"})
        QVERIFY2(!by_text(&app, text)->isEnabled(), text);
    QVERIFY(!box->play_box()->isEnabled());
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.settings()->status().startsWith("✔  Done — 64×48 — "));
    QApplication::clipboard()->clear();
    by_text(app.settings(), "Copy command line")->click();
    QCOMPARE(QApplication::clipboard()->text().count(" -i "), 1);
    QVERIFY(!QApplication::clipboard()->text().contains("-delay"));

    // Added pictures go after it; Open PNG… makes one picture again.
    add_pictures(window, {three.files[2], three.files[0]});
    QCOMPARE(listed(app), (QStringList{"f1.png", "f2.png", "f0.png"}));
    QCOMPARE(box->list()->currentRow(), 1);  // the first added is shown
    QCOMPARE(file_label(app), QString("f2.png"));
    QVERIFY(!app.shows_result());  // the result was of one picture
    QCOMPARE(window.dialogs->calls.last().title, QString("Add PNG images"));
    window.dialogs->file = three.files[0];
    by_text(app.settings(), "Open PNG…")->click();
    QCOMPARE(listed(app), QStringList{"f0.png"});
}

void PictureListTest::addRemoveAndReorderEveryWay_data() {
    QTest::addColumn<int>("way_number");
    for (Way way : {Way::Mouse, Way::Keyboard, Way::Accessibility})
        QTest::addRow("%s", name_of(way)) << static_cast<int>(way);
}

void PictureListTest::addRemoveAndReorderEveryWay() {
    QFETCH(int, way_number);
    const Way way = static_cast<Way>(way_number);
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    window.dialogs->files = three.files;
    QVERIFY(work(by_text(&app, "Add pictures…"), way));
    QCOMPARE(window.dialogs->calls.size(), 1);
    QCOMPARE(window.dialogs->calls[0].kind + ": " + window.dialogs->calls[0].title,
             QString("open files: Add PNG images"));
    QCOMPARE(listed(app), (QStringList{"f0.png", "f1.png", "f2.png"}));
    QCOMPARE(images(app), listed(app));
    QListWidget* list = list_box(app)->list();
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(!by_text(&app, "Move up")->isEnabled());

    // Each step: the button, and the order, the row shown and its file label after it.
    struct Step {
        int select;
        const char* button;
        QStringList order;
        int shown;
    };
    const Step steps[] = {
        {1, "Move up", {"f1.png", "f0.png", "f2.png"}, 0},
        {1, "Move down", {"f1.png", "f2.png", "f0.png"}, 2},
        {0, "Move down", {"f2.png", "f1.png", "f0.png"}, 1},
        {1, "Remove picture", {"f2.png", "f0.png"}, 1},  // the one below is shown
        {1, "Remove picture", {"f2.png"}, 0},            // the last: the one above
    };
    for (const Step& step : steps) {
        QVERIFY(select_row(list, step.select, way));
        QTRY_COMPARE(app.state().selected, step.select);
        QVERIFY2(work(by_text(&app, step.button), way), step.button);
        QCOMPARE(listed(app), step.order);
        QCOMPARE(images(app), step.order);
        QCOMPARE(list->currentRow(), step.shown);
        QCOMPARE(app.state().selected, step.shown);
        QCOMPARE(file_label(app), step.order[step.shown]);
        QCOMPARE(list->selectedItems().size(), 1);
    }
    // The only picture stays.
    QVERIFY(!by_text(&app, "Remove picture")->isEnabled());
    QCOMPARE(window.dialogs->calls.size(), 1);
}

// Delete, Alt+Up and Alt+Down in the list work its buttons.
void PictureListTest::theListsOwnKeys() {
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    QVERIFY(QTest::qWaitForWindowActive(&app));
    add_pictures(window, three.files);
    QListWidget* list = list_box(app)->list();
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(listed(app), (QStringList{"f1.png", "f0.png", "f2.png"}));
    QCOMPARE(list->currentRow(), 1);
    QTest::keyClick(list, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(listed(app), (QStringList{"f0.png", "f1.png", "f2.png"}));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(listed(app), (QStringList{"f1.png", "f2.png"}));
    QCOMPARE(file_label(app), QString("f1.png"));
}

void PictureListTest::selectionFollowsEveryWay_data() {
    addRemoveAndReorderEveryWay_data();
}

// The output, the map texts, the sheet's marks and the thumbnail follow the picture selected;
// the sheet is the shared set.
void PictureListTest::selectionFollowsEveryWay() {
    QFETCH(int, way_number);
    const Way way = static_cast<Way>(way_number);
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    convert_three(window, three);
    if (QTest::currentTestFailed()) return;
    const ConversionSet set = expected_set(app, three.files);
    QCOMPARE(app.state().set->n_chars(), set.n_chars());
    QCOMPARE(app.settings()->status(),
             QStringLiteral("✔  Done — 3 pictures — %1 unique chars shared (256 max).")
                 .arg(set.n_chars()));
    QListWidget* list = list_box(app)->list();
    QImage thumbnail_before;
    for (int row : {2, 1, 0, 2}) {
        QVERIFY(select_row(list, row, way));
        QTRY_COMPARE(app.state().selected, row);
        const ConversionResult& picture = set.pictures[static_cast<std::size_t>(row)];
        QCOMPARE(app.state().result->char_map, picture.char_map);
        QVERIFY(same_pixels(rendered(app.preview()->output_canvas()),
                            at_preview_scale(to_qimage(picture.output_img)),
                            QStringLiteral("selected_%1").arg(row)));
        Converter view;
        view.adopt(picture);
        const MapTexts texts = MapTexts::of(view, {});
        QCOMPARE(app.preview()->char_map_text()->toPlainText(),
                 QString::fromStdString(texts.char_map));
        QCOMPARE(app.preview()->d800_text()->toPlainText(), QString::fromStdString(texts.d800_map));
        QCOMPARE(file_label(app), QFileInfo(three.files[row]).fileName());
        const QImage thumbnail = app.settings()->thumbnail()->picture();
        QVERIFY(thumbnail != thumbnail_before);
        thumbnail_before = thumbnail;
        // The whole shared set on the sheet, the characters of this picture at full light.
        const QImage sheet = rendered(app.preview()->sheet_canvas());
        const QImage whole =
            to_qimage(set.render_sheet(false)).convertToFormat(QImage::Format_RGB32);
        const std::set<int> used(picture.char_map.begin(), picture.char_map.end());
        for (int c = 0; c < set.n_chars(); ++c) {
            const QPoint at((c % 40) * 16 + 2 * 2, (c / 40) * 16 + 2 * 2);
            const QColor own = whole.pixelColor(at / 2);
            const bool lit = sheet.pixelColor(at) == own;
            if (own != c64(BLACK)) QCOMPARE(lit, used.count(c) == 1);
        }
    }
}

// Every save of three pictures writes what the copied command writes: the character set and
// the sheet once, the maps, output pictures and CharPad projects numbered per picture, the
// player and the Petmate workspace once.
void PictureListTest::theSetsFilesAreTheCommandLinesFiles() {
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    convert_three(window, three);
    if (QTest::currentTestFailed()) return;
    list_box(app)->delay_box()->setValue(25);
    const QString saves = three.pictures.path("saves");
    const QString runs = three.pictures.path("runs");
    QVERIFY(QDir().mkpath(saves) && QDir().mkpath(runs));

    // The window's file for each of the command's: the target, the name chosen and the
    // names written.
    struct Save {
        SaveTarget target;
        QString chosen;
        QStringList written;  // in the window's folder, then the command's names
        QStringList command;
    };
    const QList<Save> saves_made = {
        {SaveTarget::CharsetBin, "w_charset.bin", {"w_charset.bin"}, {"f0_charset.bin"}},
        {SaveTarget::MapBin,
         "w_charmap.bin",
         {"w_charmap_00.bin", "w_charmap_01.bin", "w_charmap_02.bin"},
         {"f0_00_charmap.bin", "f0_01_charmap.bin", "f0_02_charmap.bin"}},
        {SaveTarget::D800Bin,
         "w_d800.bin",
         {"w_d800_00.bin", "w_d800_01.bin", "w_d800_02.bin"},
         {"f0_00_d800.bin", "f0_01_d800.bin", "f0_02_d800.bin"}},
        {SaveTarget::OutputPng,
         "w_output.png",
         {"w_output_00.png", "w_output_01.png", "w_output_02.png"},
         {"f0_00_output.png", "f0_01_output.png", "f0_02_output.png"}},
        {SaveTarget::SheetPng, "w_sheet.png", {"w_sheet.png"}, {"f0_sheet.png"}},
        {SaveTarget::Prg, "w.prg", {"w.prg"}, {"f0.prg"}},
    };
    for (const Save& save : saves_made) {
        window.dialogs->file = saves + "/" + save.chosen;
        app._on_save(save.target);
        QVERIFY2(window.dialogs->calls.last().kind == "save", qPrintable(save.chosen));
    }
    QCOMPARE(QDir(saves).entryList(QDir::Files).size(), 12);  // of the window
    QCOMPARE(app.settings()->status(), QString("✔  Saved: w.prg"));

    QApplication::clipboard()->clear();
    by_text(app.settings(), "Copy command line")->click();
    const QString command = QApplication::clipboard()->text();
    QString pictures_named;
    for (const QString& file : three.files)
        pictures_named += " -i " + QString::fromStdString(shell_quoted(to_path(file).string()));
    QVERIFY2(command.startsWith("tesselrun" + pictures_named + " -s HI "), qPrintable(command));
    QVERIFY2(command.contains(" -c64 ") && command.contains(" -delay 25"), qPrintable(command));
    // The command's files go where the window saved last, named after the first picture.
    const QString ran = run_in_shell(command + " -img", runs);
    QVERIFY2(ran.isEmpty(), qPrintable(ran));
    for (const Save& save : saves_made)
        for (int k = 0; k < save.written.size(); ++k)
            QVERIFY2(
                bytes_of(saves + "/" + save.written[k]) == bytes_of(saves + "/" + save.command[k]),
                qPrintable(save.written[k]));

    // The editors' projects, each with the command copied after it.
    struct Project {
        SaveTarget target;
        QString chosen;
        QStringList written;
        QString option;
    };
    const Project projects[] = {
        {SaveTarget::CharPadProject, "f0.ctm", {"f0_00.ctm", "f0_01.ctm", "f0_02.ctm"}, "-f ctm"},
        {SaveTarget::PetmateWorkspace,
         "f0.petmate",
         {"f0.petmate", "f0_charset.64c"},
         "-f petmate"},
    };
    for (const Project& project : projects) {
        const QString folder = three.pictures.path(project.option.mid(3));
        QVERIFY(QDir().mkpath(folder));
        window.dialogs->file = folder + "/" + project.chosen;
        app._on_save(project.target);
        QMap<QString, QByteArray> saved;
        for (const QString& name : project.written) {
            saved[name] = bytes_of(folder + "/" + name);
            QVERIFY(QFile::remove(folder + "/" + name));
        }
        by_text(app.settings(), "Copy command line")->click();
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.contains(" " + project.option + " "), qPrintable(copied));
        const QString ran_project = run_in_shell(copied, runs);
        QVERIFY2(ran_project.isEmpty(), qPrintable(ran_project));
        // The command names its files after the first picture, as the window's were named.
        for (const QString& name : project.written) {
            const QByteArray written = bytes_of(folder + "/" + name);
            QVERIFY2(written == saved[name], qPrintable(name));
        }
    }
}

// A file that cannot be a picture is named with its path: when added, and when it was
// damaged after it was added.
void PictureListTest::damagedPicturesAreNamedWithTheirPaths() {
    ThreePictures three;
    const QString text = three.pictures.write_bytes("notes.png", "text");
    const Window window = open_window();
    App& app = *window.app;
    add_pictures(window, {three.files[0], text, three.files[1]});
    QCOMPARE(window.dialogs->calls.last().kind + ": " + window.dialogs->calls.last().title,
             QString("error: Invalid image"));
    QVERIFY2(window.dialogs->calls.last().text.startsWith(text + "\n"),
             qPrintable(window.dialogs->calls.last().text));
    QCOMPARE(listed(app), QStringList());  // nothing added

    add_pictures(window, three.files);
    three.pictures.write_bytes("frames/f1.png", "no longer a picture");
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(!app.shows_result());
    const DialogCall& box = window.dialogs->calls.last();
    QCOMPARE(box.kind, QString("error"));
    QVERIFY2(box.text.contains(three.files[1]), qPrintable(box.text));
    QCOMPARE(app.settings()->status(), QString("✘  Error during conversion."));
    QCOMPARE(listed(app), (QStringList{"f0.png", "f1.png", "f2.png"}));
}

// Several files dropped become the list in the order given; one that is no picture refuses
// the drop, naming it.
void PictureListTest::droppedFilesBecomeTheList() {
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    load(app, three.files[0]);
    drop(app, {QUrl::fromLocalFile(three.files[2]), QUrl("https://example.org/x.png"),
               QUrl::fromLocalFile(three.files[0]), QUrl::fromLocalFile(three.files[1])});
    QVERIFY(window.dialogs->calls.isEmpty());
    QCOMPARE(listed(app), (QStringList{"f2.png", "f0.png", "f1.png"}));
    QCOMPARE(file_label(app), QString("f2.png"));
    QCOMPARE(list_box(app)->list()->currentRow(), 0);
    app._convert();
    QVERIFY(conversion_ended(app));
    QVERIFY(app.settings()->status().startsWith("✔  Done — 3 pictures — "));

    const QString missing = three.pictures.path("gone.png");
    drop(app, {QUrl::fromLocalFile(three.files[1]), QUrl::fromLocalFile(missing)});
    QCOMPARE(window.dialogs->calls.size(), 1);
    QVERIFY2(window.dialogs->calls[0].text.startsWith(missing + "\n"),
             qPrintable(window.dialogs->calls[0].text));
    QCOMPARE(listed(app), (QStringList{"f2.png", "f0.png", "f1.png"}));
    QVERIFY(app.shows_result());
}

// Play shows the pictures in turn in the output tab, from the one shown, and stops when
// unticked; Delay sets the beat in fiftieths of a second, 0 stepping every half second.
void PictureListTest::playStepsThroughThePictures() {
    const ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    convert_three(window, three);
    if (QTest::currentTestFailed()) return;
    const ConversionSet set = expected_set(app, three.files);
    PictureList* box = list_box(app);
    QCOMPARE(box->delay_box()->value(), 0);
    QCOMPARE(PicturePlayer::step_ms(0), 500);
    QCOMPARE(PicturePlayer::step_ms(25), 500);
    QCOMPARE(PicturePlayer::step_ms(1), 20);
    box->delay_box()->setValue(1);
    app.preview()->setCurrentIndex(2);
    QList<int> shown;  // the picture shown after each step, and the list's row
    connect(&app.player(), &PicturePlayer::step, this, [&] {
        QCOMPARE(box->list()->currentRow(), app.state().selected);
        shown << app.state().selected;
    });
    QVERIFY(work(box->play_box(), Way::Accessibility));
    QVERIFY(app.player().playing());
    QCOMPARE(app.preview()->currentIndex(), 0);  // the output tab
    QTRY_VERIFY(shown.size() >= 4);
    QVERIFY(work(box->play_box(), Way::Mouse));
    QVERIFY(!app.player().playing());
    for (int k = 0; k < 4; ++k)
        QCOMPARE(shown[k], (k + 1) % 3);
    // Stopped, the picture shown stays, its output on the canvas.
    const int last = app.state().selected;
    QCOMPARE(list_box(app)->list()->currentRow(), last);
    QVERIFY(same_pixels(rendered(app.preview()->output_canvas()),
                        at_preview_scale(to_qimage(set.pictures[last].output_img)), "played"));
    QTest::qWait(60);
    QCOMPARE(app.state().selected, last);

    // Fewer than two pictures stop it.
    QVERIFY(work(box->play_box(), Way::Keyboard));
    QVERIFY(app.player().playing());
    load(app, three.files[0]);
    QVERIFY(!box->play_box()->isChecked());
    QVERIFY(!app.player().playing());
}

// With "Convert automatically" a change of the list converts them all again, and another
// program's save of any of them reloads and converts; the picture shown stays shown.
void PictureListTest::everyPictureIsWatchedAndConvertedAutomatically() {
    ThreePictures three;
    const Window window = open_window();
    App& app = *window.app;
    by_text(app.settings(), "Convert automatically")->click();
    add_pictures(window, {three.files[0], three.files[1]});
    QTRY_VERIFY(app.shows_result() && !app._auto_convert_pending());
    QVERIFY(app.settings()->status().startsWith("✔  Done — 2 pictures — "));
    add_pictures(window, {three.files[2]});
    QTRY_VERIFY(app.shows_result() && !app._auto_convert_pending());
    QVERIFY(app.settings()->status().startsWith("✔  Done — 3 pictures — "));
    QListWidget* list = list_box(app)->list();
    QVERIFY(select_row(list, 0, Way::Mouse));
    const QImage icon_before = list->item(2)->icon().pixmap(PictureList::ICON_SIZE).toImage();

    // Another program saves the last picture over its file.
    const QString fresh = three.files[2] + ".new";
    QVERIFY(frame(7).save(fresh, "PNG"));
    std::filesystem::rename(to_path(fresh), to_path(three.files[2]));
    const ConversionSet expected = expected_set(app, three.files);
    QTRY_VERIFY(app.state().set &&
                app.state().set->pictures[2].char_map == expected.pictures[2].char_map);
    QTRY_VERIFY(!app.file_watch().settling() && !app._converting());
    QCOMPARE(app.state().selected, 0);
    QCOMPARE(app.state().result->char_map, expected.pictures[0].char_map);
    QVERIFY(list->item(2)->icon().pixmap(PictureList::ICON_SIZE).toImage() != icon_before);

    // One of them is gone: said, and the pictures stay as loaded.
    QVERIFY(QFile::remove(three.files[1]));
    QTRY_COMPARE(app.settings()->status(),
                 QString("⚠  f1.png is no longer on disk; the picture stays as loaded."));
    QVERIFY(app.shows_result());
    QCOMPARE(listed(app), (QStringList{"f0.png", "f1.png", "f2.png"}));
    QVERIFY(window.dialogs->calls.size() == 2);  // the two "Add pictures…" dialogs
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::PictureListTest)
#include "test_picture_list.moc"
