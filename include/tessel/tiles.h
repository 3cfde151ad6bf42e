// SPDX-License-Identifier: MIT

#pragma once

// Tiles (metatiles): squares of W×H blocks that games draw their levels from. A conversion
// with tiles cuts its block maps into tiles from the top left, keeps every distinct tile once
// and gives each picture a tile map; drawing a tile map with the tile set gives back the
// picture's character map and colour-RAM map exactly.

#include <optional>
#include <string_view>
#include <vector>

namespace tessel {

// The largest side of a tile, in blocks, and the largest tile budget.
inline constexpr int MAX_TILE_SIDE = 8;
inline constexpr int MAX_TILES = 65536;

// A tile's width and height in blocks; 1×1 means no tiles.
struct TileSize {
    int width = 1;
    int height = 1;

    int cells() const { return width * height; }
    bool on() const { return cells() > 1; }
    friend bool operator==(const TileSize&, const TileSize&) = default;
};

bool tile_side_in_range(long long side);
// "WxH" (an x of either case, W and H digits only) with W and H from 1 to MAX_TILE_SIDE;
// nothing for any other text.
std::optional<TileSize> parse_tile_size(std::string_view text);
// Throws ConversionError for sides outside 1..MAX_TILE_SIDE or max_tiles outside
// 0..MAX_TILES (0: no limit).
void check_tiles(TileSize size, int max_tiles);

// The tile set all pictures of a conversion share. Each tile's cells run row by row.
struct TileSet {
    TileSize size;
    // Per tile, per cell: the screen code (in ECM with the background selector in bits 6-7)
    // and the colour-RAM value, as the character map and D800 map exports hold them.
    std::vector<int> codes;
    std::vector<int> colours;
    // The distinct tiles cut before the tile budget, and the PSNR in dB of the pictures
    // against their padded sources before and after it (all pictures together; both 0 when
    // the budget replaced no tile).
    int distinct = 0;
    double psnr_before = 0;
    double psnr_after = 0;

    int count() const { return size.on() ? static_cast<int>(codes.size()) / size.cells() : 0; }
    bool budget_replaced() const { return count() < distinct; }
};

// One picture's tile map: its block map cut into columns × rows tiles (partial tiles at the
// right and bottom edges padded with a blank block), each entry a tile's number.
struct TileMap {
    int columns = 0;
    int rows = 0;
    std::vector<int> tiles;
};

}  // namespace tessel
