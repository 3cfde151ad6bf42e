// SPDX-License-Identifier: MIT

#include "theme.h"

#include <utility>

namespace tessel::gui::theme {

namespace {

// Written with {name} placeholders for the colours and names of theme.h. ":hover" is the
// theme's "active" state; of two equally specific rules the later wins, so the disabled looks
// come after hover and pressed. Combo boxes, spin boxes, scroll bars and the check and radio
// indicators get their faces and arrows from ThemeStyle.
constexpr const char* STYLE_SHEET_TEMPLATE = R"(
QWidget {
    background-color: {bg}; color: {fg}; font-family: "Segoe UI"; font-size: 9pt;
}
QGroupBox {
    border: 1px solid {accent}; margin-top: 8px; padding: 8px; padding-top: 10px;
}
QGroupBox::title {
    subcontrol-origin: margin; left: 8px; padding: 0px 2px;
    color: {button_focus}; font-weight: bold;
}
QLabel[{role}="{caption}"] { color: {caption_colour}; font-size: 8pt; }
QLabel#{file_label} { color: {caption_colour}; font-size: 8pt; }
QLabel#{file_label}[{loaded}="true"] { color: {light_text}; }
QLabel#{status_line} { color: {status}; font-size: 8pt; }
QLabel[{role}="{small}"] { font-size: 8pt; }

QFrame#{block_tip} { background-color: {bg}; border: 1px solid {outline}; }
QLabel#{block_tip_title} { color: {button_focus}; font-size: 8pt; font-weight: bold; }
QLabel[{role}="{tip_row}"] { color: {light_text}; font-size: 8pt; }

QPushButton {
    background-color: {button}; color: {fg}; border: 1px solid {selected};
    padding: 3px 8px; outline: none;
}
QPushButton:hover { background-color: {accent}; color: {active_text}; }
QPushButton:pressed { background-color: {selected}; }
QPushButton:disabled { background-color: {button}; color: {disabled_text}; }
QPushButton#{convert} {
    background-color: {accent}; color: {active_text}; font-size: 10pt; font-weight: bold;
    padding: 6px;
}
QPushButton#{convert}:hover { background-color: {button_focus}; }
QPushButton#{convert}:pressed { background-color: {button}; }
QPushButton#{convert}:disabled { background-color: {button}; color: {disabled_text}; }
QPushButton#{prg}:disabled { background-color: {disabled_face}; color: {disabled_text}; }

QComboBox {
    background-color: {entry}; color: {fg}; selection-background-color: {selected};
}
QComboBox QAbstractItemView {
    background-color: {entry}; color: {fg}; border: 1px solid {accent};
    selection-background-color: {selected}; selection-color: {fg}; outline: none;
}
QSpinBox { background-color: {entry}; color: {fg}; selection-background-color: {selected}; }
QSpinBox:disabled { color: {disabled_text}; }

QRadioButton, QCheckBox { background-color: {bg}; color: {fg}; spacing: 5px; padding: 1px 2px; }
QRadioButton:hover, QCheckBox:hover { background-color: {selected}; color: {fg}; }
QCheckBox:disabled { color: {disabled_text}; }

QTabWidget::pane { border: none; }
QTabWidget::tab-bar { left: 2px; }
QTabBar::tab {
    background-color: {button}; color: {fg}; padding: 3px 8px; margin-top: 4px;
    margin-right: 2px;
}
QTabBar::tab:selected { background-color: {accent}; color: {active_text}; }

QScrollBar { background: none; }
QAbstractScrollArea::corner { background-color: {bg}; }

QProgressBar { background-color: {entry}; border: 1px solid {selected}; max-height: 12px; }
QProgressBar::chunk { background-color: {accent}; }

QFrame#separator { background-color: {accent}; }
QFrame[{role}="{display}"] { background-color: {canvas}; border: 1px solid {outline}; }
QWidget#qt_scrollarea_viewport { background-color: {canvas}; }
QPlainTextEdit[{role}="{map}"] {
    background-color: {canvas}; color: {map_text}; border: none;
    font-family: "Courier New"; font-size: 8pt; selection-background-color: {selected};
}

QFrame[{role}="{outline_role}"] { background-color: {outline}; border: none; }
QLabel[{role}="{heading_role}"] { color: {button_focus}; font-size: 11pt; font-weight: bold; }
QLabel[{role}="{title_role}"] { color: {button_focus}; font-size: 13pt; font-weight: bold; }
QLabel[{role}="{dialog_text_role}"] { color: {light_text}; }
QLabel[{role}="{version_role}"] { color: {light_text}; font-weight: bold; }
QLabel[{role}="{rights_role}"] { color: {accent}; font-style: italic; }
QLabel[{role}="{link_role}"] { color: {button_focus}; text-decoration: underline; }
)";

// Pairs each marker of the template with its constant from theme.h. A marker includes both braces,
// so {outline} cannot match inside {outline_role}, nor {block_tip} inside {block_tip_title}, and
// the order of the entries does not matter as long as no value contains a marker itself. A marker
// used in the template but absent here would stay in the sheet as literal text and spoil the rule
// around it, so a new one must be added in both places.
constexpr std::pair<const char*, const char*> PLACEHOLDERS[] = {
    {"{bg}", BG_COLOUR},
    {"{fg}", FG_COLOUR},
    {"{accent}", ACCENT_COLOUR},
    {"{button}", BUTTON_COLOUR},
    {"{button_focus}", BUTTON_FOCUS_COLOUR},
    {"{selected}", SELECTED_COLOUR},
    {"{entry}", ENTRY_COLOUR},
    {"{active_text}", ACTIVE_TEXT},
    {"{disabled_face}", DISABLED_FACE},
    {"{disabled_text}", DISABLED_TEXT},
    {"{caption_colour}", CAPTION_COLOUR},
    {"{light_text}", LIGHT_TEXT},
    {"{status}", STATUS_COLOUR},
    {"{canvas}", CANVAS_COLOUR},
    {"{outline}", OUTLINE_COLOUR},
    {"{map_text}", MAP_TEXT_COLOUR},
    {"{convert}", CONVERT_BUTTON},
    {"{prg}", PRG_BUTTON},
    {"{role}", ROLE},
    {"{caption}", ROLE_CAPTION},
    {"{display}", ROLE_DISPLAY},
    {"{map}", ROLE_MAP_TEXT},
    {"{small}", ROLE_SMALL},
    {"{tip_row}", ROLE_TIP_ROW},
    {"{block_tip}", BLOCK_TIP},
    {"{block_tip_title}", BLOCK_TIP_TITLE},
    {"{file_label}", FILE_LABEL},
    {"{loaded}", FILE_LOADED},
    {"{status_line}", STATUS_LINE},
    {"{outline_role}", ROLE_OUTLINE},
    {"{heading_role}", ROLE_HEADING},
    {"{title_role}", ROLE_TITLE},
    {"{dialog_text_role}", ROLE_DIALOG_TEXT},
    {"{version_role}", ROLE_VERSION},
    {"{rights_role}", ROLE_RIGHTS},
    {"{link_role}", ROLE_LINK},
};

}  // namespace

// Fills the template and returns the finished sheet, building it anew on each call. The selectors
// match widgets by object name, as in QLabel#{status_line}, or by a property, as in
// QLabel[{role}="{caption}"], so a widget gets its look only if it carries the same name or
// property value. Qt evaluates property selectors when it polishes a widget; a property changed
// afterwards, such as the file label's {loaded}, takes effect once the widget is polished again.
QString style_sheet() {
    // A fresh copy is decoded here, so the replacements below leave the constant template
    // untouched.
    QString sheet = QString::fromUtf8(STYLE_SHEET_TEMPLATE);
    // One replace call changes every occurrence of its marker, so {accent} is settled for all
    // rules in one step. The braces that open and close the rules survive because a blank or line
    // break follows each opening one, which no marker has. Markers and values are read as Latin-1,
    // one byte to a character, so the constants should keep to plain ASCII; a UTF-8 sequence in
    // them would come out as several wrong characters.
    for (const auto& [placeholder, value] : PLACEHOLDERS)
        sheet.replace(QLatin1String(placeholder), QLatin1String(value));
    // By now only the rules' own braces are left, which is the form Qt's style sheet parser
    // expects.
    return sheet;
}

}  // namespace tessel::gui::theme
