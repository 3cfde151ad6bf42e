// SPDX-License-Identifier: MIT
// The layouts of CharPad's project files, versions 5, 7 and 8: every number little-endian,
// counts stored less one.

#include "tessel/charpad_project.h"

#include <algorithm>
#include <span>
#include <string>

#include "tessel/errors.h"

namespace tessel {

namespace {

// The colouring byte.
enum class Colouring : std::uint8_t { Global = 0, PerTile = 1, PerCharacter = 2 };

// The flags byte: tiles on; in version 5 also the multicolour mode (its only mode byte).
constexpr std::uint8_t FLAG_TILES = 1;
// Combined with FLAG_TILES in one byte: a multicolour project with tiles writes 1 | 4 = 5.
constexpr std::uint8_t V5_FLAG_MULTICOLOUR = 4;
// Versions 7 and 8 start each block with these two bytes, the second counting from $B0.
constexpr std::uint8_t BLOCK_MARKER = 0xDA;
// CtmWriter::block adds its running count to this, giving $B0, $B1, $B2 and so on.
constexpr std::uint8_t FIRST_BLOCK_NUMBER = 0xB0;
// Version 8 ends its colours with two bitmap colours; CharPad writes these in text projects.
constexpr std::uint8_t V8_BITMAP_COLOURS[] = {8, 7};
// A count is stored less one in 16 bits, a size or a code in 16 bits.
constexpr int MAX_COUNT = 0x10000;
// One below MAX_COUNT because sizes are stored as they are: a count of 0x10000 is written as
// 0xFFFF, but a size of 0x10000 would not fit.
constexpr int MAX_WORD = 0xFFFF;

// Being noreturn, it can end ctm_bytes, which has no value to return after its switch.
[[noreturn]] void refuse(const std::string& what) {
    throw ConversionError("CharPad project: " + what);
}

// The limit is exclusive, so a number of colours, characters or tiles can be passed as it is. The
// message names the first bad value.
void check_values(std::span<const int> values, int limit, const char* what) {
    const auto bad = std::find_if(values.begin(), values.end(),
                                  [limit](int value) { return value < 0 || value >= limit; });
    if (bad != values.end())
        refuse(std::string(what) + " " + std::to_string(*bad) + " is not below " +
               std::to_string(limit));
}

void check_count(std::size_t count, std::size_t expected, const char* what) {
    if (count != expected)
        refuse(std::string(what) + ": " + std::to_string(count) + " where " +
               std::to_string(expected) + " belong");
}

// The order of the tests decides nothing for a checked project, as check refuses one where both
// characters and tiles have colours.
Colouring colouring_of(const CharPadProject& p) {
    if (p.character_colours) return Colouring::PerCharacter;
    if (p.tiles && p.tiles->colours) return Colouring::PerTile;
    return Colouring::Global;
}

// Runs before a byte is written. The writers narrow values to 8 or 16 bits without testing them,
// so each range they depend on has to be enforced here.
void check(const CharPadProject& p, CtmVersion version) {
    if (version == CtmVersion::V5 && p.mode == ScreenMode::ECM)
        refuse("version 5 has no ECM; write version 7 or 8");
    // The colouring byte names a single source of colours, so a file could not express both.
    if (p.character_colours && p.tiles && p.tiles->colours)
        refuse("characters and tiles cannot both carry the colours");
    check_values(p.backgrounds, c64::COLOURS, "colour");
    check_values(std::span(&p.character_colour, 1), c64::COLOURS, "colour");
    const int images = static_cast<int>(p.images.size());
    if (images < 1 || images > MAX_COUNT)
        refuse(std::to_string(images) + " characters, where 1 to " + std::to_string(MAX_COUNT) +
               " fit");
    if (p.character_colours) {
        check_count(p.character_colours->size(), p.images.size(), "character colours");
        check_values(*p.character_colours, c64::COLOURS, "colour");
    }
    // What a map cell refers to: a character when there are no tiles, otherwise a tile. It is
    // replaced below once the tile set has passed its checks.
    int map_codes = images;
    if (p.tiles) {
        const CharPadTileSet& t = *p.tiles;
        // The sides come before the cell count, since the remainder below divides by cells() and
        // needs it to be non-zero.
        if (t.width < 1 || t.width > CharPadTileSet::MAX_SIDE || t.height < 1 ||
            t.height > CharPadTileSet::MAX_SIDE)
            refuse("tiles of " + std::to_string(t.width) + "x" + std::to_string(t.height) +
                   " cells, where 1 to 8 fit each way");
        // The remainder refuses a last tile that is cut short: ten codes for 2x2 tiles would leave
        // two over.
        if (t.count() < 1 || t.count() > MAX_COUNT || t.codes.size() % t.cells() != 0)
            refuse(std::to_string(t.codes.size()) + " tile cells do not make 1 to " +
                   std::to_string(MAX_COUNT) + " tiles");
        check_values(t.codes, images, "character code");
        if (t.colours) {
            check_count(t.colours->size(), static_cast<std::size_t>(t.count()), "tile colours");
            check_values(*t.colours, c64::COLOURS, "colour");
        }
        map_codes = t.count();
    }
    if (p.map_width < 1 || p.map_width > MAX_WORD || p.map_height < 1 || p.map_height > MAX_WORD)
        refuse("a map of " + std::to_string(p.map_width) + "x" + std::to_string(p.map_height) +
               " cells, where 1 to " + std::to_string(MAX_WORD) + " fit each way");
    // The cast makes the product unsigned and wide enough: 65535 x 65535 is 4294836225, which
    // overflows a 32-bit int.
    check_count(p.map.size(), static_cast<std::size_t>(p.map_width) * p.map_height, "map cells");
    check_values(p.map, map_codes, p.tiles ? "tile code" : "character code");
}

// The bytes of a file being written, with the numbered blocks of versions 7 and 8.
class CtmWriter {
  public:
    void byte(int value) { _bytes.push_back(static_cast<std::uint8_t>(value)); }
    // Low byte first: 0x1234 goes out as 34 12.
    void word(int value) {
        byte(value & 0xFF);
        byte(value >> 8 & 0xFF);
    }
    // Needs n of at least 1: 256 is written as FF 00, but 0 would become -1 and come out as FF FF,
    // the same as 65536. check refuses empty character and tile sets.
    void count(std::size_t n) { word(static_cast<int>(n) - 1); }
    void words(std::span<const int> values) {
        for (int value : values)
            word(value);
    }
    void bytes(std::span<const int> values) {
        for (int value : values)
            byte(value);
    }
    void zeros(std::size_t n) { _bytes.insert(_bytes.end(), n, 0); }
    void images(std::span<const Pattern> images) {
        for (const Pattern& image : images)
            _bytes.insert(_bytes.end(), image.begin(), image.end());
    }
    // "CTM" and the version.
    void signature(CtmVersion version) {
        for (char c : {'C', 'T', 'M'})
            byte(c);
        byte(static_cast<int>(version));
    }
    // Numbers follow the order of the calls, so leaving out an optional block moves every later
    // block down by one.
    void block() {
        byte(BLOCK_MARKER);
        byte(FIRST_BLOCK_NUMBER + _blocks++);
    }
    // Moves the bytes out, so it has to be the last call on a writer.
    std::vector<std::uint8_t> take() { return std::move(_bytes); }

  private:
    std::vector<std::uint8_t> _bytes;
    int _blocks = 0;
};

// Versions 5 and 7: material 0 in the high nybble, the colour (with per-character colouring)
// in the low one.
void attributes_with_colours(CtmWriter& out, const CharPadProject& p) {
    if (p.character_colours)
        out.bytes(*p.character_colours);
    else
        out.zeros(p.images.size());
}

// Version 5 has no block markers. All counts and sizes stand in the header, and the data follows
// in a fixed order: characters, attributes, tile codes, tile colours, map.
std::vector<std::uint8_t> version_5(const CharPadProject& p) {
    CtmWriter out;
    out.signature(CtmVersion::V5);
    // Three backgrounds go in here, where versions 7 and 8 write the whole list. ECM, which needs
    // more, has been refused by check.
    out.bytes(std::array{p.backgrounds[0], p.backgrounds[1], p.backgrounds[2], p.character_colour});
    out.byte(static_cast<int>(colouring_of(p)));
    out.byte((p.tiles ? FLAG_TILES : 0) | (p.mode == ScreenMode::MC ? V5_FLAG_MULTICOLOUR : 0));
    out.count(p.images.size());
    // Stored less one, like the counts. Without tiles the header holds 0 and a size of 1x1, which
    // reads as one tile of one cell; the clear tiles flag tells the difference.
    out.word(p.tiles ? p.tiles->count() - 1 : 0);
    out.byte(p.tiles ? p.tiles->width : 1);
    out.byte(p.tiles ? p.tiles->height : 1);
    out.word(p.map_width);
    out.word(p.map_height);
    out.images(p.images);
    attributes_with_colours(out, p);
    if (p.tiles) {
        // Codes take 16 bits each, the colours after them 8.
        out.words(p.tiles->codes);
        if (p.tiles->colours) out.bytes(*p.tiles->colours);
    }
    out.words(p.map);
    return out.take();
}

// Maps each mode by name, so the file's numbers don't depend on how ScreenMode orders its values.
// The final return covers a value outside the enum.
int screen_mode_byte(ScreenMode mode) {
    switch (mode) {
        case ScreenMode::HI:
            return 0;
        case ScreenMode::MC:
            return 1;
        case ScreenMode::ECM:
            return 2;
    }
    return 0;
}

// The blocks versions 7 and 8 share after the characters' colours: the tiles, their colours,
// tags and names, and the map.
void tile_and_map_blocks(CtmWriter& out, const CharPadProject& p) {
    // After version 7's $B0 and $B1, tiles with colours take $B2 to $B5 and the map $B6. Tiles
    // without colours put the map at $B5, and no tiles at all at $B2.
    if (p.tiles) {
        const CharPadTileSet& t = *p.tiles;
        out.block();
        out.count(t.count());
        out.byte(t.width);
        out.byte(t.height);
        out.words(t.codes);
        if (t.colours) {
            out.block();
            out.bytes(*t.colours);
        }
        out.block();  // tags
        // One zero byte for each tile, as the block carries no count of its own.
        out.zeros(t.count());
        out.block();  // names, each an empty zero-terminated string
        out.zeros(t.count());
    }
    out.block();
    out.word(p.map_width);
    out.word(p.map_height);
    out.words(p.map);
}

// The header puts the colours before the colouring, mode and flags bytes, the reverse of version
// 8, so the two headers cannot share code. Block numbers start only after the header.
std::vector<std::uint8_t> version_7(const CharPadProject& p) {
    CtmWriter out;
    out.signature(CtmVersion::V7);
    out.bytes(p.backgrounds);
    out.byte(p.character_colour);
    out.byte(static_cast<int>(colouring_of(p)));
    out.byte(screen_mode_byte(p.mode));
    out.byte(p.tiles ? FLAG_TILES : 0);
    out.block();
    out.count(p.images.size());
    out.images(p.images);
    out.block();
    attributes_with_colours(out, p);
    tile_and_map_blocks(out, p);
    return out.take();
}

// Differs from version 7 in its header order, in the two bitmap colours, and in splitting
// materials and character colours into separate blocks.
std::vector<std::uint8_t> version_8(const CharPadProject& p) {
    CtmWriter out;
    out.signature(CtmVersion::V8);
    out.byte(screen_mode_byte(p.mode));
    out.byte(static_cast<int>(colouring_of(p)));
    out.byte(p.tiles ? FLAG_TILES : 0);
    out.bytes(p.backgrounds);
    out.byte(p.character_colour);
    for (std::uint8_t colour : V8_BITMAP_COLOURS)
        out.byte(colour);
    out.block();
    out.count(p.images.size());
    out.images(p.images);
    out.block();  // materials alone
    out.zeros(p.images.size());
    // Written only with per-character colouring, as $B2; the tile blocks or the map then start at
    // $B3 instead of $B2.
    if (p.character_colours) {
        out.block();
        out.bytes(*p.character_colours);
    }
    tile_and_map_blocks(out, p);
    return out.take();
}

}  // namespace

// Checks the whole project first, so a refused one throws ConversionError before any output
// exists.
std::vector<std::uint8_t> ctm_bytes(const CharPadProject& project, CtmVersion version) {
    check(project, version);
    switch (version) {
        case CtmVersion::V5:
            return version_5(project);
        case CtmVersion::V7:
            return version_7(project);
        case CtmVersion::V8:
            return version_8(project);
    }
    // Reached only when version holds a value that is none of the three enumerators.
    refuse("no such version");
}

}  // namespace tessel
