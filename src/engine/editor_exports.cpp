// SPDX-License-Identifier: MIT
// A conversion's result as the editors' projects: the exact colouring of CharPad's cells,
// ECM's screen bytes as CharPad images, and Petmate's screens.

#include "tessel/editor_exports.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// The colour of most cells, the lowest of equals; 0 for no cells.
int most_common_colour(std::span<const int> colours) {
    std::array<int, c64::COLOURS> counts{};
    for (int colour : colours)
        if (colour >= 0 && colour < c64::COLOURS) ++counts[colour];
    // max_element returns the first of equal counts, and its distance from the start is the colour
    // itself.
    return static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// Per image, the colour RAM value of the block that created its character (with one colour
// per character, the character's): how the sheet shows the characters no cell of the map
// shows.
std::vector<int> creation_colours(const ConversionResult& r, std::size_t images) {
    // Images that get no colour below keep 0.
    std::vector<int> colours(images, 0);
    if (r.char_colour) {  // every character has its colour already
        const std::vector<int> own = r.exported_char_colours();
        // Copies no more than both lists hold, so a difference in length cannot overrun either.
        std::copy_n(own.begin(), std::min(own.size(), images), colours.begin());
        return colours;
    }
    // In ECM the images repeat the character set, so the remainder finds the character behind an
    // image: with 64 characters, image 70 shows character 6.
    const int set = r.mode == ScreenMode::ECM ? c64::ECM_MAX_CHARS : c64::MAX_CHARS;
    for (std::size_t image = 0; image < images; ++image) {
        const int character = static_cast<int>(image) % set;
        const int block = r.first_block_of(character);
        // Images past the last character, and characters whose first block lies outside the colour
        // map, stay at 0.
        if (character < r.n_chars && block < static_cast<int>(r.d800_map.size()))
            colours[image] = colour_ram_value(r.mode, r.d800_map[block]);
    }
    return colours;
}

}  // namespace

// ---- CharPad ----

ExactColouring exact_colouring(std::span<const int> codes, std::span<const int> colours,
                               std::vector<int> image_colours) {
    constexpr int UNSEEN = -1;
    // First tries to manage with one colour per image. Each image remembers the colour of its
    // cells, and the loop stops at the first cell that disagrees.
    std::vector<int> seen(image_colours.size(), UNSEEN);
    bool one_each = true;
    for (std::size_t cell = 0; cell < codes.size() && one_each; ++cell) {
        // The checked access throws if a code has no image.
        int& colour = seen.at(codes[cell]);
        one_each = colour == UNSEEN || colour == colours[cell];
        colour = colours[cell];
    }
    ExactColouring exact;
    if (one_each) {
        // Colours seen in the map replace the ones passed in; images that no cell shows keep
        // theirs.
        for (std::size_t image = 0; image < seen.size(); ++image)
            if (seen[image] != UNSEEN) image_colours[image] = seen[image];
        exact.character_colours = std::move(image_colours);
        exact.map.assign(codes.begin(), codes.end());
        return exact;
    }
    CharPadTileSet tiles;  // 1x1
    tiles.colours.emplace();
    // Some image needs two colours, so each distinct pair of code and colour becomes a tile,
    // numbered by first appearance. Codes 5, 5, 7, 5 with colours 1, 2, 1, 1 make the tiles (5,1),
    // (5,2), (7,1) and the map 0, 1, 2, 0.
    std::map<std::pair<int, int>, int> tile_of;
    exact.map.reserve(codes.size());
    for (std::size_t cell = 0; cell < codes.size(); ++cell) {
        // The size before the push is the next free tile number. For a known pair try_emplace
        // keeps the old number, and nothing is pushed.
        const auto [found, added] =
            tile_of.try_emplace({codes[cell], colours[cell]}, static_cast<int>(tiles.codes.size()));
        if (added) {
            tiles.codes.push_back(codes[cell]);
            tiles.colours->push_back(colours[cell]);
        }
        exact.map.push_back(found->second);
    }
    exact.tiles = std::move(tiles);
    return exact;
}

// An ECM screen byte holds the character in its low six bits and the background selector in the
// top two. Repeating the characters across all 256 images lets a whole byte serve as an image
// number. Places beyond a short charset stay blank.
std::vector<Pattern> ecm_screen_images(std::span<const Pattern> charset) {
    std::vector<Pattern> images(c64::CHARS_PER_SET, Pattern{});
    for (int image = 0; image < c64::CHARS_PER_SET; ++image) {
        const std::size_t character = image % c64::ECM_MAX_CHARS;
        if (character < charset.size()) images[image] = charset[character];
    }
    return images;
}

namespace {

// A result with tiles: its tile set and whole tile map, every character in its own colour
// (which only one colour per character gives, CharPad having no colour per cell).
void put_tiles(CharPadProject& project, const ConversionResult& r) {
    if (!r.char_colour)
        throw ConversionError(
            "A CharPad project with tiles needs one colour per character (CharPad colours per "
            "character or per tile, not per cell).");
    CharPadTileSet tiles;
    tiles.width = r.tiles.size.width;
    tiles.height = r.tiles.size.height;
    tiles.codes = r.tiles.codes;
    project.tiles = std::move(tiles);
    // Sized by the project's images, so those must be set before this function is called.
    project.character_colours = creation_colours(r, project.images.size());
    project.character_colour = most_common_colour(r.exported_d800_map());
    project.map_width = r.tile_map.columns;
    project.map_height = r.tile_map.rows;
    project.map = r.tile_map.tiles;
}

}  // namespace

// Images come first, because the colour lists on both paths take their length from them. Without
// tiles, exact_colouring() then decides between one colour per character and 1x1 tiles.
CharPadProject charpad_project_of(const ConversionResult& result,
                                  const std::optional<CropRect>& crop) {
    const ConversionResult& r = result;
    CharPadProject project;
    project.mode = r.mode;
    project.backgrounds = r.vic_backgrounds();
    // In ECM the map holds whole screen bytes, selector and all.
    project.images = r.mode == ScreenMode::ECM ? ecm_screen_images(r.charset) : r.charset;
    // Tiled results are exported whole; the crop is not applied to them.
    if (r.tiles.size.on()) {
        put_tiles(project, r);
        return project;
    }
    const CropRect kept = kept_blocks(crop, r.chars_x, r.chars_y);
    project.map_width = kept.width();
    project.map_height = kept.height();
    // Codes and colours are cut with the same crop, so equal positions in the two lists describe
    // the same cell.
    const std::vector<int> codes =
        crop_block_values(r.encoded_char_map(), crop, r.chars_x, r.chars_y);
    const std::vector<int> colours =
        crop_block_values(r.exported_d800_map(), crop, r.chars_x, r.chars_y);
    project.character_colour = most_common_colour(colours);
    ExactColouring exact =
        exact_colouring(codes, colours, creation_colours(r, project.images.size()));
    // exact_colouring() fills either the character colours or the tiles, and the map holds
    // character or tile numbers accordingly.
    project.character_colours = std::move(exact.character_colours);
    project.tiles = std::move(exact.tiles);
    project.map = std::move(exact.map);
    return project;
}

void save_charpad_project(const fs::path& path, const CharPadProject& project, CtmVersion version) {
    write_file_atomic(path, ctm_bytes(project, version));
}

// ---- Petmate ----

std::optional<PetmateRefusal> petmate_refusal(ScreenMode mode, int n_chars) {
    // The mode is tested first, so a result that fails on both counts is reported as NotHires.
    if (mode != ScreenMode::HI) return PetmateRefusal::NotHires;
    if (n_chars > c64::CHARS_PER_SET) return PetmateRefusal::TooManyCharacters;
    return std::nullopt;
}

// The font and the refusal check come from the first result alone, so all results must share its
// mode and character set. Each result becomes one screen, cut with the same crop.
PetmateWorkspace petmate_workspace_of(std::span<const ConversionResult> results,
                                      const std::optional<CropRect>& crop,
                                      std::span<const std::string> names, int border,
                                      std::string font_name) {
    if (results.empty()) throw ConversionError("Petmate workspace: no pictures");
    const ConversionResult& first = results.front();
    if (const auto refusal = petmate_refusal(first.mode, first.n_chars))
        throw ConversionError(*refusal == PetmateRefusal::NotHires
                                  ? "Petmate shows hires screens only."
                                  : "Petmate takes at most 256 characters.");
    PetmateWorkspace workspace;
    workspace.font_name = std::move(font_name);
    workspace.font = first.charset;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const ConversionResult& r = results[k];
        const CropRect kept = kept_blocks(crop, r.chars_x, r.chars_y);
        PetmateScreen screen;
        // Screens beyond the end of the names list get an empty name.
        screen.name = k < names.size() ? names[k] : std::string();
        screen.width = kept.width();
        screen.height = kept.height();
        screen.background = r.background();
        // Keeps the border a valid colour number: -1 becomes 0.
        screen.border = std::clamp(border, 0, c64::LAST_COLOUR);
        screen.codes = crop_block_values(r.encoded_char_map(), crop, r.chars_x, r.chars_y);
        screen.colours = crop_block_values(r.exported_d800_map(), crop, r.chars_x, r.chars_y);
        workspace.screens.push_back(std::move(screen));
    }
    return workspace;
}

// Puts the font beside the workspace, named after it: out/pic.petmate gives out/pic_charset.64c.
fs::path c64_font_path(const fs::path& workspace_path) {
    return workspace_path.parent_path() / (workspace_path.stem().string() + "_charset.64c");
}

void save_petmate_workspace(const fs::path& path, std::span<const ConversionResult> results,
                            const std::optional<CropRect>& crop, std::span<const std::string> names,
                            int border) {
    const PetmateWorkspace workspace =
        petmate_workspace_of(results, crop, names, border, path.stem().string());
    // Both files made before either is written.
    const std::string json = petmate_json(workspace);
    const std::vector<std::uint8_t> font = c64_font_bytes(workspace.font);
    write_file_atomic(path, json);
    write_file_atomic(c64_font_path(path), font);
}

}  // namespace tessel
