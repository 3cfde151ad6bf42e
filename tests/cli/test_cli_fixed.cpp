// SPDX-License-Identifier: MIT

// Fitting a picture into a game's character set through the real tesselrun: fixed characters
// (-charset-in), reserved slots (-reserve) and one colour per character (-char-colour). The
// files must hold the fixed characters byte for byte at their slots, never point into a
// reserved slot, and with the set and the colours draw the output picture in every mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/c64_machine.h"
#include "support/editor_files.h"
#include "support/screen_compare.h"
#include "support/test_support.h"
#include "tessel/palette.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::RgbImage;
using tessel::test::read_bytes;
using tessel::test::TempDir;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

Args with(Args args, const Args& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A busy picture of cols x rows blocks in a few colours: nearly every block a pattern of its
// own, so small sets fill and substitute.
fs::path busy_picture(const fs::path& path, int cols, int rows, int seed = 0) {
    static constexpr int COLOURS[] = {0, 1, 2, 5, 6, 7, 14};
    return tessel::test::write_png(
        path, tessel::test::make_palette_image(cols * 8, rows * 8, [seed](int x, int y) {
            // Unsigned, so that the mixing wraps instead of overflowing.
            const auto ux = static_cast<unsigned>(x);
            const auto uy = static_cast<unsigned>(y);
            const unsigned h = (ux * 73856093u) ^ (uy * 19349663u) ^
                               ((ux / 8 + uy / 8 * 5 + static_cast<unsigned>(seed)) * 83492791u);
            return (h >> 7) % 3 == 0 ? COLOURS[(h >> 11) % 7] : COLOURS[(x / 8 + y / 8) % 7];
        }));
}

// count characters of bytes of their own (no two equal), raw.
Bytes font_bytes(int count, int seed = 1) {
    Bytes bytes(static_cast<std::size_t>(count) * 8);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>((k * 151 + seed * 29 + k / 8 * 7) % 251);
    for (int c = 0; c < count; ++c)
        bytes[c * 8] = static_cast<std::uint8_t>(c),
                  bytes[c * 8 + 1] = static_cast<std::uint8_t>(c >> 8);
    return bytes;
}

// The same characters behind a .64c file's load address.
Bytes with_address(const Bytes& characters) {
    Bytes bytes(characters.size() + 2);
    bytes[1] = 0x30;
    std::copy(characters.begin(), characters.end(), bytes.begin() + 2);
    return bytes;
}

std::vector<fs::path> files_in(const fs::path& folder) {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

RgbImage png_picture(const fs::path& path) {
    return tessel::SourcePicture::load(path, tessel::SourcePicture::Extras::None,
                                       tessel::test::DEFAULT_PALETTE)
        .rgb(0, tessel::test::DEFAULT_PALETTE);
}

// The character numbers of a map file: one byte a block, or two (low first) past 256 slots.
std::vector<int> map_codes(const Bytes& bytes, bool two_bytes) {
    std::vector<int> codes;
    for (std::size_t k = 0; k < bytes.size(); k += two_bytes ? 2 : 1)
        codes.push_back(two_bytes ? bytes[k] | bytes[k + 1] << 8 : bytes[k]);
    return codes;
}

// The colours the VIC-II draws from: $D021-$D024.
struct Registers {
    std::string mode;
    int backgrounds[4];
};

// The picture the files draw as the VIC-II does: HI a set bit in the cell's colour; MC with
// bit 3 of the cell's colour a pair of bits choosing background, $D022, $D023 or the cell's
// colour (else as HI); ECM the code's top two bits choosing the background.
RgbImage decoded(const Registers& vic, const Bytes& charset, const std::vector<int>& codes,
                 const Bytes& d800, int cols, int rows) {
    RgbImage image(cols * 8, rows * 8);
    for (int block = 0; block < cols * rows; ++block) {
        const int code = codes.at(block);
        const int character = vic.mode == "ECM" ? code & 63 : code;
        const int cell = d800.at(block) & 15;
        const bool multi = vic.mode == "MC" && cell >= 8;
        for (int y = 0; y < 8; ++y) {
            const int row = charset.at(character * 8 + y);
            for (int x = 0; x < 8; ++x) {
                int colour;
                if (multi) {
                    const int pair = (row >> (6 - (x & 6))) & 3;
                    colour = pair == 3 ? cell & 7 : vic.backgrounds[pair];
                } else {
                    const bool set = (row >> (7 - x)) & 1;
                    const int background =
                        vic.mode == "ECM" ? vic.backgrounds[code >> 6] : vic.backgrounds[0];
                    colour = set ? (vic.mode == "MC" ? cell & 7 : cell) : background;
                }
                const tessel::Rgb8& rgb = tessel::test::DEFAULT_PALETTE.rgb8(colour);
                std::copy(rgb.begin(), rgb.end(),
                          image.at(block % cols * 8 + x, block / cols * 8 + y));
            }
        }
    }
    return image;
}

// The colour options of each mode, and the registers they set.
Args colour_args(const std::string& mode) {
    if (mode == "ECM")
        return {"-s", "ECM", "-g", "false", "-bg", "0", "-bg1", "2", "-bg2", "6", "-bg3", "5"};
    if (mode == "MC") return {"-s", "MC", "-g", "false", "-bg", "0", "-mc0", "2", "-mc1", "6"};
    return {"-s", "HI", "-g", "false", "-bg", "0"};
}
Registers registers_of(const std::string& mode) {
    if (mode == "ECM") return {mode, {0, 2, 6, 5}};
    if (mode == "MC") return {mode, {0, 2, 6, 0}};
    return {mode, {0, 0, 0, 0}};
}

// ---- Refusals ----

TEST(CliFixed, EveryRefusalIsOneLineAndWritesNothing) {
    TempDir dir;
    busy_picture(dir / "pic.png", 4, 3);
    tessel::test::write_bytes(dir / "font.bin", font_bytes(16));
    tessel::test::write_bytes(dir / "odd.bin", Bytes(9));
    tessel::test::write_bytes(dir / "empty.bin", {});
    tessel::test::write_bytes(dir / "bare.64c", {0x00, 0x30});
    tessel::test::write_bytes(dir / "odd.64c", Bytes(13));
    fs::create_directory(dir / "folder");
    const std::vector<fs::path> before = files_in(dir.path());
    struct Case {
        Args args;
        std::string error;
    };
    const Case cases[] = {
        {{"-charset-in", "missing.bin"},
         "-charset-in: cannot read 'missing.bin': No such file or directory"},
        {{"-charset-in", "folder"}, "-charset-in: cannot read 'folder': Is a directory"},
        {{"-charset-in", "odd.bin"},
         "-charset-in: 'odd.bin' holds 9 bytes, not a whole number of 8-byte characters"},
        {{"-charset-in", "empty.bin"},
         "-charset-in: 'empty.bin' holds 0 bytes, not a whole number of 8-byte characters"},
        {{"-charset-in", "bare.64c"},
         "-charset-in: 'bare.64c' holds 0 bytes, not a whole number of 8-byte characters"},
        {{"-charset-in", "odd.64c@4"},
         "-charset-in: 'odd.64c' holds 11 bytes, not a whole number of 8-byte characters"},
        {{"-charset-in", "font.bin@250"},
         "-charset-in: 16 characters from slot 250 do not fit in a set of 256 slots"},
        {{"-charset-in", "font.bin@50", "-s", "ECM"},
         "-charset-in: 16 characters from slot 50 do not fit in a set of 64 slots"},
        {{"-charset-in", "font.bin", "-nchars", "10"},
         "-charset-in: 16 characters from slot 0 do not fit in a set of 10 slots"},
        {{"-charset-in", "font.bin@256"},
         "-charset-in slot must be a whole number from 0 to 255 (got '256')"},
        {{"-charset-in", "font.bin@-1", "-nchars", "100"},
         "-charset-in slot must be a whole number from 0 to 99 (got '-1')"},
        {{"-charset-in", "font.bin@x"},
         "-charset-in slot must be a whole number from 0 to 255 (got 'x')"},
        {{"-charset-in", "font.bin@"},
         "-charset-in slot must be a whole number from 0 to 255 (got '')"},
        {{"-reserve", "0-256"},
         "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-255 (got '0-256')"},
        {{"-reserve", "10-5"},
         "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-255 (got '10-5')"},
        {{"-reserve", "0-63,,70", "-s", "ECM"},
         "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-63 (got "
         "'0-63,,70')"},
        {{"-reserve", "rows"},
         "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-255 (got 'rows')"},
        {{"-charset-in", "font.bin@8", "-reserve", "0-9,200-255"},
         "-reserve and -charset-in overlap at slot 8"},
        {{"-reserve", "0-127,128-255"}, "-reserve leaves no slot for the picture"},
        {{"-reserve", "0-63", "-s", "ECM"}, "-reserve leaves no slot for the picture"},
        {{"-char-colour", "-s", "ECM"}, "-char-colour works in HI and MC modes only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const auto run = tessel::test::run_tesselrun(
            with({"-i", "pic.png", "-c64", "-img"}, c.args), dir.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "Error: " + c.error + "\n");
        EXPECT_EQ(files_in(dir.path()), before);
    }
}

// ---- What the files hold ----

// Each case converts one or two busy pictures with fixed characters and reserved slots: the
// fixed characters stand byte for byte at their slots, reserved slots are zero and no map
// entry points there, the set file ends at the highest slot in use, and every map with the
// set draws its output picture. With one colour per character every map entry's D800 cell is
// its character's colour in _charcolours.bin.
TEST(CliFixed, FixedAndReservedSlotsHoldAndEveryMapDrawsItsPicture) {
    struct Case {
        std::string mode;
        Args options;  // besides the colours, -i and -reserve
        int fixed_count;
        int fixed_slot;
        std::vector<std::pair<int, int>> reserved;
        int pictures;
        std::string summary;
    };
    const Case cases[] = {
        {"HI",
         {"-nchars", "40", "-charset-in", "font.bin@4"},
         8,
         4,
         {{0, 3}, {30, 31}},
         1,
         "8 fixed (slots 4-11), 6 reserved (slots 0-3,30-31), 26 new, 0 free"},
        {"MC",
         {"-charset-in", "font.64c"},
         16,
         0,
         {{100, 119}},
         1,
         "16 fixed (slots 0-15), 20 reserved (slots 100-119), 48 new, 172 free"},
        {"ECM",
         {"-charset-in", "font.bin@60"},
         4,
         60,
         {{0, 15}},
         1,
         "4 fixed (slots 60-63), 16 reserved (slots 0-15), 44 new, 0 free"},
        {"HI",
         {"-nchars", "30", "-char-colour"},
         0,
         0,
         {},
         1,
         "30 new, 0 free; 1 colour per character"},
        {"MC",
         {"-nchars", "60", "-char-colour", "-charset-in", "font.64c@20"},
         10,
         20,
         {{50, 59}},
         2,
         "10 fixed (slots 20-29), 10 reserved (slots 50-59), 40 new, 0 free; 1 colour per "
         "character"},
        // Past 256 slots the maps take two bytes a block.
        {"HI",
         {"-nchars", "600", "-char-colour", "-charset-in", "font.bin@296"},
         4,
         296,
         {{0, 295}},
         2,
         "4 fixed (slots 296-299), 296 reserved (slots 0-295), 96 new, 204 free; 1 colour per "
         "character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.summary);
        TempDir dir;
        const Bytes font = font_bytes(c.fixed_count);
        tessel::test::write_bytes(dir / "font.bin", font);
        tessel::test::write_bytes(dir / "font.64c", with_address(font));
        const bool char_colour =
            std::find(c.options.begin(), c.options.end(), "-char-colour") != c.options.end();
        Args args = with(with(colour_args(c.mode), c.options), {"-o", "out", "-img", "-i"});
        for (int k = 0; k < c.pictures; ++k) {
            const std::string name = "pic" + std::to_string(k) + ".png";
            busy_picture(dir / name, 8, 6, k);
            args.push_back(name);
        }
        std::string reserve;
        for (const auto& [first, last] : c.reserved) {
            if (!reserve.empty()) reserve += ',';
            reserve += std::to_string(first);
            reserve += '-';
            reserve += std::to_string(last);
        }
        if (!reserve.empty()) args = with(args, {"-reserve", reserve});
        const auto run = tessel::test::run_tesselrun(args, dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;

        const Bytes charset = read_bytes(dir / "out_charset.bin");
        ASSERT_EQ(charset.size() % 8, 0u);
        const int slots = static_cast<int>(charset.size() / 8);
        EXPECT_TRUE(std::equal(font.begin(), font.end(), charset.begin() + c.fixed_slot * 8));
        for (const auto& [first, last] : c.reserved)
            if (first < slots) {
                EXPECT_TRUE(std::all_of(charset.begin() + first * 8,
                                        charset.begin() + std::min(last + 1, slots) * 8,
                                        [](std::uint8_t b) { return b == 0; }));
            }
        Bytes colours;
        if (char_colour) {
            colours = read_bytes(dir / "out_charcolours.bin");
            EXPECT_EQ(static_cast<int>(colours.size()), slots);
        } else {
            EXPECT_FALSE(fs::exists(dir / "out_charcolours.bin"));
        }
        int highest = 0;
        for (int k = 0; k < c.pictures; ++k) {
            const std::string prefix = c.pictures > 1 ? "out_0" + std::to_string(k) : "out";
            const Bytes map = read_bytes(dir / (prefix + "_charmap.bin"));
            EXPECT_EQ(map.size(), slots > 256 ? 96u : 48u);
            const std::vector<int> codes = map_codes(map, slots > 256);
            const Bytes d800 = read_bytes(dir / (prefix + "_d800.bin"));
            ASSERT_EQ(codes.size(), 48u);
            for (std::size_t block = 0; block < codes.size(); ++block) {
                const int slot = c.mode == "ECM" ? codes[block] & 63 : codes[block];
                highest = std::max(highest, slot);
                for (const auto& [first, last] : c.reserved)
                    EXPECT_FALSE(slot >= first && slot <= last) << "block " << block;
                if (char_colour) {
                    EXPECT_EQ(d800[block], colours.at(slot)) << "block " << block;
                }
            }
            EXPECT_EQ(decoded(registers_of(c.mode), charset, codes, d800, 8, 6),
                      png_picture(dir / (prefix + "_output.png")))
                << prefix;
        }
        EXPECT_LE(highest, slots - 1);
    }
}

// Every source syntax writes the character colours as the binary file holds them.
TEST(CliFixed, CharacterColoursAsSourceTextInEverySyntax) {
    TempDir dir;
    busy_picture(dir / "pic.png", 8, 6);
    const Args plain = with(colour_args("MC"), {"-i", "pic.png", "-char-colour", "-nchars", "24"});
    ASSERT_EQ(tessel::test::run_tesselrun(with(plain, {"-o", "bin"}), dir.path()).exit_code, 0);
    const Bytes colours = read_bytes(dir / "bin_charcolours.bin");
    ASSERT_EQ(colours.size(), 24u);
    std::string listed;  // "$0a,$0b" as the assemblers' byte lists hold them
    for (std::uint8_t b : colours) {
        static constexpr char HEX[] = "0123456789abcdef";
        listed += std::string(listed.empty() ? "" : ",") + "$" + HEX[b >> 4] + HEX[b & 15];
    }
    for (const char* syntax : {"kick", "acme", "64tass", "ca65", "c"}) {
        SCOPED_TRACE(syntax);
        const auto run = tessel::test::run_tesselrun(
            with(plain, {"-o", syntax, "-f", "t", "-asm", syntax}), dir.path());
        ASSERT_EQ(run.exit_code, 0) << run.out;
        const std::string ext = std::string(syntax) == "c" ? ".h" : ".asm";
        const std::string text =
            tessel::test::read_text(dir / (syntax + std::string("_charcolours") + ext));
        EXPECT_NE(text.find("char_colours"), std::string::npos) << text;
        EXPECT_NE(text.find("24 new, 0 free; 1 colour per character"), std::string::npos) << text;
        // Every byte after the label, in order, as $hh.
        const std::size_t note = text.find("char_colours");
        ASSERT_NE(note, std::string::npos) << text;
        const std::string data = text.substr(note);
        std::string bytes;
        const std::regex byte("(\\$|0x)([0-9a-f]{2})");
        for (auto m = std::sregex_iterator(data.begin(), data.end(), byte);
             m != std::sregex_iterator(); ++m)
            bytes += std::string(bytes.empty() ? "" : ",") + "$" + (*m)[2].str();
        EXPECT_EQ(bytes, listed) << text;
    }
}

// A set that fixed characters fill is a map-only conversion: with the characters of a plain
// conversion as the font, the map is the plain one (a block equal to a fixed character uses
// it) and no character is added; a font of 256 others draws the picture with those alone.
TEST(CliFixed, AFullSetOfFixedCharactersOnlyMaps) {
    TempDir dir;
    busy_picture(dir / "pic.png", 8, 6);
    const Args hi = with(colour_args("HI"), {"-i", "pic.png"});
    ASSERT_EQ(tessel::test::run_tesselrun(with(hi, {"-o", "plain"}), dir.path()).exit_code, 0);
    const Bytes plain_set = read_bytes(dir / "plain_charset.bin");
    const int used = static_cast<int>(plain_set.size() / 8);
    tessel::test::write_bytes(dir / "own.64c", with_address(plain_set));
    const auto own = tessel::test::run_tesselrun(
        with(hi, {"-o", "own", "-charset-in", "own.64c", "-nchars", std::to_string(used)}),
        dir.path());
    ASSERT_EQ(own.exit_code, 0) << own.out;
    EXPECT_NE(own.out.find(std::to_string(used) + " fixed (slots 0-" + std::to_string(used - 1) +
                           "), 0 new, 0 free"),
              std::string::npos)
        << own.out;
    for (const char* file : {"_charset.bin", "_charmap.bin", "_d800.bin"})
        EXPECT_EQ(read_bytes(dir / ("own" + std::string(file))),
                  read_bytes(dir / ("plain" + std::string(file))))
            << file;

    const Bytes font = font_bytes(256, 7);
    tessel::test::write_bytes(dir / "font.bin", font);
    const auto full = tessel::test::run_tesselrun(
        with(hi, {"-o", "full", "-img", "-charset-in", "font.bin"}), dir.path());
    ASSERT_EQ(full.exit_code, 0) << full.out;
    EXPECT_NE(full.out.find("256 fixed (slots 0-255), 0 new, 0 free"), std::string::npos)
        << full.out;
    EXPECT_EQ(read_bytes(dir / "full_charset.bin"), font);
    EXPECT_EQ(
        decoded(registers_of("HI"), font, map_codes(read_bytes(dir / "full_charmap.bin"), false),
                read_bytes(dir / "full_d800.bin"), 8, 6),
        png_picture(dir / "full_output.png"));
}

// 1:1 gives a fixed character to every block of its pattern and a slot of its own to every
// other block, counting the free slots; -optimise leaves the fixed characters where they are.
TEST(CliFixed, OneToOneAndOptimiseKeepTheFixedCharacters) {
    TempDir dir;
    busy_picture(dir / "pic.png", 8, 6);
    const Args hi = with(colour_args("HI"), {"-i", "pic.png"});
    ASSERT_EQ(tessel::test::run_tesselrun(with(hi, {"-o", "plain"}), dir.path()).exit_code, 0);
    const Bytes plain_set = read_bytes(dir / "plain_charset.bin");
    // The plain conversion's first four characters, at slot 100.
    const Bytes font(plain_set.begin(), plain_set.begin() + 32);
    tessel::test::write_bytes(dir / "font.bin", font);
    const Bytes plain_map = read_bytes(dir / "plain_charmap.bin");
    const long on_font =
        std::count_if(plain_map.begin(), plain_map.end(), [](int c) { return c < 4; });

    const auto one = tessel::test::run_tesselrun(
        with(hi, {"-o", "one", "-1to1", "-charset-in", "font.bin@100"}), dir.path());
    ASSERT_EQ(one.exit_code, 0) << one.out;
    const Bytes one_map = read_bytes(dir / "one_charmap.bin");
    for (std::size_t block = 0; block < one_map.size(); ++block)
        if (plain_map[block] < 4) {
            EXPECT_EQ(one_map[block], 100 + plain_map[block]) << block;
        }
    const long others = 48 - on_font;
    std::vector<int> own(one_map.begin(), one_map.end());
    std::sort(own.begin(), own.end());
    EXPECT_EQ(std::unique(own.begin(), own.end()) - own.begin(), others + 4);

    const auto short_of = tessel::test::run_tesselrun(
        with(hi, {"-o", "short", "-1to1", "-charset-in", "font.bin", "-nchars", "20"}), dir.path());
    EXPECT_EQ(short_of.exit_code, 1);
    EXPECT_NE(short_of.out.find(
                  "Error: 1:1 conversion needs one character per block — this image needs " +
                  std::to_string(others) + " new characters but only 16 of the 20 slots are free."),
              std::string::npos)
        << short_of.out;

    const auto optimised =
        tessel::test::run_tesselrun(with(hi, {"-o", "opt", "-optimise", "-img", "-nchars", "24",
                                              "-charset-in", "font.bin@10", "-reserve", "0-1"}),
                                    dir.path());
    ASSERT_EQ(optimised.exit_code, 0) << optimised.out;
    const Bytes opt_set = read_bytes(dir / "opt_charset.bin");
    ASSERT_EQ(opt_set.size(), 24u * 8);
    EXPECT_TRUE(std::equal(font.begin(), font.end(), opt_set.begin() + 80));
    const std::vector<int> opt_map = map_codes(read_bytes(dir / "opt_charmap.bin"), false);
    EXPECT_TRUE(std::none_of(opt_map.begin(), opt_map.end(), [](int c) { return c < 2; }));
    EXPECT_EQ(decoded(registers_of("HI"), opt_set, opt_map, read_bytes(dir / "opt_d800.bin"), 8, 6),
              png_picture(dir / "opt_output.png"));
}

// The other exports with one colour per character and reserved slots: the packed D800 map
// holds the same colours, the .prg shows the picture on the test C64, and the CharPad project
// colours per character (no tiles) and shows the picture too.
TEST(CliFixed, CompressProgramAndCharPadKeepOneColourPerCharacter) {
    TempDir dir;
    busy_picture(dir / "pic.png", 8, 6);
    tessel::test::write_bytes(dir / "font.bin", font_bytes(8));
    const Args args =
        with(colour_args("MC"), {"-i", "pic.png", "-char-colour", "-nchars", "64", "-charset-in",
                                 "font.bin@2", "-reserve", "0-1,60-63"});
    const auto run = tessel::test::run_tesselrun(
        with(args, {"-o", "out", "-img", "-c64", "-compress"}), dir.path());
    ASSERT_EQ(run.exit_code, 0) << run.out;
    ASSERT_EQ(tessel::test::run_tesselrun(with(args, {"-o", "plain"}), dir.path()).exit_code, 0);
    const Bytes d800 = read_bytes(dir / "plain_d800.bin");
    const Bytes packed = read_bytes(dir / "out_d800.bin");
    ASSERT_EQ(packed.size(), 24u);
    for (std::size_t block = 0; block < d800.size(); ++block)
        EXPECT_EQ((packed[block / 2] >> (block % 2 ? 0 : 4)) & 15, d800[block]) << block;

    const RgbImage output = png_picture(dir / "out_output.png");
    tessel::test::C64Machine machine;
    machine.load_prg(read_bytes(dir / "out.prg"));
    machine.sys(machine.basic_sys_address());
    machine.run_frames(5);
    EXPECT_TRUE(tessel::test::same_screen(machine.frame_runs().back().screen,
                                          tessel::test::expected_screen(output, 0), "prg"));

    ASSERT_EQ(
        tessel::test::run_tesselrun(with(args, {"-o", "pad", "-f", "ctm"}), dir.path()).exit_code,
        0);
    const tessel::test::CtmFile ctm = tessel::test::read_ctm(dir / "pad.ctm");
    EXPECT_EQ(ctm.colouring, 2);
    EXPECT_FALSE(ctm.tiles_on);
    EXPECT_EQ(tessel::test::render_ctm(ctm), output);
}

}  // namespace
