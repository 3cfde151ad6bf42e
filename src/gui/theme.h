// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// The window's dark theme: the named colours and one style sheet built from them. The Fusion
// style underneath, and the installing of both, are in theme_style.h.

namespace tessel::gui::theme {

inline constexpr const char* BG_COLOUR = "#1a1a2e";            // window, frames, labels
inline constexpr const char* FG_COLOUR = "#e0e0f0";            // normal text
inline constexpr const char* ACCENT_COLOUR = "#7b5ea7";        // hover, Convert, selected tab
inline constexpr const char* BUTTON_COLOUR = "#2d2b55";        // button and tab faces
inline constexpr const char* BUTTON_FOCUS_COLOUR = "#9b7ec8";  // frame titles, arrows
inline constexpr const char* SELECTED_COLOUR = "#3d3b6e";      // pressed, hovered radios
inline constexpr const char* ENTRY_COLOUR = "#0f0f23";         // entry fields, troughs

inline constexpr const char* ACTIVE_TEXT = "#ffffff";     // text on hovered and selected faces
inline constexpr const char* DISABLED_FACE = "#2a2a3a";   // a disabled C64 export button
inline constexpr const char* DISABLED_TEXT = "#555577";   // text of disabled controls
inline constexpr const char* CAPTION_COLOUR = "#666688";  // captions, "(no file selected)"
inline constexpr const char* LIGHT_TEXT = "#c0c0e0";      // the loaded file's name
inline constexpr const char* STATUS_COLOUR = "#9b7ec8";   // the status line
inline constexpr const char* CANVAS_COLOUR = "#0f0f23";   // canvases and text areas
inline constexpr const char* OUTLINE_COLOUR = "#3d3b6e";  // 1-pixel frames of displays
inline constexpr const char* MAP_TEXT_COLOUR = "#b0b0d0";

// Object names and roles that the style sheet styles; widgets take them from here.
inline constexpr const char* CONVERT_BUTTON = "convert";
inline constexpr const char* PRG_BUTTON = "prg";
inline constexpr const char* ROLE = "role";  // dynamic property
inline constexpr const char* ROLE_CAPTION = "caption";
inline constexpr const char* ROLE_DISPLAY = "display";
inline constexpr const char* ROLE_MAP_TEXT = "map";
inline constexpr const char* ROLE_SMALL = "small";  // labels in the small font
inline constexpr const char* ROLE_TIP_ROW = "tip_row";
inline constexpr const char* BLOCK_TIP = "block_tip";
inline constexpr const char* BLOCK_TIP_TITLE = "block_tip_title";
inline constexpr const char* FILE_LABEL = "file_label";
inline constexpr const char* FILE_LOADED = "loaded";  // dynamic property of the file label
inline constexpr const char* STATUS_LINE = "status_line";
// Roles of the Preferences and About dialogs.
inline constexpr const char* ROLE_OUTLINE = "outline";  // frames and rules in OUTLINE_COLOUR
inline constexpr const char* ROLE_HEADING = "heading";
inline constexpr const char* ROLE_TITLE = "title";
inline constexpr const char* ROLE_DIALOG_TEXT = "dialog_text";
inline constexpr const char* ROLE_VERSION = "version";
inline constexpr const char* ROLE_RIGHTS = "rights";
inline constexpr const char* ROLE_LINK = "link";

// The one style sheet of the application.
QString style_sheet();

}  // namespace tessel::gui::theme
