// SPDX-License-Identifier: MIT
#pragma once

// A Petmate workspace (.petmate), the PETSCII editor's file, as a value and its text (JSON,
// version 2, read by Petmate and its maintained fork): hires screens that share one custom
// font of 256 characters. And the font alone as a .64c file, which PETSCII tools load.

#include <cstdint>
#include <string>
#include <vector>

#include "tessel/blocks.h"

namespace tessel {

// One screen: a screen code and a colour RAM value (0-15) per cell, row by row.
struct PetmateScreen {
    std::string name;  // UTF-8; what Petmate lists the screen as
    int width = 0;     // in characters
    int height = 0;
    int background = 0;
    int border = 0;
    std::vector<int> codes;  // 0-255
    std::vector<int> colours;
};

struct PetmateWorkspace {
    std::string font_name;  // UTF-8
    // At most 256 characters; the font's others are blank.
    std::vector<Pattern> font;
    std::vector<PetmateScreen> screens;
};

// Where a .64c file asks to be loaded.
inline constexpr int C64_FONT_LOAD_ADDRESS = 0x3000;

// The workspace as Petmate's JSON, in UTF-8 (a name's bytes that are no UTF-8 become U+FFFD).
// Throws ConversionError for more than 256 characters, no screens, or a screen whose size,
// codes or colours are out of range or whose lists disagree with its size.
std::string petmate_json(const PetmateWorkspace& workspace);

// The .64c file of a font of at most 256 characters: the load address, then all 256
// characters (2048 bytes), those missing blank. Throws ConversionError for more.
std::vector<std::uint8_t> c64_font_bytes(const std::vector<Pattern>& font);

}  // namespace tessel
