// SPDX-License-Identifier: MIT

// Tiles in the window: the "Tiles" and "Max tiles" rows reach the conversion, the "Tile Set"
// tab draws the engine's tile sheet, the status line counts the tiles, the hover names the
// block's tile and its place, the tile saves write the command line's files, and "Copy
// command line" carries the options.

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QtTest>

#include "gui/block_tooltip.h"
#include "gui/picture_canvas.h"
#include "gui/tile_settings.h"
#include "result_window.h"
#include "tessel/tile_sheet.h"

namespace tessel::gui::test {

namespace {

QByteArray contents(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QByteArray file_bytes(const std::filesystem::path& file) {
    return contents(QString::fromStdString(file.string()));
}

}  // namespace

class TilesTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { quiet_offscreen_warnings(); }
    void tilesRowsReachTheConversionAndTheViews();
    void ownSizeShowsItsFieldsAndEveryWaySetsThem();
};

void TilesTest::tilesRowsReachTheConversionAndTheViews() {
    const Pictures pictures;
    const Window window = open_window();
    App& app = *window.app;
    SettingsPanel* panel = app.settings();
    auto* tiles = by_description<QComboBox>(panel, "Tiles");
    auto* max_tiles = by_description<QSpinBox>(panel, "Max tiles");
    QVERIFY(!max_tiles->isEnabled());  // no budget without tiles
    tiles->setCurrentIndex(1);         // 2×2
    QVERIFY(max_tiles->isEnabled());
    max_tiles->setValue(5);
    const QImage picture = distinct_blocks({88, 56});  // 11×7 blocks: padded edges
    QVERIFY(convert_picture(app, pictures, picture, "Hi Res"));

    // What the engine makes of the same picture with the same settings.
    ConversionSettings settings;
    settings.mode = ScreenMode::HI;
    settings.tiles = {2, 2};
    settings.max_tiles = 5;
    const ConversionResult expected =
        Converter::build(to_path(pictures.path("picture.png")), settings);
    const ConversionResult& shown = app.converter().result();
    QCOMPARE(shown.tiles.codes, expected.tiles.codes);
    QCOMPARE(shown.tile_map.tiles, expected.tile_map.tiles);
    QCOMPARE(shown.tiles.count(), 5);
    QVERIFY2(panel->status().contains(" — 5 tiles of 2×2."), qPrintable(panel->status()));
    PictureCanvas* canvas = app.preview()->tile_canvas();
    QVERIFY(same_pixels(rendered(canvas), at_preview_scale(to_qimage(render_tile_sheet(expected))),
                        "tile set"));

    // The hover names the tile of block (3,1) and the block's place in it.
    move_pointer(app.preview()->output_canvas(), QPoint(3 * 16 + 5, 1 * 16 + 5));
    QVERIFY(app.tooltip()->isVisible());
    const int tile = shown.tile_map.tiles[0 * 6 + 1];
    QVERIFY2(app.tooltip()->title().endsWith(QStringLiteral("  —  tile #%1 (1,1)").arg(tile)),
             qPrintable(app.tooltip()->title()));

    // The tile saves write what the command line writes.
    const QString saves = pictures.path("saves");
    QDir().mkpath(saves);
    window.dialogs->file = saves + "/level_tiles.bin";
    app._on_save(SaveTarget::TilesBin);
    QVERIFY2(panel->status().contains("level_tilemap.bin"), qPrintable(panel->status()));
    QApplication::clipboard()->clear();
    by_text(panel, "Copy command line")->click();
    const QString command = QApplication::clipboard()->text();
    QVERIFY2(command.contains(" -tiles 2x2 -ntiles 5"), qPrintable(command));

    Converter engine;
    engine.adopt(expected);
    const std::filesystem::path dir = to_path(saves);
    engine.save_tiles(dir / "cli_tiles.bin", ExportFormat::Binary);
    engine.save_tile_colours(dir / "cli_tilecolours.bin", ExportFormat::Binary);
    engine.save_tile_map(dir / "cli_tilemap.bin", ExportFormat::Binary);
    for (const char* end : {"_tiles.bin", "_tilecolours.bin", "_tilemap.bin"}) {
        const QByteArray saved = file_bytes(dir / (std::string("level") + end));
        QVERIFY2(!saved.isEmpty(), end);
        QCOMPARE(saved, file_bytes(dir / (std::string("cli") + end)));
    }
}

void TilesTest::ownSizeShowsItsFieldsAndEveryWaySetsThem() {
    const Window window = open_window();
    App& app = *window.app;
    app.show();
    SettingsPanel* panel = app.settings();
    TileSettings* tiles = panel->tiles();
    QVERIFY(!tiles->width_field()->isVisible());
    QCOMPARE(tiles->size(), (TileSize{1, 1}));

    // The keyboard: down from "Off" to 2×2, then to the size of one's own.
    tiles->size_choice()->setFocus();
    QTest::keyClick(tiles->size_choice(), Qt::Key_Down);
    QCOMPARE(tiles->size(), (TileSize{2, 2}));
    tiles->size_choice()->setCurrentIndex(4);
    QTRY_VERIFY(tiles->width_field()->isVisible());
    QVERIFY(tiles->height_field()->isVisible());
    // Assistive technology sets the fields' values.
    QAccessibleInterface* width = QAccessible::queryAccessibleInterface(tiles->width_field());
    QVERIFY(width && width->valueInterface());
    width->valueInterface()->setCurrentValue(5);
    QTest::keyClick(tiles->height_field(), Qt::Key_Up);
    QCOMPARE(tiles->size(), (TileSize{5, 3}));
    QCOMPARE(tiles->width_field()->accessibleDescription(), QString("Tile width in characters"));
    QCOMPARE(tiles->max_tiles_field()->specialValueText(), QString("No limit"));
    QCOMPARE(tiles->max_tiles(), 0);

    // The settings read back as set.
    tiles->set({3, 3}, 64);
    QCOMPARE(tiles->size_choice()->currentText(), QString("3×3"));
    QCOMPARE(tiles->max_tiles(), 64);
    QTRY_VERIFY(!tiles->width_field()->isVisible());
}

}  // namespace tessel::gui::test

QTEST_MAIN(tessel::gui::test::TilesTest)
#include "test_tiles.moc"
