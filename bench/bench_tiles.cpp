// SPDX-License-Identifier: MIT

// Tiles: a game level made for the purpose, and the tile budget on real photographs.
//
//   tessel_bench_tiles PHOTO_DIR
//
// First a level drawn from a known tile set (tiles of 2×2 and of 4×4 characters, each
// character its own pattern, each tile its own colour) into a map of four screens is
// converted with -tiles: the tiles and the map must come back exactly, also under a budget
// of exactly their number. Then every 320×200 PNG photograph of PHOTO_DIR is converted in MC
// with the guessed colours, without tiles and with tiles of 2×2 and 4×4 at budgets 64, 128
// and 256: the table gives the distinct tiles, those kept, the PSNR of the output against
// the source with and without tiles, and the time of the run with tiles against the one
// without (the fastest of a few runs each, taken in turn within one run of this program).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "bench_support.h"
#include "picture_quality.h"
#include "tessel/converter.h"
#include "tessel/palette.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::Pattern;
using tessel::RgbImage;
using tessel::ScreenMode;
using tessel::TileSize;

constexpr int TIMING_RUNS = 5;

// A small deterministic generator, so every run draws the same level.
struct Lcg {
    unsigned state;
    unsigned next() { return state = state * 1664525u + 1013904223u; }
};

// A level of map_w × map_h tiles of `size`, drawn from `count` tiles: every character a
// pattern of its own, every tile in a foreground colour of its own over black.
struct Level {
    TileSize size;
    std::vector<Pattern> patterns;  // per tile, per cell
    std::vector<int> colours;       // per tile
    int map_w = 0, map_h = 0;
    std::vector<int> map;
    RgbImage picture;
};

Level make_level(TileSize size, int count, int map_w, int map_h) {
    Level level{size, {}, {}, map_w, map_h, {}, {}};
    Lcg random{12345u + static_cast<unsigned>(size.width)};
    std::set<std::uint64_t> used{0};
    while (static_cast<int>(level.patterns.size()) < count * size.cells()) {
        Pattern p;
        for (auto& row : p)
            row = static_cast<std::uint8_t>(random.next() >> 13);
        if (used.insert(tessel::pattern_key(p)).second) level.patterns.push_back(p);
    }
    for (int t = 0; t < count; ++t)
        level.colours.push_back(1 + t % 15);
    for (int i = 0; i < map_w * map_h; ++i)
        level.map.push_back(i < count ? i : static_cast<int>(random.next() >> 8) % count);
    const tessel::Palette palette;
    level.picture = RgbImage(map_w * size.width * 8, map_h * size.height * 8);
    for (int ty = 0; ty < map_h; ++ty)
        for (int tx = 0; tx < map_w; ++tx) {
            const int tile = level.map[static_cast<std::size_t>(ty * map_w + tx)];
            for (int cell = 0; cell < size.cells(); ++cell) {
                const Pattern& p =
                    level.patterns[static_cast<std::size_t>(tile * size.cells() + cell)];
                const int x0 = (tx * size.width + cell % size.width) * 8;
                const int y0 = (ty * size.height + cell / size.width) * 8;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const bool set = (p[y] >> (7 - x)) & 1;
                        const auto& rgb =
                            palette.rgb8(set ? level.colours[static_cast<std::size_t>(tile)] : 0);
                        std::copy(rgb.begin(), rgb.end(), level.picture.at(x0 + x, y0 + y));
                    }
            }
        }
    return level;
}

// Whether the conversion gives back the level's tiles, in the order the map first shows
// them (here: their own order), and its map.
bool level_comes_back(const Level& level, int max_tiles) {
    ConversionSettings s;
    s.mode = ScreenMode::HI;
    s.bg = 0;
    s.tiles = level.size;
    s.max_tiles = max_tiles;
    const tessel::SourcePicture picture = tessel::SourcePicture::from_pixels(
        level.picture.width, level.picture.height, false, level.picture.pixels);
    const ConversionResult r = Converter::build(picture, s);
    const int count = static_cast<int>(level.colours.size());
    if (r.tiles.count() != count || r.tile_map.tiles != level.map) return false;
    for (int t = 0; t < count; ++t)
        for (int cell = 0; cell < level.size.cells(); ++cell) {
            const std::size_t at = static_cast<std::size_t>(t * level.size.cells() + cell);
            if (r.charset[static_cast<std::size_t>(r.tiles.codes[at])] != level.patterns[at] ||
                r.tiles.colours[at] != level.colours[static_cast<std::size_t>(t)])
                return false;
        }
    return true;
}

void levels() {
    std::printf("A level drawn from a known tile set, converted with -tiles:\n");
    struct Case {
        TileSize size;
        int tiles, map_w, map_h;  // four screens: 80×50 characters
    };
    for (const Case& c : {Case{{2, 2}, 16, 40, 25}, Case{{4, 4}, 12, 20, 12}}) {
        const Level level = make_level(c.size, c.tiles, c.map_w, c.map_h);
        for (const int budget : {0, c.tiles})
            std::printf(
                "  %d×%d tiles, %d of them in a %d×%d map (%d×%d characters), budget %s: %s\n",
                c.size.width, c.size.height, c.tiles, c.map_w, c.map_h, c.map_w * c.size.width,
                c.map_h * c.size.height, budget == 0 ? "none" : std::to_string(budget).c_str(),
                level_comes_back(level, budget) ? "exactly its tiles and map" : "DIFFERENT");
    }
}

ConversionSettings guessed_mc(const tessel::SourcePicture& picture) {
    ConversionSettings s;
    s.mode = ScreenMode::MC;
    const auto g = Converter::guess_mc_colours(picture, tessel::Palette());
    s.bg = g.bg;
    s.mc0 = g.mc0;
    s.mc1 = g.mc1;
    return s;
}

void photos(const std::vector<fs::path>& files) {
    std::printf(
        "\nPhotographs, MC, guessed colours, 256 characters; PSNR in dB against the "
        "source; time with tiles / without, fastest of %d each:\n",
        TIMING_RUNS);
    std::printf("  %-16s %5s %6s %8s %6s %9s %9s %7s\n", "photo", "tiles", "budget", "distinct",
                "kept", "PSNR none", "PSNR tile", "time");
    double ratio_log_sum = 0, worst = 0, fastest_plain = 1e9;
    int timed = 0;
    for (const fs::path& png : files) {
        const tessel::SourcePicture picture = tessel::SourcePicture::load(
            png, tessel::SourcePicture::Extras::PaletteIndices, tessel::Palette());
        const ConversionSettings plain = guessed_mc(picture);
        const RgbImage source =
            tessel::bench::padded(picture.rgb(plain.bg, plain.palette), plain.bg);
        const ConversionResult without = Converter::build(picture, plain);
        for (const TileSize size : {TileSize{2, 2}, TileSize{4, 4}})
            for (const int budget : {64, 128, 256}) {
                ConversionSettings tiled = plain;
                tiled.tiles = size;
                tiled.max_tiles = budget;
                const ConversionResult with = Converter::build(picture, tiled);
                double plain_s = 1e9, tiled_s = 1e9;
                for (int run = 0; run < TIMING_RUNS; ++run) {  // in turn: a slow spell hits both
                    plain_s = std::min(plain_s, tessel::bench::fastest_seconds(
                                                    [&] { Converter::build(picture, plain); }, 1));
                    tiled_s = std::min(tiled_s, tessel::bench::fastest_seconds(
                                                    [&] { Converter::build(picture, tiled); }, 1));
                }
                const double ratio = tiled_s / plain_s;
                fastest_plain = std::min(fastest_plain, plain_s);
                ratio_log_sum += std::log(ratio);
                worst = std::max(worst, ratio);
                ++timed;
                std::printf("  %-16s %2d×%-2d %6d %8d %6d %9.2f %9.2f %6.2f×\n",
                            png.stem().string().c_str(), size.width, size.height, budget,
                            with.tiles.distinct, with.tiles.count(),
                            tessel::bench::psnr(without, source), tessel::bench::psnr(with, source),
                            ratio);
            }
    }
    if (timed > 0)
        std::printf(
            "\nTime with tiles / without: geometric mean %.3f×, worst %.3f× (%d runs); "
            "a run without tiles takes %.2f ms at the fastest\n",
            std::exp(ratio_log_sum / timed), worst, timed, fastest_plain * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    levels();
    if (argc > 1) photos(tessel::bench::png_files(argv[1]));
    return 0;
}
