// SPDX-License-Identifier: MIT
#pragma once

// What a conversion hands to the editors artists finish their screens in: a CharPad project
// of one result, a Petmate workspace of one or several. The projects hold exactly the
// picture the conversion shows; charpad_project.h and petmate_workspace.h lay them out.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessel/charpad_project.h"
#include "tessel/conversion_result.h"
#include "tessel/crop.h"
#include "tessel/petmate_workspace.h"

namespace tessel {

// ---- CharPad ----

// How the cells of a map get their colours exactly, CharPad having no colour per cell:
// each character in the one colour all its cells have (no tiles, the map of character
// codes), or else one 1x1 tile per distinct (character, colour) pair, coloured per tile, the
// map of tile codes.
struct ExactColouring {
    std::optional<std::vector<int>> character_colours;  // per image
    std::optional<CharPadTileSet> tiles;                // 1x1, with per-tile colours
    std::vector<int> map;
};

// codes and colours: per cell of the map; image_colours: per image, the colour of an image
// no cell shows. The tiles are numbered in the order the map first shows their pairs.
ExactColouring exact_colouring(std::span<const int> codes, std::span<const int> colours,
                               std::vector<int> image_colours);

// ECM's images for CharPad: 256, image n a copy of character n mod 64 (blank past the set),
// so that a map holding whole screen bytes shows the same picture whether CharPad takes the
// background from the code's top bits or not.
std::vector<Pattern> ecm_screen_images(std::span<const Pattern> charset);

// The project of a result: its mode and colours, the whole character set (ECM's as
// ecm_screen_images), the map of the blocks the crop keeps (the whole grid without one) in
// the exact colouring; the header's character colour is the colour of most cells. A result
// with tiles gives its tile set and whole tile map, coloured per character; without one
// colour per character it throws ConversionError.
CharPadProject charpad_project_of(const ConversionResult& result,
                                  const std::optional<CropRect>& crop);

// The project in that version's layout, written whole or not at all.
void save_charpad_project(const std::filesystem::path& path, const CharPadProject& project,
                          CtmVersion version);

// ---- Petmate ----

// Why Petmate cannot take a result: it shows hires screens only, with one font of 256.
enum class PetmateRefusal { NotHires, TooManyCharacters };
std::optional<PetmateRefusal> petmate_refusal(ScreenMode mode, int n_chars);

// The workspace of results that share their character set (the pictures of one conversion):
// one screen each, the blocks the crop keeps, named as names says (the file names of the
// pictures, say), on a border of the colour given (clamped). Throws ConversionError when
// Petmate cannot take them.
PetmateWorkspace petmate_workspace_of(std::span<const ConversionResult> results,
                                      const std::optional<CropRect>& crop,
                                      std::span<const std::string> names, int border,
                                      std::string font_name);

// The .64c font file written beside a workspace: "{name}_charset.64c" for "{name}.petmate".
std::filesystem::path c64_font_path(const std::filesystem::path& workspace_path);

// The workspace, its font named after the file, and the font file beside it, each written
// whole or not at all; nothing is written when Petmate cannot take the results.
void save_petmate_workspace(const std::filesystem::path& path,
                            std::span<const ConversionResult> results,
                            const std::optional<CropRect>& crop, std::span<const std::string> names,
                            int border);

}  // namespace tessel
