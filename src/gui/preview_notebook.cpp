// SPDX-License-Identifier: MIT

#include "preview_notebook.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "canvas_overlays.h"
#include "crop_bar.h"
#include "picture_canvas.h"
#include "tessel/screen.h"
#include "theme.h"

namespace tessel::gui {

namespace {

// Builds all preview tabs once, in the constructor, and keeps pointers to the canvases, text areas
// and check boxes, which the window reaches through the accessors. Save buttons report their
// target; the toggles report only that something changed, and the receiver reads the state back,
// for instance with show_grid or hidden_layers. The setters for the grid and the layers block the
// boxes' signals, so whoever calls them must refresh the display itself. "Border" and the layer
// toggles stay hidden until show_result_toggles is told a result's mode.
constexpr int TAB_PADDING = 6;
// The output canvas asks for the picture, capped at the C64 screen at preview scale; the
// sheet asks only for its width.
constexpr QSize OUTPUT_VIEW(c64::SCREEN_WIDTH* ScreenSpec::PREVIEW_SCALE,
                            c64::SCREEN_HEIGHT* ScreenSpec::PREVIEW_SCALE);
constexpr QSize SHEET_VIEW(ScreenSpec::SHEET_COLS* CellGrid::CELL, 0);
constexpr int MAP_COLUMNS = 70;  // requested size of the map text areas, in characters
constexpr int MAP_LINES = 22;

// A layer's check box in the output tab: its label and the one mode in whose results it is
// offered.
struct LayerToggle {
    Layer layer;
    const char* text;
    ScreenMode mode;
};
// The order here is the order in the header, while _layers is indexed by the layer's value, so the
// two may differ. Each layer needs its entry: one left out would leave a null pointer in _layers,
// which hidden_layers dereferences. "FG" can appear twice because toggles of only one mode are
// shown at a time.
constexpr LayerToggle LAYER_TOGGLES[LAYER_COUNT] = {
    {Layer::Mc0, "MC0", ScreenMode::MC},     {Layer::Mc1, "MC1", ScreenMode::MC},
    {Layer::D800, "D800", ScreenMode::MC},   {Layer::HiFg, "FG", ScreenMode::HI},
    {Layer::EcmFg, "FG", ScreenMode::ECM},   {Layer::EcmBg1, "BG1", ScreenMode::ECM},
    {Layer::EcmBg2, "BG2", ScreenMode::ECM}, {Layer::EcmBg3, "BG3", ScreenMode::ECM},
};

QLabel* caption(const QString& text) {
    auto* label = new QLabel(text);
    label->setProperty(theme::ROLE, theme::ROLE_CAPTION);
    return label;
}

// A tab page: six pixels of padding, rows stacked, the display row taking the spare height.
QVBoxLayout* tab_layout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(TAB_PADDING, TAB_PADDING, TAB_PADDING, TAB_PADDING);
    // No automatic spacing, so the distances between rows are just those the tabs add themselves.
    layout->setSpacing(0);
    return layout;
}

// The dark frame with a 1-pixel outline around a display.
QFrame* display_frame(QWidget* display) {
    auto* frame = new QFrame;
    frame->setProperty(theme::ROLE, theme::ROLE_DISPLAY);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(display);
    return frame;
}

// Read-only monospaced text that asks for 70 columns by 22 lines and wraps at any character.
class MapText : public QPlainTextEdit {
  public:
    explicit MapText(const QString& description) {
        setReadOnly(true);
        setProperty(theme::ROLE, theme::ROLE_MAP_TEXT);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAnywhere);
        setAccessibleDescription(description);
    }
    QSize sizeHint() const override {
        // Measured from the current font at each call, so the hint follows a font change. With
        // digits 8 pixels wide and a document margin of 4, the width is 8 * 70 + 2 * 4 = 568. One
        // digit can stand for all characters because the text is monospaced.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QLatin1Char('0')) * MAP_COLUMNS +
                    2 * static_cast<int>(document()->documentMargin()),
                metrics.lineSpacing() * MAP_LINES};
    }
};

}  // namespace

// _icon is set before the tabs are built, since the crop bar and the save buttons take their icons
// from it.
PreviewNotebook::PreviewNotebook(const IconSource& icon, QWidget* parent)
    : QTabWidget(parent), _icon(icon) {
    // Every tab's title stays in sight: the notebook asks for their width instead of hiding
    // some behind scroll arrows.
    setUsesScrollButtons(false);
    addTab(_build_output_tab(), QStringLiteral("  Output Image  "));
    addTab(_build_sheet_tab(), QStringLiteral("  Character Sheet  "));
    addTab(_build_text_tab(QStringLiteral("Block → charset index mapping (40 per row)"),
                           _char_map_text, QStringLiteral("Character map"), SaveTarget::MapAsm,
                           QStringLiteral("Save .asm…"), SaveTarget::MapBin,
                           QStringLiteral("Save .bin…")),
           QStringLiteral("  Character Map  "));
    addTab(_build_text_tab(QStringLiteral("Colour-RAM map — per block, all modes (HI: FG colour / "
                                          "MC: D800 colour / ECM: FG colour)"),
                           _d800_text, QStringLiteral("D800 map"), SaveTarget::D800Asm,
                           QStringLiteral("Save D800 .asm…"), SaveTarget::D800Bin,
                           QStringLiteral("Save D800 .bin…")),
           QStringLiteral("  D800 Map  "));
    addTab(_build_tiles_tab(), QStringLiteral("  Tile Set  "));
}

QWidget* PreviewNotebook::_build_output_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = tab_layout(page);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(caption(QStringLiteral("Reconstructed image (2× preview)")));
    header->addStretch(1);
    _border = new QCheckBox(QStringLiteral("Border"));
    _border->hide();
    header->addWidget(_border);
    header->addSpacing(8);
    connect(_border, &QCheckBox::toggled, this, &PreviewNotebook::border_toggled);
    // Hidden toggles take no space: a box layout spaces only the visible ones.
    auto* toggles = new QHBoxLayout;
    toggles->setSpacing(4);
    for (const LayerToggle& toggle : LAYER_TOGGLES) {
        auto* box = new QCheckBox(QString::fromUtf8(toggle.text));
        // Ticked before the connection below, so building emits no layer_toggled, and
        // hidden_layers starts with nothing hidden.
        box->setChecked(true);
        // Hidden explicitly, as otherwise the box would appear together with its page.
        box->hide();
        toggles->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &PreviewNotebook::layer_toggled);
        _layers[static_cast<int>(toggle.layer)] = box;
    }
    header->addLayout(toggles);
    header->addSpacing(4);
    header->addWidget(_show_grid_box());
    layout->addLayout(header);
    layout->addSpacing(4);

    _out_canvas = new PictureCanvas(OUTPUT_VIEW, OUTPUT_VIEW);
    _out_canvas->setAccessibleDescription(QStringLiteral("Output picture"));
    _out_view = new CanvasView(_out_canvas, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded);
    layout->addWidget(display_frame(_out_view), 1);

    _crop_bar = new CropBar(_icon);
    layout->addSpacing(6);
    layout->addWidget(_crop_bar);
    layout->addSpacing(8);
    layout->addWidget(_save_buttons({{SaveTarget::OutputPng, QStringLiteral("Save Output PNG…")}}));
    return page;
}

QWidget* PreviewNotebook::_build_sheet_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = tab_layout(page);

    auto* header = new QHBoxLayout;
    header->addWidget(caption(QStringLiteral("All unique characters (40 per row, 2× preview)")));
    header->addStretch(1);
    header->addWidget(_show_grid_box());
    layout->addLayout(header);
    layout->addSpacing(4);

    _sheet_canvas = new PictureCanvas(SHEET_VIEW, SHEET_VIEW);
    _sheet_canvas->setAccessibleDescription(QStringLiteral("Character sheet"));
    // One scroll bar is permanently there and the other never, so a sheet that grows does not
    // change the space left for the canvas, as a bar appearing on demand would.
    _sheet_view = new CanvasView(_sheet_canvas, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAlwaysOn);
    layout->addWidget(display_frame(_sheet_view), 1);

    layout->addSpacing(8);
    layout->addWidget(
        _save_buttons({{SaveTarget::SheetPng, QStringLiteral("Save Sheet PNG…")},
                       {SaveTarget::CharsetAsm, QStringLiteral("Save Charset .asm…")},
                       {SaveTarget::CharsetBin, QStringLiteral("Save Charset .bin…")}}));
    return page;
}

// The tiles side by side with a gap, in the order of the tile set.
QWidget* PreviewNotebook::_build_tiles_tab() {
    auto* page = new QWidget;
    QVBoxLayout* layout = tab_layout(page);
    layout->addWidget(
        caption(QStringLiteral("The tile set, in order (2× preview; Tiles in the "
                               "settings)")));
    layout->addSpacing(4);
    _tile_canvas = new PictureCanvas(SHEET_VIEW, SHEET_VIEW);
    _tile_canvas->setAccessibleDescription(QStringLiteral("Tile set"));
    layout->addWidget(
        display_frame(new CanvasView(_tile_canvas, Qt::ScrollBarAsNeeded, Qt::ScrollBarAsNeeded)),
        1);
    layout->addSpacing(8);
    _tile_saves = _save_buttons({{SaveTarget::TilesAsm, QStringLiteral("Save tiles .asm…")},
                                 {SaveTarget::TilesBin, QStringLiteral("Save tiles .bin…")}});
    // Disabling the row widget disables both of its buttons; they wait for
    // set_tiles_available(true).
    _tile_saves->setEnabled(false);
    layout->addWidget(_tile_saves);
    return page;
}

void PreviewNotebook::set_tiles_available(bool available) {
    _tile_saves->setEnabled(available);
}

QWidget* PreviewNotebook::_build_text_tab(const QString& caption_text, QPlainTextEdit*& text,
                                          const QString& description, SaveTarget asm_target,
                                          const QString& asm_text, SaveTarget bin_target,
                                          const QString& bin_text) {
    auto* page = new QWidget;
    QVBoxLayout* layout = tab_layout(page);
    layout->addWidget(caption(caption_text));
    layout->addSpacing(4);
    // text is a reference to the caller's member, so this fills _char_map_text or _d800_text,
    // depending on the tab being built.
    text = new MapText(description);
    layout->addWidget(display_frame(text), 1);
    layout->addWidget(_save_buttons({{asm_target, asm_text}, {bin_target, bin_text}}));
    return page;
}

// One of the two "Show grid" check boxes; ticking either ticks both.
QCheckBox* PreviewNotebook::_show_grid_box() {
    // The first call fills slot 0, the next slot 1. There is no third slot: a further call would
    // replace the pointer in slot 1, and that box would no longer be kept in step.
    const int index = _show_grid[0] == nullptr ? 0 : 1;
    auto* box = new QCheckBox(QStringLiteral("Show grid"));
    _show_grid[index] = box;
    // Both boxes are brought in step before the signal goes out, because show_grid reads only the
    // first: after a click on the sheet tab's box a receiver would otherwise see the old value.
    // set_show_grid blocks the boxes' signals, so one click gives one show_grid_toggled and no
    // recursion.
    connect(box, &QCheckBox::toggled, this, [this](bool on) {
        set_show_grid(on);
        emit show_grid_toggled();
    });
    return box;
}

// A centred row of save buttons, 4 pixels of space on each side of each.
QWidget* PreviewNotebook::_save_buttons(
    std::initializer_list<std::pair<SaveTarget, QString>> buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    const QIcon save_icon = _icon("save");
    for (const auto& [target, text] : buttons) {
        QPushButton* button = icon_button(text, save_icon);
        connect(button, &QPushButton::clicked, this,
                [this, target = target] { emit save_requested(target); });
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

bool PreviewNotebook::show_grid() const {
    // Either box would do, as the two are kept equal.
    return _show_grid[0]->isChecked();
}

void PreviewNotebook::set_show_grid(bool on) {
    for (QCheckBox* box : _show_grid) {
        // Blocks one box for one pass of the loop and restores its earlier state at the end of it.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

HiddenLayers PreviewNotebook::hidden_layers() const {
    // Reads the toggles of all modes, visible or not: an unticked MC0 is still reported as hidden
    // while a HI result is shown.
    HiddenLayers hidden{};
    for (int i = 0; i < LAYER_COUNT; ++i)
        hidden[i] = !_layers[i]->isChecked();
    return hidden;
}

void PreviewNotebook::show_all_layers(ScreenMode mode) {
    for (const LayerToggle& toggle : LAYER_TOGGLES) {
        if (toggle.mode != mode) continue;
        QCheckBox* box = layer_toggle(toggle.layer);
        // Without the blocker each box that was off would emit layer_toggled, and the receiver
        // would redraw with only some of the layers back on.
        const QSignalBlocker quiet(box);
        box->setChecked(true);
    }
}

void PreviewNotebook::show_result_toggles(ScreenMode mode) {
    _border->show();
    // Sets each toggle both ways, so no reset is needed between results: going from MC to ECM
    // hides MC0, MC1 and D800 and shows FG, BG1, BG2 and BG3. The ticks are left alone.
    for (const LayerToggle& toggle : LAYER_TOGGLES)
        layer_toggle(toggle.layer)->setVisible(mode == toggle.mode);
}

}  // namespace tessel::gui
