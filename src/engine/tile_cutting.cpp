// SPDX-License-Identifier: MIT

// Tiles cut from the finished block maps, and the tile budget that merges them.

#include "tile_cutting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "character_sheet.h"
#include "cpu_features.h"
#include "parallel.h"
#include "substitute_search.h"
#include "tessel/c64.h"
#include "tessel/errors.h"
#include "tessel/tile_sheet.h"

namespace tessel {

namespace {

// One cell of a tile: the screen code and the colour-RAM colour (not yet its exported value),
// as one number.
using Cell = std::uint32_t;
// The most distinct tiles the budget weighs against each other.
constexpr int MAX_BUDGETED_TILES = 4096;
constexpr int COLOUR_BITS = 8;

Cell cell_of(int code, int colour) {
    return static_cast<Cell>(code) << COLOUR_BITS | static_cast<Cell>(colour);
}
int code_of(Cell cell) {
    return static_cast<int>(cell >> COLOUR_BITS);
}
int colour_of(Cell cell) {
    return static_cast<int>(cell & ((1u << COLOUR_BITS) - 1));
}

// The screen code of a slot shown over ECM background `selector`: the selector sits above
// the ECM characters, as in the exported character map.
int screen_code(ScreenMode mode, int slot, int selector) {
    return mode == ScreenMode::ECM ? slot + selector * c64::ECM_MAX_CHARS : slot;
}
int slot_of(ScreenMode mode, int code) {
    return mode == ScreenMode::ECM ? code % c64::ECM_MAX_CHARS : code;
}

// The colours of a block showing a cell, as block processing records them.
ColourInfo cell_colours(const ConversionResult& r, Cell cell) {
    ColourInfo ci;
    ci.bg = r.bg;
    const int colour = colour_of(cell);
    switch (r.mode) {
        case ScreenMode::HI:
            ci.fg = colour;
            break;
        case ScreenMode::MC:
            ci.mc0 = r.mc0;
            ci.mc1 = r.mc1;
            ci.d800 = colour;
            break;
        case ScreenMode::ECM:
            ci.bg_sel = code_of(cell) / c64::ECM_MAX_CHARS;
            ci.bg = r.ecm_bgs[static_cast<std::size_t>(ci.bg_sel)];
            ci.fg = colour;
            break;
    }
    return ci;
}

Cell block_cell(const ConversionResult& r, int block) {
    const ColourInfo& ci = r.block_ci[static_cast<std::size_t>(block)];
    return cell_of(screen_code(r.mode, r.char_map[static_cast<std::size_t>(block)], ci.bg_sel),
                   r.d800_map[static_cast<std::size_t>(block)]);
}

// Pixels of a pattern that do not show the background.
int foreground_pixels(ScreenMode mode, const Pattern& pattern) {
    const std::uint64_t bits = pattern_key(pattern);
    if (mode != ScreenMode::MC) return bit_count(bits);
    // A pixel pair shows the background only with code 0.
    constexpr std::uint64_t LOW_BITS = 0x5555555555555555ull;
    return 2 * bit_count((bits | bits >> 1) & LOW_BITS);
}

// The slot that pads the edges: the set's blank character, else a new blank one in the lowest
// free slot, else the character with the fewest foreground pixels (the lowest slot of those).
int padding_slot(FinishedCharset& charset, ScreenMode mode) {
    const CharsetSlots& slots = charset.slots;
    const auto used = [&](int slot) {
        return slots.is(slot, SlotUse::Fixed) || slots.is(slot, SlotUse::New);
    };
    for (int slot = 0; slot < slots.size(); ++slot)
        if (used(slot) && charset.charset[static_cast<std::size_t>(slot)] == Pattern{}) return slot;
    if (const int free = slots.next_free(); free >= 0) {
        charset.slots.set(free, SlotUse::New);
        charset.charset[static_cast<std::size_t>(free)] = Pattern{};
        return free;
    }
    int fewest = -1;
    int fewest_pixels = std::numeric_limits<int>::max();
    for (int slot = 0; slot < slots.size(); ++slot)
        if (used(slot)) {
            const int pixels =
                foreground_pixels(mode, charset.charset[static_cast<std::size_t>(slot)]);
            if (pixels < fewest_pixels) {
                fewest = slot;
                fewest_pixels = pixels;
            }
        }
    return fewest;
}

// The cell of a padded position: the padding character over the (first) background, in its
// own colour with one colour per character, else in colour 0.
Cell padding_cell(FinishedCharset& charset, const ConversionResult& r) {
    const int slot = padding_slot(charset, r.mode);
    if (!r.char_colour) return cell_of(slot, 0);
    int& colour = charset.colours[static_cast<std::size_t>(slot)];
    if (colour < 0) colour = 0;
    return cell_of(slot, colour);
}

bool needs_padding(const ConversionSet& set, TileSize size) {
    return std::any_of(set.pictures.begin(), set.pictures.end(), [&](const ConversionResult& r) {
        return r.chars_x % size.width != 0 || r.chars_y % size.height != 0;
    });
}

int tiles_across(int blocks, int side) {
    return (blocks + side - 1) / side;
}

// The distinct tiles in the order first met (picture by picture, row by row), and every
// picture's tile map.
struct CutTiles {
    std::vector<Cell> cells;  // per tile, its cells row by row
    std::vector<TileMap> maps;
};

CutTiles cut(const ConversionSet& set, TileSize size, Cell padding) {
    CutTiles cut;
    std::unordered_map<std::u32string, int> numbers;
    std::u32string tile(static_cast<std::size_t>(size.cells()), U'\0');
    for (const ConversionResult& r : set.pictures) {
        TileMap map{tiles_across(r.chars_x, size.width), tiles_across(r.chars_y, size.height), {}};
        map.tiles.reserve(static_cast<std::size_t>(map.columns) * map.rows);
        for (int ty = 0; ty < map.rows; ++ty)
            for (int tx = 0; tx < map.columns; ++tx) {
                for (int y = 0; y < size.height; ++y)
                    for (int x = 0; x < size.width; ++x) {
                        const int bx = tx * size.width + x, by = ty * size.height + y;
                        const bool inside = bx < r.chars_x && by < r.chars_y;
                        tile[static_cast<std::size_t>(y * size.width + x)] =
                            inside ? block_cell(r, by * r.chars_x + bx) : padding;
                    }
                const auto [found, added] =
                    numbers.try_emplace(tile, static_cast<int>(numbers.size()));
                if (added) cut.cells.insert(cut.cells.end(), tile.begin(), tile.end());
                map.tiles.push_back(found->second);
            }
        cut.maps.push_back(std::move(map));
    }
    return cut;
}

// ---- The tile budget ----

// A block of the pictures, where a tile map places it: the picture, the block, the tile at
// that place and the block's cell within the tile.
struct PlacedBlock {
    int picture;
    int block;
    int tile;
    int cell;
};

std::vector<PlacedBlock> placed_blocks(const ConversionSet& set, const CutTiles& tiles,
                                       TileSize size) {
    std::vector<PlacedBlock> placed;
    for (int k = 0; k < static_cast<int>(set.pictures.size()); ++k) {
        const ConversionResult& r = set.pictures[static_cast<std::size_t>(k)];
        const TileMap& map = tiles.maps[static_cast<std::size_t>(k)];
        for (int by = 0; by < r.chars_y; ++by)
            for (int bx = 0; bx < r.chars_x; ++bx) {
                const int tile = map.tiles[static_cast<std::size_t>(by / size.height * map.columns +
                                                                    bx / size.width)];
                placed.push_back({k, by * r.chars_x + bx, tile,
                                  by % size.height * size.width + bx % size.width});
            }
    }
    return placed;
}

// What every tile costs drawn in every tile's place: cost[t * n + u] is the error of the
// blocks placed under tile t drawn with tile u's cells instead. Each tile's row is summed on
// its own, on the engine's threads.
class PlacementCosts {
  public:
    PlacementCosts(const ConversionSet& set, std::span<const KeptPicture> kept,
                   const std::vector<Pattern>& charset, const CutTiles& tiles, TileSize size)
        : _n(static_cast<int>(tiles.cells.size()) / size.cells()),
          _cost(static_cast<std::size_t>(_n) * _n, 0) {
        const ConversionResult& any = set.pictures.front();
        const ColourDistances distance = colour_distances(any.palette);
        // Per cell of a tile: the values met there, each as drawn, and each tile's value's
        // number among them.
        const int cells = size.cells();
        std::vector<std::vector<DrawnBlock>> drawn(static_cast<std::size_t>(cells));
        std::vector<int> value_number(tiles.cells.size());
        for (int c = 0; c < cells; ++c) {
            std::unordered_map<Cell, int> numbers;
            for (int t = 0; t < _n; ++t) {
                const Cell cell = tiles.cells[static_cast<std::size_t>(t * cells + c)];
                const auto [found, added] =
                    numbers.try_emplace(cell, static_cast<int>(numbers.size()));
                if (added)
                    drawn[static_cast<std::size_t>(c)].push_back(drawn_block(
                        any.mode,
                        charset[static_cast<std::size_t>(slot_of(any.mode, code_of(cell)))],
                        cell_colours(any, cell)));
                value_number[static_cast<std::size_t>(t * cells + c)] = found->second;
            }
        }
        std::vector<std::vector<PlacedBlock>> under(static_cast<std::size_t>(_n));
        for (const PlacedBlock& p : placed_blocks(set, tiles, size))
            under[static_cast<std::size_t>(p.tile)].push_back(p);
        parallel::for_each_piece(_n, TILES_PER_PIECE, [&](int begin, int end) {
            std::vector<std::int64_t> errors;
            for (int t = begin; t < end; ++t) {
                std::int64_t* row = &_cost[static_cast<std::size_t>(t) * _n];
                for (const PlacedBlock& p : under[static_cast<std::size_t>(t)]) {
                    const ConversionResult& r = set.pictures[static_cast<std::size_t>(p.picture)];
                    const std::size_t block = static_cast<std::size_t>(p.block);
                    const DrawnBlock own = drawn_block(
                        r.mode, kept[static_cast<std::size_t>(p.picture)].block_patterns[block],
                        r.block_ci[block]);
                    const std::vector<DrawnBlock>& values = drawn[static_cast<std::size_t>(p.cell)];
                    errors.resize(values.size());
                    drawn_errors(own, values, distance, errors);
                    for (int u = 0; u < _n; ++u)
                        row[u] += errors[static_cast<std::size_t>(
                            value_number[static_cast<std::size_t>(u * cells + p.cell)])];
                }
            }
        });
    }

    int tiles() const { return _n; }
    std::int64_t at(int t, int u) const { return _cost[static_cast<std::size_t>(t) * _n + u]; }
    // What replacing tile t by tile u adds.
    std::int64_t added(int t, int u) const { return at(t, u) - at(t, t); }
    // Tile t's places now show tile u: u's row takes them over.
    void merge(int t, int u) {
        std::int64_t* into = &_cost[static_cast<std::size_t>(u) * _n];
        const std::int64_t* from = &_cost[static_cast<std::size_t>(t) * _n];
        for (int x = 0; x < _n; ++x)
            into[x] += from[x];
    }

  private:
    static constexpr int TILES_PER_PIECE = 16;

    int _n;
    std::vector<std::int64_t> _cost;
};

// Per tile, the kept tile that draws its places once the budget is met (itself when kept):
// tiles are replaced one at a time, always the one whose replacement adds the least error
// (the latest met on ties, by the earliest kept tile).
std::vector<int> budget_replacements(PlacementCosts& costs, int max_tiles) {
    const int n = costs.tiles();
    std::vector<int> drawn_by(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t)
        drawn_by[static_cast<std::size_t>(t)] = t;
    std::vector<char> kept(static_cast<std::size_t>(n), 1);
    std::vector<int> best(static_cast<std::size_t>(n), -1);
    const auto choose_best = [&](int t) {
        int chosen = -1;
        for (int u = 0; u < n; ++u)
            if (u != t && kept[static_cast<std::size_t>(u)] &&
                (chosen < 0 || costs.added(t, u) < costs.added(t, chosen)))
                chosen = u;
        best[static_cast<std::size_t>(t)] = chosen;
    };
    for (int t = 0; t < n; ++t)
        choose_best(t);
    for (int left = n; left > max_tiles; --left) {
        int replaced = -1;
        for (int t = n - 1; t >= 0; --t)
            if (kept[static_cast<std::size_t>(t)] &&
                (replaced < 0 ||
                 costs.added(t, best[static_cast<std::size_t>(t)]) <
                     costs.added(replaced, best[static_cast<std::size_t>(replaced)])))
                replaced = t;
        const int by = best[static_cast<std::size_t>(replaced)];
        costs.merge(replaced, by);
        kept[static_cast<std::size_t>(replaced)] = 0;
        for (int& drawer : drawn_by)
            if (drawer == replaced) drawer = by;
        choose_best(by);
        for (int t = 0; t < n; ++t)
            if (kept[static_cast<std::size_t>(t)] && best[static_cast<std::size_t>(t)] == replaced)
                choose_best(t);
    }
    return drawn_by;
}

// The tiles kept, renumbered in their order, and the maps and blocks that follow them: a
// block under a replaced tile takes the cell of its replacement.
std::vector<std::vector<int>> apply_replacements(ConversionSet& set, CutTiles& tiles, TileSize size,
                                                 const std::vector<int>& drawn_by) {
    std::vector<std::vector<int>> changed(set.pictures.size());
    const int cells = size.cells();
    const int n = static_cast<int>(drawn_by.size());
    std::vector<int> number(static_cast<std::size_t>(n), -1);
    std::vector<Cell> kept_cells;
    for (int t = 0; t < n; ++t)
        if (drawn_by[static_cast<std::size_t>(t)] == t) {
            number[static_cast<std::size_t>(t)] = static_cast<int>(kept_cells.size()) / cells;
            kept_cells.insert(kept_cells.end(), tiles.cells.begin() + t * cells,
                              tiles.cells.begin() + (t + 1) * cells);
        }
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        ConversionResult& r = set.pictures[k];
        TileMap& map = tiles.maps[k];
        for (int by = 0; by < r.chars_y; ++by)
            for (int bx = 0; bx < r.chars_x; ++bx) {
                const int tile = map.tiles[static_cast<std::size_t>(by / size.height * map.columns +
                                                                    bx / size.width)];
                const int drawer = drawn_by[static_cast<std::size_t>(tile)];
                if (drawer == tile) continue;
                const Cell cell = tiles.cells[static_cast<std::size_t>(
                    drawer * cells + by % size.height * size.width + bx % size.width)];
                const std::size_t block = static_cast<std::size_t>(by * r.chars_x + bx);
                r.char_map[block] = slot_of(r.mode, code_of(cell));
                r.block_ci[block] = cell_colours(r, cell);
                r.d800_map[block] = colour_of(cell);
                changed[k].push_back(static_cast<int>(block));
            }
        for (int& tile : map.tiles)
            tile = number[static_cast<std::size_t>(drawn_by[static_cast<std::size_t>(tile)])];
    }
    tiles.cells = std::move(kept_cells);
    return changed;
}

// Squared error of the pictures' output pictures against their padded sources.
double squared_error(const ConversionSet& set, std::span<const KeptPicture> kept) {
    double total = 0;
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        const std::vector<std::uint8_t>& shown = set.pictures[k].output_img.pixels;
        const std::vector<std::uint8_t>& source = kept[k].image.pixels;
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < source.size(); ++i) {
            const int d = shown[i] - source[i];
            sum += d * d;
        }
        total += static_cast<double>(sum);
    }
    return total;
}

double psnr(double squared, const ConversionSet& set) {
    double samples = 0;
    for (const ConversionResult& r : set.pictures)
        samples += 3.0 * r.img_w * r.img_h;
    if (squared <= 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * samples / squared);
}

}  // namespace

DrawnBlock drawn_block(ScreenMode mode, const Pattern& pattern, const ColourInfo& ci) {
    const std::uint64_t bits = pattern_key(pattern);
    DrawnBlock drawn;
    if (mode != ScreenMode::MC) {
        drawn.masks = {~bits, bits, 0, 0};
        drawn.colours = {ci.bg, ci.fg, 0, 0};
        return drawn;
    }
    // A pixel pair's code: the high bit of its two over the low one; pair masks hold the low
    // bit's place.
    constexpr std::uint64_t PAIRS = 0x5555555555555555ull;
    const std::uint64_t low = bits & PAIRS, high = bits >> 1 & PAIRS;
    drawn.masks = {~(low | high) & PAIRS, low & ~high, high & ~low, low & high};
    drawn.colours = {ci.bg, ci.mc0, ci.mc1, ci.d800};
    drawn.pixels_per_bit = 2;
    return drawn;
}

namespace {

// The error as drawn_error gives it, counting bits with the CPU's instruction or without.
template <bool POPCNT>
[[gnu::always_inline]] inline int error_between(const DrawnBlock& own, const DrawnBlock& other,
                                                const ColourDistances& distance) {
    int error = 0;
    for (std::size_t a = 0; a < DrawnBlock::CODES; ++a) {
        if (own.masks[a] == 0) continue;
        const auto& from = distance[static_cast<std::size_t>(own.colours[a])];
        for (std::size_t b = 0; b < DrawnBlock::CODES; ++b) {
            const std::uint64_t both = own.masks[a] & other.masks[b];
            error += (POPCNT ? __builtin_popcountll(both) : bit_count(both)) *
                     from[static_cast<std::size_t>(other.colours[b])];
        }
    }
    return error * own.pixels_per_bit;
}

void errors_plain(const DrawnBlock& own, std::span<const DrawnBlock> others,
                  const ColourDistances& distance, std::span<std::int64_t> errors) {
    for (std::size_t v = 0; v < others.size(); ++v)
        errors[v] = error_between<false>(own, others[v], distance);
}

#if TESSEL_AVX2_LOOPS
TESSEL_TARGET_AVX2 void errors_popcnt(const DrawnBlock& own, std::span<const DrawnBlock> others,
                                      const ColourDistances& distance,
                                      std::span<std::int64_t> errors) {
    for (std::size_t v = 0; v < others.size(); ++v)
        errors[v] = error_between<true>(own, others[v], distance);
}
#endif

}  // namespace

int drawn_error(const DrawnBlock& own, const DrawnBlock& other, const ColourDistances& distance) {
    return error_between<false>(own, other, distance);
}

void drawn_errors(const DrawnBlock& own, std::span<const DrawnBlock> others,
                  const ColourDistances& distance, std::span<std::int64_t> errors) {
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) return errors_popcnt(own, others, distance, errors);
#endif
    errors_plain(own, others, distance, errors);
}

void cut_tiles(ConversionSet& set, FinishedCharset& charset, TileSize size, int max_tiles,
               std::span<const KeptPicture> kept) {
    if (!size.on() || set.pictures.empty()) return;
    const ConversionResult& any = set.pictures.front();
    const Cell padding = needs_padding(set, size) ? padding_cell(charset, any) : 0;
    CutTiles tiles = cut(set, size, padding);
    TileSet tile_set;
    tile_set.size = size;
    tile_set.distinct = static_cast<int>(tiles.cells.size()) / size.cells();
    if (max_tiles > 0 && tile_set.distinct > max_tiles) {
        // The costs of every tile in every tile's place are held at once.
        if (tile_set.distinct > MAX_BUDGETED_TILES)
            throw ConversionError("The tile budget chooses among at most " +
                                  std::to_string(MAX_BUDGETED_TILES) +
                                  " distinct tiles; the pictures cut into " +
                                  std::to_string(tile_set.distinct) + ".");
        // The pictures are drawn before the budget, and their replaced blocks drawn again.
        for (ConversionResult& r : set.pictures) {
            r.charset = charset.charset;
            r.output_img = r.render_output();
        }
        tile_set.psnr_before = psnr(squared_error(set, kept), set);
        PlacementCosts costs(set, kept, charset.charset, tiles, size);
        const std::vector<std::vector<int>> changed =
            apply_replacements(set, tiles, size, budget_replacements(costs, max_tiles));
        for (std::size_t k = 0; k < set.pictures.size(); ++k) {
            ConversionResult& r = set.pictures[k];
            for (int block : changed[k])
                draw_character(r.output_img, block % r.chars_x * BLOCK_SIZE,
                               block / r.chars_x * BLOCK_SIZE, r.palette, r.mode,
                               r.charset[static_cast<std::size_t>(
                                   r.char_map[static_cast<std::size_t>(block)])],
                               r.block_ci[static_cast<std::size_t>(block)]);
        }
        tile_set.psnr_after = psnr(squared_error(set, kept), set);
    }
    for (Cell cell : tiles.cells) {
        tile_set.codes.push_back(code_of(cell));
        tile_set.colours.push_back(colour_ram_value(any.mode, colour_of(cell)));
    }
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        set.pictures[k].tiles = tile_set;
        set.pictures[k].tile_map = std::move(tiles.maps[k]);
    }
}

int tile_sheet_columns(const ConversionResult& r) {
    const int tile_width = r.tiles.size.width * BLOCK_SIZE + TILE_SHEET_GAP;
    return std::max(1, (TILE_SHEET_WIDTH + TILE_SHEET_GAP) / tile_width);
}

RgbImage render_tile_sheet(const ConversionResult& r) {
    const TileSet& tiles = r.tiles;
    const int count = tiles.count();
    const auto gap_filled = [](int w, int h) {
        RgbImage image(w, h);
        for (std::size_t i = 0; i < image.pixels.size(); i += 3)
            std::copy(TILE_SHEET_GAP_COLOUR.begin(), TILE_SHEET_GAP_COLOUR.end(),
                      image.pixels.begin() + static_cast<std::ptrdiff_t>(i));
        return image;
    };
    if (count == 0) return gap_filled(1, 1);
    const int columns = std::min(count, tile_sheet_columns(r));
    const int rows = (count + columns - 1) / columns;
    const int step_x = tiles.size.width * BLOCK_SIZE + TILE_SHEET_GAP;
    const int step_y = tiles.size.height * BLOCK_SIZE + TILE_SHEET_GAP;
    RgbImage sheet = gap_filled(columns * step_x - TILE_SHEET_GAP, rows * step_y - TILE_SHEET_GAP);
    for (int t = 0; t < count; ++t)
        for (int cell = 0; cell < tiles.size.cells(); ++cell) {
            const std::size_t at = static_cast<std::size_t>(t * tiles.size.cells() + cell);
            // The exported colour-RAM value back to its colour.
            const int colour = r.mode == ScreenMode::MC
                                   ? tiles.colours[at] & (c64::MC_COLOUR_RAM_FLAG - 1)
                                   : tiles.colours[at];
            const Cell value = cell_of(tiles.codes[at], colour);
            draw_character(sheet, t % columns * step_x + cell % tiles.size.width * BLOCK_SIZE,
                           t / columns * step_y + cell / tiles.size.width * BLOCK_SIZE, r.palette,
                           r.mode,
                           r.charset[static_cast<std::size_t>(slot_of(r.mode, tiles.codes[at]))],
                           cell_colours(r, value));
        }
    return sheet;
}

}  // namespace tessel
