// SPDX-License-Identifier: MIT
// The editors' files as their layouts say: CharPad's versions 5, 7 and 8 byte for byte and
// read back whole by a reader of their own (tiles of any size, each colouring), refusals of
// projects no layout holds, the exact colouring of a map, ECM's images, and Petmate's JSON
// read back by a JSON library.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/editor_files.h"
#include "support/test_support.h"
#include "tessel/charpad_project.h"
#include "tessel/editor_exports.h"
#include "tessel/errors.h"
#include "tessel/petmate_workspace.h"

namespace {

namespace fs = std::filesystem;
using tessel::CharPadProject;
using tessel::CharPadTileSet;
using tessel::CtmVersion;
using tessel::Pattern;
using tessel::ScreenMode;
using tessel::test::CtmFile;
using Bytes = std::vector<std::uint8_t>;

// P0 has eight different rows, so a row written out of order changes the bytes. P1 reads the same
// from top to bottom and serves mainly to tell the two characters apart.
const Pattern P0{1, 2, 3, 4, 5, 6, 7, 8};
const Pattern P1{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

// Joins blocks so that an expected file can be written one block at a time. Braces pick vector's
// list constructor, so a part such as {9, 13} is the two bytes 9 and 13 and not nine bytes of 13.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Copies the eight rows out in order, because concat takes Bytes and a Pattern is a container of
// another type.
Bytes image_bytes(const Pattern& p) {
    return Bytes(p.begin(), p.end());
}

// ---- The layouts, byte for byte ----

// MC, two characters coloured each in its own, a map of 2 x 1.
CharPadProject per_character_project() {
    CharPadProject p;
    p.mode = ScreenMode::MC;
    // Version 5 has room for the first three entries and goes straight on to the character colour:
    // 0, 11, 12, 9. Versions 7 and 8 write all four before it: 0, 11, 12, 0, 9.
    p.backgrounds = {0, 11, 12, 0};
    p.character_colour = 9;
    p.images = {P0, P1};
    p.character_colours = std::vector<int>{9, 13};
    p.map_width = 2;
    p.map_height = 1;
    // Reversed codes, so that a writer putting out cell numbers instead of the map's codes would
    // not pass.
    p.map = {1, 0};
    return p;
}

// HI, one character in two 1x1 tiles coloured per tile, a map of 1 x 2.
CharPadProject per_tile_project() {
    CharPadProject p;
    p.mode = ScreenMode::HI;
    p.backgrounds = {6, 0, 0, 0};
    p.character_colour = 3;
    p.images = {P0};
    // Both tiles show character 0 and differ in colour alone, which is what a character needs when
    // it appears in two colours. The map below then holds tile numbers and not character codes.
    p.tiles = CharPadTileSet{1, 1, {0, 0}, std::vector<int>{3, 5}};
    p.map_width = 1;
    p.map_height = 2;
    p.map = {1, 0};
    return p;
}

TEST(CtmLayout, BytesAreThoseTheFormatLaysOut) {
    // The per-character cases share these sixteen bytes. They follow the header directly in
    // version 5 and a block marker with the character count less one in versions 7 and 8.
    const Bytes images = concat({image_bytes(P0), image_bytes(P1)});
    // Versions 7 and 8 of the tile project, from the characters on: its one character,
    // attributes or materials (0 either way), tiles, tile colours, tags, names, the map.
    const Bytes tile_blocks = concat({{0xDA, 0xB0, 0, 0},
                                      image_bytes(P0),
                                      {0xDA, 0xB1, 0},
                                      {0xDA, 0xB2, 1, 0, 1, 1, 0, 0, 0, 0},
                                      {0xDA, 0xB3, 3, 5},
                                      {0xDA, 0xB4, 0, 0},
                                      {0xDA, 0xB5, 0, 0},
                                      {0xDA, 0xB6, 1, 0, 2, 0, 1, 0, 0, 0}});
    struct Case {
        const char* what;
        CharPadProject project;
        CtmVersion version;
        Bytes expected;
    };
    // Counts of characters and tiles are stored less one, low byte first, while map sizes are
    // stored as they are: two characters give 1, 0 and a map two cells wide gives 2, 0. The second
    // byte of a marker numbers the blocks present and not their kind. The map is thus 0xB2 in
    // version 7 per character, 0xB3 in version 8, which has one block more, and 0xB6 with tiles.
    const std::vector<Case> cases = {
        {"version 5, per character", per_character_project(), CtmVersion::V5,
         concat({{'C', 'T', 'M', 5, 0, 11, 12, 9, 2, 0b100, 1, 0, 0, 0, 1, 1, 2, 0, 1, 0},
                 images,
                 {9, 13},
                 {1, 0, 0, 0}})},
        {"version 7, per character", per_character_project(), CtmVersion::V7,
         concat({{'C', 'T', 'M', 7, 0, 11, 12, 0, 9, 2, 1, 0},
                 {0xDA, 0xB0, 1, 0},
                 images,
                 {0xDA, 0xB1, 9, 13},
                 {0xDA, 0xB2, 2, 0, 1, 0, 1, 0, 0, 0}})},
        {"version 8, per character", per_character_project(), CtmVersion::V8,
         concat({{'C', 'T', 'M', 8, 1, 2, 0, 0, 11, 12, 0, 9, 8, 7},
                 {0xDA, 0xB0, 1, 0},
                 images,
                 {0xDA, 0xB1, 0, 0},
                 {0xDA, 0xB2, 9, 13},
                 {0xDA, 0xB3, 2, 0, 1, 0, 1, 0, 0, 0}})},
        {"version 5, 1x1 tiles per tile", per_tile_project(), CtmVersion::V5,
         concat({{'C', 'T', 'M', 5, 6, 0, 0, 3, 1, 0b001, 0, 0, 1, 0, 1, 1, 1, 0, 2, 0},
                 image_bytes(P0),
                 {0},
                 {0, 0, 0, 0},
                 {3, 5},
                 {1, 0, 0, 0}})},
        {"version 7, 1x1 tiles per tile", per_tile_project(), CtmVersion::V7,
         concat({{'C', 'T', 'M', 7, 6, 0, 0, 0, 3, 1, 0, 1}, tile_blocks})},
        {"version 8, 1x1 tiles per tile", per_tile_project(), CtmVersion::V8,
         concat({{'C', 'T', 'M', 8, 0, 1, 1, 6, 0, 0, 0, 3, 8, 7}, tile_blocks})},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since each row of the table goes through the same
        // EXPECT_EQ.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tessel::ctm_bytes(c.project, c.version), c.expected);
    }
}

// Projects of every shape: the reader gets back every field from every version, and refuses
// the bytes with one missing or one left over.
TEST(CtmLayout, EveryVersionHoldsEveryShapeOfProject) {
    // The first two bytes spell the index, so all 300 images differ and one read from the wrong
    // place shows. Image 299 starts with 43, 1, because 299 = 256 + 43.
    std::vector<Pattern> images;
    for (int n = 0; n < 300; ++n)
        images.push_back(Pattern{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), 3,
                                 4, 5, 6, 7, static_cast<std::uint8_t>(n * 7)});
    // Gives the parts the shapes have in common. The map's codes are left empty and have to be
    // filled with 3 x 2 = 6 entries before the project can be written.
    const auto project = [&](ScreenMode mode) {
        CharPadProject p;
        p.mode = mode;
        // The calls below pass MC or HI, so the fourth entry is 0 throughout. Version 5 has no
        // byte for it, and another value could not come back from that version.
        p.backgrounds = {1, 2, 3, mode == ScreenMode::ECM ? 4 : 0};
        p.character_colour = 10;
        p.images = images;
        p.map_width = 3;
        p.map_height = 2;
        return p;
    };
    // Per character, past 256 characters.
    CharPadProject per_character = project(ScreenMode::MC);
    // The optional has to hold a vector before the loop can push into it.
    per_character.character_colours.emplace();
    for (int n = 0; n < 300; ++n)
        per_character.character_colours->push_back(n % 16);
    // The codes sit on both sides of the one-byte limit, and 299 is the last valid one. Were the
    // high byte lost, 256 would read back as 0 and 299 as 43.
    per_character.map = {299, 0, 256, 255, 1, 299};
    // Global colour.
    CharPadProject global = project(ScreenMode::HI);
    // Neither characters nor tiles carry colours here, which is what makes the colouring 0 in the
    // table below.
    global.map = {5, 4, 3, 2, 1, 0};
    // 3x2 tiles coloured per tile.
    CharPadProject big_tiles = project(ScreenMode::HI);
    // Three colours mean three tiles, so the loop has to supply 3 x 6 codes, six for each tile of
    // 3x2 cells.
    big_tiles.tiles = CharPadTileSet{3, 2, {}, std::vector<int>{7, 8, 15}};
    // The codes run 0, 16, 32 and on to 272. The last two, 256 and 272, need their high byte.
    for (int n = 0; n < 3 * 6; ++n)
        big_tiles.tiles->codes.push_back(n * 16 % 300);
    big_tiles.map = {2, 1, 0, 0, 1, 2};
    // 8x8 tiles with per-character colours, as a tile set of another kind would come.
    CharPadProject tiles_per_character = per_character;
    // The copy keeps its character colours, so the tiles must come without any: a project with
    // both is refused.
    tiles_per_character.tiles = CharPadTileSet{8, 8, {}, std::nullopt};
    // Two tiles of 64 codes each. The codes climb in threes and start again at 0 when n is 100,
    // which keeps them below the 300 characters.
    for (int n = 0; n < 2 * 64; ++n)
        tiles_per_character.tiles->codes.push_back(n * 3 % 300);
    // With tiles on, the map holds tile numbers below 2, so the copied map with its 299 cannot
    // stay.
    tiles_per_character.map = {1, 0, 1, 1, 0, 0};

    struct Case {
        const char* what;
        CharPadProject project;
        // The value the reader should find: 0 for one global colour, 1 for colours per tile, 2 for
        // colours per character.
        int colouring;
    };
    const std::vector<Case> cases = {{"per character", per_character, 2},
                                     {"global", global, 0},
                                     {"3x2 tiles per tile", big_tiles, 1},
                                     {"8x8 tiles per character", tiles_per_character, 2}};
    for (const Case& c : cases)
        for (CtmVersion version : {CtmVersion::V5, CtmVersion::V7, CtmVersion::V8}) {
            SCOPED_TRACE(std::string(c.what) + ", version " +
                         std::to_string(static_cast<int>(version)));
            const CharPadProject& p = c.project;
            const Bytes bytes = tessel::ctm_bytes(p, version);
            const CtmFile file = tessel::test::read_ctm(bytes);
            EXPECT_EQ(file.version, static_cast<int>(version));
            // The number for MC is 1 and for HI 0. No shape in this table uses ECM, so its number
            // is not covered here.
            EXPECT_EQ(file.screen_mode, p.mode == ScreenMode::MC ? 1 : 0);
            EXPECT_EQ(file.colouring, c.colouring);
            EXPECT_EQ(file.backgrounds, p.backgrounds);
            EXPECT_EQ(file.character_colour, p.character_colour);
            EXPECT_EQ(file.images, p.images);
            // A project has no materials of its own, so one zero for each character is expected
            // back.
            EXPECT_EQ(file.materials, std::vector<int>(p.images.size(), 0));
            // Character colours that the project leaves out are expected as one zero per
            // character, not as an empty list.
            EXPECT_EQ(file.character_colours,
                      p.character_colours.value_or(std::vector<int>(p.images.size(), 0)));
            // Stops the test on a mismatch, because the tile checks below mean nothing if the file
            // and the project disagree about having tiles. It leaves the whole test, so later
            // versions and shapes are not run.
            ASSERT_EQ(file.tiles_on, p.tiles.has_value());
            if (p.tiles) {
                EXPECT_EQ(file.tile_width, p.tiles->width);
                EXPECT_EQ(file.tile_height, p.tiles->height);
                EXPECT_EQ(file.tile_codes, p.tiles->codes);
                // Unlike character colours, missing tile colours come back as an empty list.
                EXPECT_EQ(file.tile_colours, p.tiles->colours.value_or(std::vector<int>{}));
                // Version 5 has no blocks for tags and names, as its expected bytes in the layout
                // test show.
                if (version != CtmVersion::V5) {
                    EXPECT_EQ(file.tile_tags, std::vector<int>(p.tiles->count(), 0));
                    // One empty name per tile, each stored as a single 0 byte in the layouts
                    // above.
                    EXPECT_EQ(file.tile_names, std::vector<std::string>(p.tiles->count()));
                }
            }
            EXPECT_EQ(file.map_width, p.map_width);
            EXPECT_EQ(file.map_height, p.map_height);
            EXPECT_EQ(file.map, p.map);

            // Both changes are made at the very end, after a full read has succeeded. The reader
            // must therefore notice a last field cut short as well as bytes left after it, which
            // proves that the writer's sizes add up exactly.
            const Bytes short_by_one(bytes.begin(), bytes.end() - 1);
            Bytes one_over = bytes;
            one_over.push_back(0);
            EXPECT_THROW(tessel::test::read_ctm(short_by_one), std::runtime_error);
            EXPECT_THROW(tessel::test::read_ctm(one_over), std::runtime_error);
        }
}

TEST(CtmLayout, RefusesWhatNoLayoutHolds) {
    struct Case {
        const char* what;
        // Takes the project by reference, so that the change lands in the copy which the loop then
        // writes.
        std::function<void(CharPadProject&)> spoil;
        CtmVersion version;
        std::string message;
    };
    // Several cases break more than one rule, and the expected message then fixes which check
    // comes first. Without characters the colours and the map are wrong too, and a width of 65536
    // no longer matches the two cells. Reordering the writer's checks can fail this test although
    // every project is still refused.
    const std::vector<Case> cases = {
        {"ECM in version 5", [](CharPadProject& p) { p.mode = ScreenMode::ECM; }, CtmVersion::V5,
         "CharPad project: version 5 has no ECM; write version 7 or 8"},
        {"both colourings",
         [](CharPadProject& p) {
             // The starting project already has character colours, so adding coloured tiles is
             // enough to give it both.
             p.tiles = CharPadTileSet{1, 1, {0, 1}, std::vector<int>{1, 2}};
         },
         CtmVersion::V8, "CharPad project: characters and tiles cannot both carry the colours"},
        {"no characters", [](CharPadProject& p) { p.images.clear(); }, CtmVersion::V7,
         "CharPad project: 0 characters, where 1 to 65536 fit"},
        {"a code past the characters", [](CharPadProject& p) { p.map[0] = 2; }, CtmVersion::V5,
         "CharPad project: character code 2 is not below 2"},
        {"a colour above 15", [](CharPadProject& p) { (*p.character_colours)[1] = 16; },
         CtmVersion::V5, "CharPad project: colour 16 is not below 16"},
        {"a map wider than 16 bits", [](CharPadProject& p) { p.map_width = 65536; }, CtmVersion::V8,
         "CharPad project: a map of 65536x1 cells, where 1 to 65535 fit each way"},
        {"a map of the wrong size", [](CharPadProject& p) { p.map.push_back(0); }, CtmVersion::V7,
         "CharPad project: map cells: 3 where 2 belong"},
        {"tiles of 9 cells across",
         [](CharPadProject& p) {
             p.character_colours.reset();
             // Nine codes make exactly one tile of 9x1, so the code count is right. The map still
             // holds code 1, which one tile does not cover, so the tile size has to be checked
             // before the map's codes.
             p.tiles = CharPadTileSet{9, 1, std::vector<int>(9, 0), std::nullopt};
         },
         CtmVersion::V8, "CharPad project: tiles of 9x1 cells, where 1 to 8 fit each way"},
        {"a tile code past the tiles",
         [](CharPadProject& p) {
             // Without this the project would carry both colourings and could be refused for that
             // instead of for the tile code.
             p.character_colours.reset();
             p.tiles = CharPadTileSet{1, 1, {0, 1}, std::vector<int>{1, 2}};
             p.map[0] = 2;
         },
         CtmVersion::V7, "CharPad project: tile code 2 is not below 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new project for each case keeps one case's damage out of the next.
        CharPadProject p = per_character_project();
        c.spoil(p);
        try {
            tessel::ctm_bytes(p, c.version);
            // Records a failure without leaving the test, so the remaining cases still run. An
            // exception of another type is not caught here and ends the test as a failure.
            ADD_FAILURE() << "written";
        } catch (const tessel::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// ---- What a map's colours make of a project ----

TEST(ExactColouring, OneColourEachIsPerCharacterElseOneTilePerPair) {
    // Characters 0 and 2 each in one colour; 1 and 3 in no cell take the colours given.
    const tessel::ExactColouring each =
        tessel::exact_colouring(std::vector{2, 0, 2, 0}, std::vector{9, 4, 9, 4}, {1, 2, 3, 5});
    EXPECT_EQ(each.character_colours, (std::vector<int>{4, 2, 9, 5}));
    EXPECT_FALSE(each.tiles);
    // With one colour for each character used, the codes stay as they were and still name
    // characters.
    EXPECT_EQ(each.map, (std::vector<int>{2, 0, 2, 0}));

    // Character 2 in two colours: a tile for each pair met, in the order the map meets them.
    const tessel::ExactColouring pairs =
        tessel::exact_colouring(std::vector{2, 0, 2, 2, 0}, std::vector{9, 4, 10, 9, 4}, {1, 2, 3});
    // The result has either character colours or tiles. A project holding both would be refused by
    // ctm_bytes.
    EXPECT_FALSE(pairs.character_colours);
    ASSERT_TRUE(pairs.tiles);
    // Tiles of one cell leave the map at its size in cells, so only its codes change meaning.
    EXPECT_EQ(pairs.tiles->width, 1);
    EXPECT_EQ(pairs.tiles->height, 1);
    EXPECT_EQ(pairs.tiles->codes, (std::vector<int>{2, 0, 2}));
    EXPECT_EQ(pairs.tiles->colours, (std::vector<int>{9, 4, 10}));
    // The pairs met are (2, 9), (0, 4), (2, 10), (2, 9), (0, 4). The first three are new and
    // become tiles 0, 1 and 2, and the last two find tiles 0 and 1 again.
    EXPECT_EQ(pairs.map, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST(ExactColouring, EcmImagesRepeatTheSetUnderEverySelector) {
    const std::vector<Pattern> images = tessel::ecm_screen_images(std::vector{P0, P1});
    ASSERT_EQ(images.size(), 256u);
    for (int n = 0; n < 256; ++n) {
        SCOPED_TRACE(n);
        // The low six bits of a screen code pick the character and the top two the background. P0
        // thus stands at 0, 64, 128 and 192, P1 one place after each, and the 62 unused places of
        // every group are blank.
        EXPECT_EQ(images[n], n % 64 == 0 ? P0 : n % 64 == 1 ? P1 : Pattern{});
    }
}

// ---- Petmate ----

tessel::PetmateScreen screen(std::string name, int width, int height, int first_code) {
    tessel::PetmateScreen s;
    s.name = std::move(name);
    s.width = width;
    s.height = height;
    s.background = 6;
    s.border = 14;
    for (int cell = 0; cell < width * height; ++cell) {
        // Codes wrap at 256, so the 1000 cells of a 40 x 25 screen remain valid. Starting at 250,
        // a screen of six cells ends exactly at 255.
        s.codes.push_back((first_code + cell) % 256);
        s.colours.push_back(cell % 16);
    }
    return s;
}

TEST(PetmateJson, ReadsBackWithAJsonLibrary) {
    tessel::PetmateWorkspace workspace;
    workspace.font_name = "fönt \"a\\b\"";
    // Two characters only, so that the filling up to 256 is tested further down.
    workspace.font = {P0, P1};
    // Quotes, a backslash, a line end, a tab, a byte that is no UTF-8, letters beyond ASCII.
    workspace.screens = {screen("title \"1\"\\\n\t\xFF end ü", 3, 2, 250), screen("", 40, 25, 0)};
    tessel::test::TempDir dir;
    // The JSON gets a name inside the lambda because begin and end must come from the same string.
    // Two separate calls would give iterators into two different ones.
    tessel::test::write_bytes(dir / "w.petmate", [&] {
        const std::string json = tessel::petmate_json(workspace);
        return Bytes(json.begin(), json.end());
    }());
    const tessel::test::PetmateFile file = tessel::test::read_petmate(dir / "w.petmate");
    EXPECT_EQ(file.version, 2);
    EXPECT_EQ(file.screen_order, (std::vector<int>{0, 1}));
    ASSERT_EQ(file.screens.size(), 2u);
    // The lone 0xFF is expected as U+FFFD, whose UTF-8 form is the three bytes EF BF BD. The rest
    // of the name comes back unchanged.
    EXPECT_EQ(file.screens[0].name, "title \"1\"\\\n\t\xEF\xBF\xBD end ü");
    for (std::size_t k = 0; k < 2; ++k) {
        const tessel::PetmateScreen& s = workspace.screens[k];
        const tessel::test::PetmateFile::Screen& read = file.screens[k];
        EXPECT_EQ(read.width, s.width);
        EXPECT_EQ(read.height, s.height);
        EXPECT_EQ(read.background, 6);
        EXPECT_EQ(read.border, 14);
        // Each screen refers to the font by this key, the same one the font is looked up under
        // below.
        EXPECT_EQ(read.charset, "custom_1");
        EXPECT_EQ(read.codes, s.codes);
        EXPECT_EQ(read.colours, s.colours);
    }
    ASSERT_EQ(file.fonts.size(), 1u);
    const tessel::test::PetmateFile::Font& font = file.font("custom_1");
    EXPECT_EQ(font.name, workspace.font_name);
    // 256 characters of eight rows each. P0 fills entries 0 to 7, P1 entries 8 to 15, and the
    // other 254 characters stay blank.
    std::vector<int> bits(2048, 0);
    std::copy(P0.begin(), P0.end(), bits.begin());
    std::copy(P1.begin(), P1.end(), bits.begin() + 8);
    EXPECT_EQ(font.bits, bits);
    // The order has to be the identity, so that a screen code shows the character of the same
    // number.
    for (int n = 0; n < 256; ++n)
        EXPECT_EQ(font.char_order[n], n);

    // The .64c file: $3000, then the 256 characters.
    Bytes font_file = {0x00, 0x30};
    // The address stands low byte first. With it the file is 2 + 2048 = 2050 bytes long, although
    // the workspace holds two characters.
    font_file.insert(font_file.end(), bits.begin(), bits.end());
    EXPECT_EQ(tessel::c64_font_bytes(workspace.font), font_file);
}

TEST(PetmateJson, RefusesWhatPetmateCannotShow) {
    struct Case {
        const char* what;
        // The changes below are generic lambdas; this signature settles their parameter as a
        // reference to the workspace.
        std::function<void(tessel::PetmateWorkspace&)> spoil;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"257 characters", [](auto& w) { w.font.resize(257); },
         "Petmate workspace: 257 characters, where at most 256 fit"},
        {"no screens", [](auto& w) { w.screens.clear(); }, "Petmate workspace: no screens"},
        {"a code past 255", [](auto& w) { w.screens[0].codes[1] = 256; },
         "Petmate workspace: screen code 256 is not below 256"},
        {"a border above 15", [](auto& w) { w.screens[0].border = 16; },
         "Petmate workspace: colour 16 is not below 16"},
        {"too few cells", [](auto& w) { w.screens[0].colours.pop_back(); },
         "Petmate workspace: a screen of 3x2 with 6 codes and 5 colours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid workspace with one character and one screen of six cells, so that what the case
        // changes is the reason for the refusal. Taking one colour away, for instance, leaves 6
        // codes and 5 colours.
        tessel::PetmateWorkspace workspace{"f", {P0}, {screen("s", 3, 2, 0)}};
        c.spoil(workspace);
        try {
            tessel::petmate_json(workspace);
            ADD_FAILURE() << "written";
        } catch (const tessel::ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The font file has the same limit of 256 characters, but is written by a function of its own
    // that the table does not reach.
    EXPECT_THROW(tessel::c64_font_bytes(std::vector<Pattern>(257)), tessel::ConversionError);
}

}  // namespace
