// SPDX-License-Identifier: MIT

#include "preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "choice_row.h"
#include "palette_box.h"
#include "qt_bridge.h"
#include "scaling_choices.h"
#include "swatch.h"
#include "tessel/palette.h"
#include "tessel/palette_file.h"
#include "theme.h"

namespace tessel::gui {

namespace {

// Builds the Preferences dialog as one grid from top to bottom: the row helpers take the next free
// row, fill it and return the row after, so the constructor threads a single counter through them.
// Each control gets its current value before its change signal is connected, so building the
// dialog reports nothing. Later changes go straight out as signals. Only the border colour and the
// palette are also kept here, because the swatch is painted from both and either can change first.
const QMargins CONTENT_MARGINS(20, 16, 20, 16);
constexpr int COMBO_CHARS = 20;
// Columns of the grid: label, space, combo box (takes the spare width), space, swatch.
constexpr int LABEL_COLUMN = 0;
constexpr int COMBO_COLUMN = 2;
constexpr int SWATCH_COLUMN = 4;
// One more than SWATCH_COLUMN, the last column. full_row spans this many from column 0, so a
// smaller number would end the rules and hints short of the swatch.
constexpr int COLUMNS = 5;
constexpr int SPACE_BEFORE_COMBO = 8;
constexpr int SPACE_AFTER_COMBO = 4;

const QString SAME_AS_BACKGROUND_ENTRY = QStringLiteral("Same as background");

// An empty row of the given height; returns the next row.
int gap(QGridLayout* grid, int row, int height) {
    // A row without a widget has no height of its own, so the minimum height is the whole gap.
    grid->setRowMinimumHeight(row, height);
    return row + 1;
}

// A widget across every column; returns the next row.
int full_row(QGridLayout* grid, int row, QWidget* widget, Qt::Alignment alignment = {}) {
    grid->addWidget(widget, row, 0, 1, COLUMNS, alignment);
    return row + 1;
}

// combo, or a new plain one, sized as every combo box of the dialog and described.
QComboBox* combo_box(const QString& description, QComboBox* combo = new QComboBox) {
    // The default argument is evaluated at each call, so every call without a combo gets a new
    // one.
    combo->setMinimumContentsLength(COMBO_CHARS);
    // The width follows COMBO_CHARS and not the longest entry, so a long name in the list cannot
    // widen the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setAccessibleDescription(description);
    return combo;
}

// A row label, named after its combo box for assistive technology.
QLabel* row_label(const QString& text, QComboBox* combo) {
    QLabel* label = FramedDialog::text(text, theme::ROLE_DIALOG_TEXT);
    label->setBuddy(combo);
    return label;
}

}  // namespace

// The members are set before the first row is built: _add_border_row already paints the swatch
// from _palette and _background, long before the palette row exists.
PreferencesDialog::PreferencesDialog(const Preferences& current, int background, Dialogs& dialogs,
                                     QWidget* parent)
    : FramedDialog(QStringLiteral("Preferences"), CONTENT_MARGINS, parent),
      _background(background),
      _border_colour(current.border_colour),
      _palette(current.palette) {
    auto* grid = new QGridLayout;
    // With no spacing of its own the grid shows exactly the gap rows and the two empty columns
    // below, 1 and 3.
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(COMBO_COLUMN - 1, SPACE_BEFORE_COMBO);
    grid->setColumnMinimumWidth(SWATCH_COLUMN - 1, SPACE_AFTER_COMBO);
    grid->setColumnStretch(COMBO_COLUMN, 1);

    // The heading takes row 0 and returns 1, the gap takes 1 and returns 2, the rule takes 2 and
    // returns 3, and so on. Dropping a returned value would put two items into the same cell.
    int row =
        full_row(grid, 0, text(QStringLiteral("Preferences"), theme::ROLE_HEADING), Qt::AlignLeft);
    row = gap(grid, row, 14);
    row = full_row(grid, row, rule());
    row = gap(grid, row, 12 + 4);
    row = _add_check_box(grid, row, QStringLiteral("Compress D800 map"),
                         QStringLiteral("  Packs two nibbles per byte → half the export size"),
                         current.compress_d800, &PreferencesDialog::compress_d800_changed);
    row = _add_check_box(grid, row, QStringLiteral("Inline char map export"),
                         QStringLiteral("  All chars in a single horizontal row (1 row × N cols)"),
                         current.inline_sheet, &PreferencesDialog::inline_sheet_changed);
    row = _add_check_box(grid, row, QStringLiteral("Reload when the file changes"),
                         QStringLiteral("  Reloads the picture when another program saves it"),
                         current.reload_on_change, &PreferencesDialog::reload_on_change_changed);
    // No gap is added before this rule because _add_check_box already ends with one of 8 pixels.
    row = full_row(grid, row, rule());
    row = gap(grid, row, 12);
    row = _add_border_row(grid, row, current.border_colour);
    row = gap(grid, row, 8);
    row = _add_syntax_row(grid, row, current.source_syntax);
    row = gap(grid, row, 12);
    row = full_row(grid, row, rule());
    row = gap(grid, row, 12);
    row = _add_scaling_rows(grid, row, current);
    row = gap(grid, row, 12);
    row = full_row(grid, row, rule());
    row = gap(grid, row, 12);
    row = _add_palette_row(grid, row, current, dialogs);
    row = gap(grid, row, 12);
    row = full_row(grid, row, rule());
    row = gap(grid, row, 14);
    full_row(grid, row, close_button(), Qt::AlignHCenter);
    set_content_layout(grid);
}

// The check box, and below it its hint, which also describes it to assistive technology.
int PreferencesDialog::_add_check_box(QGridLayout* grid, int row, const QString& text,
                                      const QString& hint, bool checked,
                                      void (PreferencesDialog::*changed)(bool)) {
    auto* box = new QCheckBox(text);
    box->setChecked(checked);
    // The hint's leading spaces only indent it on screen, so they are trimmed from the spoken
    // description.
    box->setAccessibleDescription(hint.trimmed());
    // Connects signal to signal: the box's state is passed on directly through the member pointer
    // the caller chose.
    connect(box, &QCheckBox::toggled, this, changed);
    row = full_row(grid, row, box, Qt::AlignLeft);
    row = gap(grid, row, 4);
    // Qualified because the parameter text hides the inherited function of the same name.
    row = full_row(grid, row, FramedDialog::text(hint, theme::ROLE_CAPTION), Qt::AlignLeft);
    return gap(grid, row, 8);
}

int PreferencesDialog::_add_border_row(QGridLayout* grid, int row, int border_colour) {
    QComboBox* combo = combo_box(QStringLiteral("Border colour"));
    combo->addItem(SAME_AS_BACKGROUND_ENTRY);
    for (const std::string& entry : Palette::COMBO)
        combo->addItem(QString::fromStdString(entry));
    // Entry 0 stands for the background, entry i + 1 for palette index i.
    const int colour =
        Palette::is_index(border_colour) ? border_colour : Preferences::SAME_AS_BACKGROUND;
    // SAME_AS_BACKGROUND is -1 and selects entry 0; palette index 6 selects entry 7. A value that
    // is no palette index was turned into -1 above, so it selects entry 0 too.
    combo->setCurrentIndex(colour + 1);
    _swatch = new Swatch;
    _swatch->setAccessibleName(QStringLiteral("Border colour swatch"));
    // Needs _swatch, so it comes after its creation.
    _show_border_colour(colour);
    connect(combo, &QComboBox::currentIndexChanged, this, [this](int entry) {
        // The reverse of the shift above: entry 0 gives -1, entry 7 gives 6. It is stored as well
        // as reported, so that a palette chosen later repaints the right colour.
        _border_colour = entry - 1;
        _show_border_colour(_border_colour);
        emit border_colour_changed(_border_colour);
    });
    grid->addWidget(row_label(QStringLiteral("Border colour (C64 export):"), combo), row,
                    LABEL_COLUMN, Qt::AlignLeft);
    grid->addWidget(combo, row, COMBO_COLUMN);
    grid->addWidget(_swatch, row, SWATCH_COLUMN, Qt::AlignLeft | Qt::AlignVCenter);
    return row + 1;
}

int PreferencesDialog::_add_syntax_row(QGridLayout* grid, int row, SourceSyntax syntax) {
    QComboBox* combo = combo_box(QStringLiteral("Source syntax"));
    for (const SourceSyntaxInfo& info : SOURCE_SYNTAXES) {
        // The length is passed along, so the name needs no terminating zero.
        combo->addItem(QString::fromUtf8(info.name.data(), static_cast<int>(info.name.size())));
        // count() - 1 is the entry just added. If no entry matches, the combo box stays on its
        // first one, which Qt selects when it is added.
        if (info.syntax == syntax) combo->setCurrentIndex(combo->count() - 1);
    }
    // The entry number is used directly as an index into SOURCE_SYNTAXES, so the entries must stay
    // in the table's order, with nothing inserted or sorted.
    connect(combo, &QComboBox::currentIndexChanged, this,
            [this](int entry) { emit source_syntax_changed(SOURCE_SYNTAXES[entry].syntax); });
    grid->addWidget(row_label(QStringLiteral("Source syntax:"), combo), row, LABEL_COLUMN,
                    Qt::AlignLeft);
    grid->addWidget(combo, row, COMBO_COLUMN);
    row = gap(grid, row + 1, 4);
    return full_row(
        grid, row,
        text(QStringLiteral("  The assembler (or C) of the source exports and the map tabs"),
             theme::ROLE_CAPTION),
        Qt::AlignLeft);
}

// "Pixel shape:" and "Scaling:", each a row of radio buttons, and a line on what they serve.
int PreferencesDialog::_add_scaling_rows(QGridLayout* grid, int row, const Preferences& current) {
    // Captures row by reference, so each call moves the outer counter on by two rows: the choices
    // and the gap below them.
    const auto add = [&](const QString& name, const QStringList& texts, int checked) {
        const ChoiceRow choices =
            choice_row(name, texts, checked, static_cast<int>(texts.size()), 10);
        QLabel* label = text(name + QLatin1Char(':'), theme::ROLE_DIALOG_TEXT);
        label->setBuddy(choices.group->button(0));
        grid->addWidget(label, row, LABEL_COLUMN, Qt::AlignLeft);
        // Spans columns 2 to 4 (5 - 2 = 3 columns), as these rows have no swatch and the buttons
        // can use its space.
        grid->addWidget(choices.widget, row, COMBO_COLUMN, 1, COLUMNS - COMBO_COLUMN);
        row = gap(grid, row + 1, 8);
        return choices.group;
    };
    // Toggled, not clicked, as the settings panel's radio rows.
    connect(add(QStringLiteral("Pixel shape"), pixel_shape_texts(),
                static_cast<int>(current.pixel_shape)),
            &QButtonGroup::idToggled, this, [this](int id, bool checked) {
                // One change toggles two buttons, the old one off and the new one on; only the
                // second is reported. The id indexes PIXEL_SHAPES while the initial button comes
                // from the enum's value, so table and enum must keep the same order. The same
                // holds for SCALE_FILTERS below.
                if (checked) emit pixel_shape_changed(PIXEL_SHAPES[id].shape);
            });
    connect(add(QStringLiteral("Scaling"), scale_filter_texts(),
                static_cast<int>(current.scale_filter)),
            &QButtonGroup::idToggled, this, [this](int id, bool checked) {
                if (checked) emit scale_filter_changed(SCALE_FILTERS[id].filter);
            });
    return full_row(
        grid, row,
        text(QStringLiteral("  How \"Size\" scales: the C64 screen a picture keeps its "
                            "proportions on,\n  and Smooth for photos or Nearest for pixel art"),
             theme::ROLE_CAPTION),
        Qt::AlignLeft);
}

// "Palette:" and a line on what it changes. The border swatch shows a new palette at once.
int PreferencesDialog::_add_palette_row(QGridLayout* grid, int row, const Preferences& current,
                                        Dialogs& dialogs) {
    auto* combo = new PaletteBox(current.palette, dialogs);
    // Called for its effect on the box passed in; the returned pointer is the same one.
    combo_box(QStringLiteral("Palette"), combo);
    connect(combo, &PaletteBox::palette_chosen, this, [this](const Palette& palette) {
        // Stored before the repaint, which reads _palette. The border choice itself stays as it
        // is, only its colour is looked up anew.
        _palette = palette;
        _show_border_colour(_border_colour);
        emit palette_changed(palette);
    });
    grid->addWidget(row_label(QStringLiteral("Palette:"), combo), row, LABEL_COLUMN, Qt::AlignLeft);
    grid->addWidget(combo, row, COMBO_COLUMN);
    row = gap(grid, row + 1, 4);
    return full_row(grid, row,
                    text(QStringLiteral("  The C64 colours as your screen shows them: a known "
                                        "palette or a file\n  (%1, %2 or a list of #RRGGBB)")
                             .arg(QString::fromUtf8(VICE_PALETTE_EXTENSION),
                                  QString::fromUtf8(GIMP_PALETTE_EXTENSION)),
                         theme::ROLE_CAPTION),
                    Qt::AlignLeft);
}

void PreferencesDialog::_show_border_colour(int colour) {
    // Anything that is no palette index, SAME_AS_BACKGROUND included, shows the background: with
    // _background 6, a colour of -1 paints entry 6 and a colour of 2 paints entry 2.
    _swatch->set_colour(palette_colour(_palette, Palette::is_index(colour) ? colour : _background));
}

}  // namespace tessel::gui
