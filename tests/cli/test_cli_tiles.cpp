// SPDX-License-Identifier: MIT

// Tiles through the real tesselrun: the tile map drawn with the tile set gives back the
// character map and D800 map in every mode, with padded edges, several pictures, one colour
// per character and a tile budget; the tiles are distinct and never more than -ntiles; the
// padding's blank character; 1x1 as no tiles; every refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/editor_files.h"
#include "support/test_support.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// A picture of cols x rows blocks: its left part repeats a pattern two blocks wide and high
// (so tiles repeat), the rest varies from block to block.
fs::path level_picture(const fs::path& path, int cols, int rows, int seed) {
    // The seed changes only the part right of pixel 32, so pictures of different seeds have the
    // same left four block columns and can share tiles there.
    return tessel::test::write_png(
        path, tessel::test::make_palette_image(cols * 8, rows * 8, [&](int x, int y) {
            // Cells of 4x4 pixels, repeating every 16 pixels each way: colour 6 where the cell's
            // column and row within the repeat are equal, 14 elsewhere. Cell (1,1) gives 1 + 3 =
            // 4, a multiple of 4, hence 6; cell (2,0) gives 2, hence 14.
            if (x < 32) return ((x % 16) / 4 + (y % 16) / 4 * 3) % 4 == 0 ? 6 : 14;
            // A fixed hash of the 2x2 pixel cell and the seed, so each run draws the same picture.
            // The arithmetic is unsigned and may wrap without harm.
            const unsigned h = static_cast<unsigned>((x / 2) * 73856093u ^ (y / 2) * 19349663u ^
                                                     static_cast<unsigned>(seed) * 83492791u);
            // One of the five colours 0, 3, 6, 9 and 12.
            return static_cast<int>((h >> 7) % 5) * 3 % 16;
        }));
}

// Entries of one or two little-endian bytes.
std::vector<int> entries(const Bytes& bytes, int size) {
    // The size must be 1 or 2. With 2 the low byte comes first: 0x2C, 0x01 reads as 300.
    std::vector<int> values;
    // Stops before an entry that would run past the end, so an odd last byte is dropped when
    // entries take two bytes. Callers check the number of entries to notice a short file.
    for (std::size_t i = 0; i + size <= bytes.size(); i += static_cast<std::size_t>(size))
        values.push_back(size == 2 ? bytes[i] | bytes[i + 1] << 8 : bytes[i]);
    return values;
}

// One picture gives plain "out"; several give "out_00", "out_01" and so on. The zero is fixed
// text, so k must stay below 10.
std::string picture_prefix(const fs::path& dir, int pictures, int k) {
    return (dir / (pictures > 1 ? std::string("out_0") + std::to_string(k) : "out")).string();
}

// One run of the program with its settings. The test has sizes for two pictures, so the last field
// may be 1 or 2.
struct TileCase {
    const char* what;
    std::string mode;
    int width, height;  // of a tile
    int ntiles;         // 0: no budget
    bool char_colour;
    int pictures;
};

// Rebuilds each picture's character and colour maps from the tile files alone and compares them,
// block by block, with the maps the same run wrote. On the way it checks that the tiles are all
// different, within the budget and all used by some map.
TEST(CliTiles, TheTileMapDrawsTheCharacterMapAndD800MapExactly) {
    const TileCase cases[] = {
        {"HI 2x2", "HI", 2, 2, 0, false, 1},
        {"MC 2x2 under a budget", "MC", 2, 2, 6, false, 1},
        {"ECM 3x2", "ECM", 3, 2, 0, false, 1},
        {"ECM 2x2 under a budget", "ECM", 2, 2, 5, false, 1},
        {"MC 4x4 two pictures under a budget", "MC", 4, 4, 3, false, 2},
        {"HI 2x3 one colour per character under a budget", "HI", 2, 3, 4, true, 1},
        {"MC 2x2 one colour per character, two pictures", "MC", 2, 2, 0, true, 2},
        {"HI 1x2 two pictures under a budget", "HI", 1, 2, 7, false, 2},
    };
    for (const TileCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Args args{
            "-s",      c.mode, "-o",     (dir / "out").string(),
            "-nchars", "40",   "-tiles", std::to_string(c.width) + "x" + std::to_string(c.height)};
        // For example, 13x9 blocks in tiles of 2x2 need 7x5 tiles, the last column and the last
        // row of them half padding.
        const int sizes[2][2] = {{13, 9}, {10, 7}};  // neither a whole number of tiles
        for (int k = 0; k < c.pictures; ++k)
            args.insert(args.end(),
                        {"-i", level_picture(dir / (std::string("p") + std::to_string(k) + ".png"),
                                             sizes[k][0], sizes[k][1], k)
                                   .string()});
        if (c.ntiles > 0) args.insert(args.end(), {"-ntiles", std::to_string(c.ntiles)});
        if (c.char_colour) args.push_back("-char-colour");
        const auto run = tessel::test::run_tesselrun(args);
        ASSERT_EQ(run.exit_code, 0) << run.out;

        const Bytes charset = tessel::test::read_bytes(dir / "out_charset.bin");
        // A character takes 8 bytes, and codes need two bytes once the set has more than 256
        // characters. The tile set and the character maps are read with the same size.
        const int code_size = charset.size() > 256 * 8 ? 2 : 1;
        const std::vector<int> codes =
            entries(tessel::test::read_bytes(dir / "out_tiles.bin"), code_size);
        const int cells = c.width * c.height;
        // The division rounds down; the assertion after it fails if a part of a tile is left over.
        const int count = static_cast<int>(codes.size()) / cells;
        ASSERT_EQ(codes.size(), static_cast<std::size_t>(count * cells));
        // With a single tile the comparisons below would prove little.
        EXPECT_GT(count, 1);
        // The message must appear too, which shows that the picture really had more tiles than the
        // budget and that tiles were replaced.
        if (c.ntiles > 0) {
            EXPECT_LE(count, c.ntiles);
            EXPECT_NE(run.out.find("tile budget: "), std::string::npos) << run.out;
        }
        // One colour per character: the character colours stand for the tiles' colours.
        std::vector<int> colours;
        // The colour file has one entry per character here and one per tile cell otherwise.
        // Looking each cell's character up brings both to one colour per cell, so the checks below
        // need not tell them apart.
        if (c.char_colour) {
            EXPECT_FALSE(fs::exists(dir / "out_tilecolours.bin"));
            const Bytes by_char = tessel::test::read_bytes(dir / "out_charcolours.bin");
            for (int code : codes)
                colours.push_back(by_char.at(static_cast<std::size_t>(code)));
        } else {
            colours = entries(tessel::test::read_bytes(dir / "out_tilecolours.bin"), 1);
        }
        // The loops below index both lists with the same cell number, so their lengths must agree
        // first.
        ASSERT_EQ(colours.size(), codes.size());

        std::set<std::vector<int>> distinct;
        for (int t = 0; t < count; ++t) {
            // A tile's identity is its codes followed by its colours, eight values for 2x2. Tiles
            // with the same characters in other colours therefore count as different.
            std::vector<int> tile(codes.begin() + t * cells, codes.begin() + (t + 1) * cells);
            tile.insert(tile.end(), colours.begin() + t * cells, colours.begin() + (t + 1) * cells);
            distinct.insert(tile);
        }
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(count)) << "two tiles are equal";

        // Gathered over all the pictures, since they share one tile set and a tile may appear in
        // just one of them.
        std::set<int> used;
        for (int k = 0; k < c.pictures; ++k) {
            const std::string prefix = picture_prefix(dir.path(), c.pictures, k);
            const int cols = sizes[k][0], rows = sizes[k][1];
            // Rounded up, so that a partly filled tile at the edge still has its map entry: 13
            // columns in tiles 3 wide give 15 / 3 = 5.
            const int map_cols = (cols + c.width - 1) / c.width;
            const int map_rows = (rows + c.height - 1) / c.height;
            // Map entries grow to two bytes by the number of tiles, independently of the size of
            // the character codes.
            const std::vector<int> map =
                entries(tessel::test::read_bytes(prefix + "_tilemap.bin"), count > 256 ? 2 : 1);
            ASSERT_EQ(map.size(), static_cast<std::size_t>(map_cols * map_rows));
            const std::vector<int> char_map =
                entries(tessel::test::read_bytes(prefix + "_charmap.bin"), code_size);
            const Bytes d800 = tessel::test::read_bytes(prefix + "_d800.bin");
            ASSERT_EQ(char_map.size(), static_cast<std::size_t>(cols * rows));
            // Walks the picture's own blocks, so the cells of edge tiles that lie outside the
            // picture are not compared here.
            for (int by = 0; by < rows; ++by)
                for (int bx = 0; bx < cols; ++bx) {
                    const int tile =
                        map.at(static_cast<std::size_t>(by / c.height * map_cols + bx / c.width));
                    // Must come before the lookups below, which index the lists unchecked.
                    ASSERT_LT(tile, count);
                    used.insert(tile);
                    // Tiles are stored one after another, each row by row. In tiles of 3x2 on a
                    // map 5 wide, block (5,3) is in map entry 1 * 5 + 1 = 6, at cell 1 * 3 + 2 = 5
                    // of that tile, its last.
                    const std::size_t cell = static_cast<std::size_t>(
                        tile * cells + by % c.height * c.width + bx % c.width);
                    const std::size_t block = static_cast<std::size_t>(by * cols + bx);
                    ASSERT_EQ(codes[cell], char_map[block]) << "block " << bx << "," << by;
                    ASSERT_EQ(colours[cell], d800[block]) << "block " << bx << "," << by;
                }
        }
        // Every number collected is below the count, so equal sizes mean that no tile is left
        // without a use.
        EXPECT_EQ(used.size(), static_cast<std::size_t>(count)) << "a tile no map uses";
        // Printed only for a single picture, which is always the 13x9 one; tiles of 3x2 give
        // "5×5".
        const std::string map_size = std::to_string((13 + c.width - 1) / c.width) + "×" +
                                     std::to_string((9 + c.height - 1) / c.height);
        EXPECT_NE(run.out.find(std::to_string(count) + " tiles of " + std::to_string(c.width) +
                               "×" + std::to_string(c.height) +
                               (c.pictures > 1 ? " (a map each)" : " (map " + map_size + ")")),
                  std::string::npos)
            << run.out;
    }
}

// HI blocks of set pixels n (never blank), so the character with the fewest is known.
tessel::Pattern pixels_pattern(int n) {
    // Sets the first n + 1 pixels from the top left, then overwrites the last row with a byte made
    // from n. For n = 4 that is 0xF8 in the first row and 0x09 in the last, seven pixels in all. n
    // must stay below 64 to keep within the eight rows.
    tessel::Pattern p{};
    for (int bit = 0; bit < n + 1; ++bit)
        p[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(0x80 >> bit % 8);
    p[7] = static_cast<std::uint8_t>(0x01 | n << 1);  // distinct for every n
    return p;
}

// The nine blocks are all different, so they take the codes 0 to 8 in block order. With room in
// the set a blank character follows as code 9. With a budget of 9 there is no room, and the
// padding takes code 1, the block drawn with n = 4, whose seven pixels are the fewest of the nine.
TEST(CliTiles, PaddingTakesTheBlankCharacterOrTheOneWithFewestPixels) {
    // 3x3 blocks in tiles of 2x2: the right column and the bottom row of tiles are padded.
    struct Case {
        const char* what;
        std::vector<int> pixels;  // per block
        std::string nchars;
        int padding_code;  // -1: a blank character added after the picture's
    };
    const Case cases[] = {
        {"blank added", {9, 4, 7, 12, 5, 8, 10, 11, 6}, "256", -1},
        {"set full: the fewest pixels", {9, 4, 7, 12, 5, 8, 10, 11, 6}, "9", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        tessel::test::draw_blocks(dir / "p.png", 3, 3,
                                  [&](int i) { return pixels_pattern(c.pixels[i]); });
        const auto run = tessel::test::run_tesselrun(
            {"-i", "p.png", "-s", "HI", "-g", "false", "-nchars", c.nchars, "-tiles", "2x2"},
            dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        const Bytes charset = tessel::test::read_bytes(dir / "p_charset.bin");
        const Bytes tiles = tessel::test::read_bytes(dir / "p_tiles.bin");
        // One byte per code and four codes per tile, so tile t starts at byte 4 * t, which the
        // indexes below rely on.
        ASSERT_EQ(tiles.size(), 16u);  // four tiles, none alike
        const int padding = c.padding_code >= 0 ? c.padding_code : 9;
        if (c.padding_code < 0) {
            ASSERT_EQ(charset.size(), 10u * 8);
            // The blank character is the last in the set, so the picture's own codes are not moved
            // by it.
            EXPECT_TRUE(
                std::all_of(charset.end() - 8, charset.end(), [](auto b) { return b == 0; }));
        } else {
            EXPECT_EQ(charset.size(), 9u * 8);
        }
        // Tile 1 is the top right: its right column is padding; tile 3 is all padding but
        // its top left.
        EXPECT_EQ(tiles[4 + 1], padding);
        EXPECT_EQ(tiles[4 + 3], padding);
        // Bytes 12 to 15 are tile 3; byte 12 is the picture's bottom right block, and the other
        // three lie outside.
        EXPECT_EQ((Bytes(tiles.begin() + 13, tiles.end())),
                  (Bytes{static_cast<std::uint8_t>(padding), static_cast<std::uint8_t>(padding),
                         static_cast<std::uint8_t>(padding)}));
    }
}

// Tiles are numbered by first appearance among those that remain. With three left, A is 0, C is 1
// and B' is 2; with two left, B' becomes 0 as well. C differs from A in 64 pixels, far more than B
// or B', so it stays in both cases.
TEST(CliTiles, TheBudgetReplacesTheTileThatCostsLeast) {
    // Tiles of 1x2 blocks, in a row: A, B, A, C, A, B'. B differs from A in one pixel of its
    // lower block, B' in eight, C in most: under a budget of 3, B goes into A, and under a
    // budget of 2 B' as well.
    const auto a = [](int half) { return pixels_pattern(10 + half); };
    // Blocks count row by row, six to a row: place is the column, which is the tile, and half is
    // the upper or lower block in it. Block 7 is the lower half of B, block 11 that of B'.
    const auto pattern_of = [&](int i) {
        const int place = i % 6, half = i / 6;
        tessel::Pattern p = a(half);
        if (half == 1 && place == 1) p[3] ^= 0x10;
        // This row is empty in A, so inverting it sets all eight pixels.
        if (half == 1 && place == 5) p[4] = static_cast<std::uint8_t>(~p[4]);
        if (place == 3) p = pixels_pattern(40 + half);
        return p;
    };
    struct Case {
        std::string ntiles;
        std::vector<int> map;
    };
    for (const Case& c : {Case{"3", {0, 0, 0, 1, 0, 2}}, Case{"2", {0, 0, 0, 1, 0, 0}}}) {
        SCOPED_TRACE(c.ntiles);
        TempDir dir;
        tessel::test::draw_blocks(dir / "p.png", 6, 2, pattern_of);
        const auto run = tessel::test::run_tesselrun(
            {"-i", "p.png", "-s", "HI", "-g", "false", "-tiles", "1x2", "-ntiles", c.ntiles},
            dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find("tile budget: 4 tiles cut to " + c.ntiles), std::string::npos)
            << run.out;
        const Bytes map = tessel::test::read_bytes(dir / "p_tilemap.bin");
        EXPECT_EQ(std::vector<int>(map.begin(), map.end()), c.map);
    }
}

// A 1x1 run must write the same character set and maps as a run without the option, and neither
// mention tiles nor write a tile file.
TEST(CliTiles, OneByOneIsNoTilesAndTheTextFilesComeInTheSyntax) {
    TempDir dir;
    level_picture(dir / "p.png", 6, 4, 1);
    ASSERT_EQ(tessel::test::run_tesselrun({"-i", "p.png", "-o", "plain"}, dir.path()).exit_code, 0);
    const auto one =
        tessel::test::run_tesselrun({"-i", "p.png", "-o", "one", "-tiles", "1x1"}, dir.path());
    ASSERT_EQ(one.exit_code, 0) << one.out;
    EXPECT_EQ(one.out.find("tiles"), std::string::npos) << one.out;
    for (const char* file : {"_charset.bin", "_charmap.bin", "_d800.bin"})
        EXPECT_EQ(tessel::test::read_bytes(dir / ("one" + std::string(file))),
                  tessel::test::read_bytes(dir / ("plain" + std::string(file))));
    EXPECT_FALSE(fs::exists(dir / "one_tiles.bin"));

    const auto text = tessel::test::run_tesselrun(
        {"-i", "p.png", "-o", "text", "-tiles", "2x2", "-f", "t", "-asm", "c"}, dir.path());
    ASSERT_EQ(text.exit_code, 0) << text.out;
    for (const char* file : {"text_tiles.h", "text_tilecolours.h", "text_tilemap.h"})
        EXPECT_NE(text.out.find(file), std::string::npos) << text.out;
    // 6x4 blocks in tiles of 2x2 make a map of 3x2, hence six entries.
    EXPECT_NE(
        tessel::test::read_text(dir / "text_tilemap.h").find("const unsigned char tile_map[6]"),
        std::string::npos);
}

// Runs the same pictures and settings twice, once into project files and once into plain binary
// files, and uses the binary files as the reference for what each project must hold.
TEST(CliTiles, CharPadProjectsHoldTheSameTilesAndMaps) {
    struct Case {
        const char* what;
        std::string mode, format;
        int version, pictures;
        std::string ntiles;
    };
    const Case cases[] = {
        {"MC, version 5", "MC", "ctm", 5, 1, ""},
        {"HI, version 8 under a budget", "HI", "ctm8", 8, 1, "5"},
        {"MC, version 8, two pictures", "MC", "ctm8", 8, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Args args{"-s", c.mode, "-char-colour", "-tiles", "3x2", "-nchars", "40"};
        for (int k = 0; k < c.pictures; ++k) {
            const std::string name = std::string("p") + std::to_string(k) + ".png";
            // The pictures are 13x9 and 10x7 blocks, so in tiles of 3x2 both have padding.
            level_picture(dir / name, 13 - 3 * k, 9 - 2 * k, k);
            args.insert(args.end(), {"-i", name});
        }
        if (!c.ntiles.empty()) args.insert(args.end(), {"-ntiles", c.ntiles});
        // Copies the arguments before the project format and its output name are added below, so
        // the two runs differ only in what they write.
        const Args binary = [&] {
            Args b = args;
            b.insert(b.end(), {"-o", "bin", "-img"});
            return b;
        }();
        args.insert(args.end(), {"-f", c.format, "-o", "out"});
        const auto run = tessel::test::run_tesselrun(args, dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_EQ(run.out.find("note: characters appear"), std::string::npos) << run.out;
        ASSERT_EQ(tessel::test::run_tesselrun(binary, dir.path()).exit_code, 0);
        const std::vector<int> codes = entries(tessel::test::read_bytes(dir / "bin_tiles.bin"), 1);
        const Bytes char_colours = tessel::test::read_bytes(dir / "bin_charcolours.bin");
        for (int k = 0; k < c.pictures; ++k) {
            const std::string suffix = c.pictures > 1 ? std::string("_0") + std::to_string(k) : "";
            const tessel::test::CtmFile file =
                tessel::test::read_ctm(dir / ("out" + suffix + ".ctm"));
            EXPECT_EQ(file.version, c.version);
            EXPECT_TRUE(file.tiles_on);
            EXPECT_EQ(file.colouring, 2);
            EXPECT_EQ(file.tile_width, 3);
            EXPECT_EQ(file.tile_height, 2);
            // Each picture's project holds the whole shared tile set, not just the tiles that
            // picture uses.
            EXPECT_EQ(file.tile_codes, codes);
            EXPECT_EQ(
                file.map,
                entries(tessel::test::read_bytes(dir / ("bin" + suffix + "_tilemap.bin")), 1));
            // Rounded up to whole tiles: 5x5 for the first picture and 4x4 for the second.
            EXPECT_EQ(file.map_width, (13 - 3 * k + 2) / 3);
            EXPECT_EQ(file.map_height, (9 - 2 * k + 1) / 2);
            for (std::size_t image = 0; image < char_colours.size(); ++image)
                EXPECT_EQ(file.character_colours.at(image), char_colours[image]) << image;
            // The project shows the output picture (padded past its edges).
            const tessel::RgbImage shown = tessel::test::render_ctm(file);
            const tessel::RgbImage output =
                tessel::SourcePicture::load(dir / ("bin" + suffix + "_output.png"),
                                            tessel::SourcePicture::Extras::None,
                                            tessel::test::DEFAULT_PALETTE)
                    .rgb(0, tessel::test::DEFAULT_PALETTE);
            // The project draws whole tiles, so its picture can be larger than the output: 10x7
            // blocks become 12x8. Comparing row by row, over the output's width only, leaves the
            // padding out.
            for (int y = 0; y < output.height; ++y)
                ASSERT_TRUE(
                    std::equal(output.at(0, y), output.at(0, y) + output.width * 3, shown.at(0, y)))
                    << "row " << y;
        }
    }
}

TEST(CliTiles, RefusalsSayWhyAndWriteNothing) {
    struct Case {
        Args args;
        // Without the leading "Error: " and the line end, which the comparison adds.
        std::string error;
    };
    const Case cases[] = {
        {{"-tiles", "0x2"}, "-tiles must be WxH with W and H from 1 to 8 (got '0x2')"},
        {{"-tiles", "9x1"}, "-tiles must be WxH with W and H from 1 to 8 (got '9x1')"},
        {{"-tiles", "2"}, "-tiles must be WxH with W and H from 1 to 8 (got '2')"},
        {{"-tiles", "2x2x2"}, "-tiles must be WxH with W and H from 1 to 8 (got '2x2x2')"},
        {{"-tiles", "-2x2"}, "-tiles must be WxH with W and H from 1 to 8 (got '-2x2')"},
        {{"-tiles", "2x2", "-ntiles", "0"},
         "-ntiles must be a whole number from 1 to 65536 (got '0')"},
        {{"-tiles", "2x2", "-ntiles", "65537"},
         "-ntiles must be a whole number from 1 to 65536 (got '65537')"},
        {{"-tiles", "2x2", "-ntiles", "1.5"},
         "-ntiles must be a whole number from 1 to 65536 (got '1.5')"},
        {{"-tiles", "2x2", "-ntiles", "-3"},
         "-ntiles must be a whole number from 1 to 65536 (got '-3')"},
        {{"-tiles", "2x2", "-f", "ctm"},
         "a CharPad project with tiles needs -char-colour (CharPad colours per character or per "
         "tile, not per cell)"},
        {{"-tiles", "2x2", "-f", "ctm8", "-s", "HI"},
         "a CharPad project with tiles needs -char-colour (CharPad colours per character or per "
         "tile, not per cell)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TempDir dir;
        level_picture(dir / "p.png", 4, 3, 0);
        Args args{"-i", "p.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto run = tessel::test::run_tesselrun(args, dir.path());
        EXPECT_EQ(run.exit_code, 1);
        // The whole output is compared, so a refused run may print nothing besides the error.
        EXPECT_EQ(run.out, "Error: " + c.error + "\n");
        // The one entry left is the input picture, so the run wrote nothing beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

}  // namespace
