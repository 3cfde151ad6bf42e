// SPDX-License-Identifier: MIT

// The tile files of a result: the tile set's codes and colours and the tile map, as binary
// files and as source text in every syntax.

#include <string>

#include "tessel/c64.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/map_bytes.h"
#include "tessel/source_text.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Turns the tiles of a finished conversion into three tables, each available as source text or as
// a saved file. Every public method first passes the result through tiled(), which throws when
// there are no tiles. One of three builders then packs the values into a SourceData with label,
// bytes, entry size and note. The text and save methods for a table share its builder, so both
// carry the same bytes.
constexpr std::string_view TILE_SET_LABEL = "tile_set";
constexpr std::string_view TILE_COLOURS_LABEL = "tile_colours";
constexpr std::string_view TILE_MAP_LABEL = "tile_map";

// Hands its argument back by reference, so a caller can check and bind in one expression without a
// copy. The check runs before any bytes are built or any file is written.
const ConversionResult& tiled(const ConversionResult& r) {
    if (!r.tiles.size.on()) throw ConversionError("The result has no tiles.");
    return r;
}

std::string bytes_of(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte: " : " bytes: ");
}

// "87 tiles of 2x2 blocks, row by row, tiles in order"
std::string tiles_of(const TileSet& tiles) {
    return std::to_string(tiles.count()) + (tiles.count() == 1 ? " tile" : " tiles") + " of " +
           std::to_string(tiles.size.width) + "x" + std::to_string(tiles.size.height) +
           " blocks, each row by row, tiles in order";
}

// The entry width follows the character count of the whole result, not the highest code the tiles
// happen to use. With 256 characters to a set, 256 keep one byte per code and 257 make every code
// two bytes.
SourceData tile_set_source(const ConversionResult& r) {
    // Two bytes per code once the set passes one C64 character set.
    const int entry_size = r.n_chars > c64::CHARS_PER_SET ? 2 : 1;
    SourceData data{std::string(TILE_SET_LABEL), entries_to_bytes(r.tiles.codes, entry_size),
                    entry_size, ""};
    data.note = bytes_of(data.bytes.size()) + tiles_of(r.tiles) +
                (entry_size == 2 ? ", two bytes per screen code: the character within its set, "
                                   "then the set"
                                 : ", one screen code per byte");
    return data;
}

SourceData tile_colours_source(const ConversionResult& r) {
    SourceData data{std::string(TILE_COLOURS_LABEL), entries_to_bytes(r.tiles.colours, 1), 1, ""};
    data.note = bytes_of(data.bytes.size()) + tiles_of(r.tiles) + ", one colour-RAM value per byte";
    return data;
}

// The width depends on the number of tiles, not of characters, so the map and the tile set can
// differ in entry size. 256 tiles are numbered 0 to 255 and fit one byte; a 257th makes every
// entry two bytes.
SourceData tile_map_source(const ConversionResult& r) {
    const TileMap& map = r.tile_map;
    const int entry_size = r.tiles.count() > c64::CHARS_PER_SET ? 2 : 1;
    SourceData data{std::string(TILE_MAP_LABEL), entries_to_bytes(map.tiles, entry_size),
                    entry_size, ""};
    data.note = bytes_of(data.bytes.size()) + std::to_string(map.columns) + "x" +
                std::to_string(map.rows) + " tiles, row by row" +
                (entry_size == 2 ? ", two bytes per tile number, low byte first"
                                 : ", one byte per tile number");
    return data;
}

// The syntax, label and note matter only for source text; any other format writes the packed bytes
// alone.
void save(const fs::path& path, ExportFormat format, const ExportOptions& options,
          const ConversionResult& r, const SourceData& data) {
    if (format == ExportFormat::Source)
        write_file_atomic(path, as_text_file(source_text(options.syntax, r, data)));
    else
        write_file_atomic(path, data.bytes);
}

}  // namespace

// Returns the text as source_text() makes it, without the as_text_file() step that save() adds for
// files.
std::string Converter::tiles_text(const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    return source_text(options.syntax, r, tile_set_source(r));
}

std::string Converter::tile_colours_text(const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    return source_text(options.syntax, r, tile_colours_source(r));
}

std::string Converter::tile_map_text(const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    return source_text(options.syntax, r, tile_map_source(r));
}

void Converter::save_tiles(const fs::path& path, ExportFormat format,
                           const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    save(path, format, options, r, tile_set_source(r));
}

void Converter::save_tile_colours(const fs::path& path, ExportFormat format,
                                  const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    save(path, format, options, r, tile_colours_source(r));
}

void Converter::save_tile_map(const fs::path& path, ExportFormat format,
                              const ExportOptions& options) const {
    const ConversionResult& r = tiled(result());
    save(path, format, options, r, tile_map_source(r));
}

}  // namespace tessel
