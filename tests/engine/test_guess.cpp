// SPDX-License-Identifier: MIT

// Colour guessing on small fixture pictures.

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tessel/converter.h"
#include "tessel/errors.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::make_palette_image;

// Draws small pictures whose block contents are known, saves them as PNGs and checks the colours,
// score and total that the guesses return for each screen mode. Tests give picture() a function
// from pixel to palette index; it writes the image into the test's own temporary directory and
// returns the path for a Converter guess. The score counts the 8 by 8 blocks that the guessed
// colours can show, the total counts the whole blocks. The last tests cover the settings update
// through guess_colours and files that cannot be read.
class GuessTest : public ::testing::Test {
  protected:
    fs::path picture(int w, int h, const std::function<int(int, int)>& index) {
        // The file name is fixed, so a second call in the same test overwrites the first picture.
        // Finish guessing from one path before drawing the next.
        return test::write_png(dir / "in.png", make_palette_image(w, h, index));
    }
    test::TempDir dir;
};

// Block (bx, by) of a picture blocks_x blocks wide.
int block_of(int x, int y, int blocks_x) {
    // Integer division drops the position inside the block: in a picture 3 blocks wide, pixel (9,
    // 10) gives 1 * 3 + 1 = 4.
    return y / 8 * blocks_x + x / 8;
}

TEST_F(GuessTest, McBlackAndWhiteFitsTheFirstCandidate) {
    // Makes a checkerboard of 4 by 2 solid blocks. With black alone shared, a white block takes
    // its 1 from colour RAM, so the very first triple already fits all eight.
    const auto path = picture(32, 16, [](int x, int y) { return (x / 8 + y / 8) % 2 ? 1 : 0; });
    const McGuess g = Converter::guess_mc_colours(path, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ((std::array{g.bg, g.mc0, g.mc1}), (std::array{0, 0, 0}));
    EXPECT_EQ(g.score, 8);
    EXPECT_EQ(g.total, 8);
}

TEST_F(GuessTest, McExtraColourMustComeFromColourRam) {
    // Every block holds 0, 1 and 8: 8 cannot be a block's own colour, so it must be shared.
    const auto path = picture(24, 8, [](int x, int) {
        // Three neighbouring columns hold the three colours, so an 8 pixel wide block has them all
        // wherever it starts.
        return x % 3 == 0 ? 0 : x % 3 == 1 ? 1 : 8;
    });
    const McGuess g = Converter::guess_mc_colours(path, tessel::test::DEFAULT_PALETTE);
    // A repeated last value means that fewer than three different colours are shared. Here 0 and 8
    // are, and 1 is left to colour RAM; sharing 1 and 8 would fit as well, but 0 comes first.
    EXPECT_EQ((std::array{g.bg, g.mc0, g.mc1}), (std::array{0, 8, 8}));
    EXPECT_EQ(g.score, 3);
}

TEST_F(GuessTest, McNothingFitsKeepsTheLowestSingleColour) {
    // Five colours per block, starting at colour 2: no triple leaves fewer than two extras.
    const auto path = picture(16, 16, [](int x, int) { return 2 + x % 5; });
    const McGuess g = Converter::guess_mc_colours(path, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ((std::array{g.bg, g.mc0, g.mc1, g.score, g.total}), (std::array{2, 2, 2, 0, 4}));
}

TEST_F(GuessTest, McKeepsTheFirstOfEquallyGoodCandidates) {
    // Blocks in {3, 9}, {3, 10} and {4, 9, 10}: the pair (9, 10, 10) fits all three (3 and
    // 4 come from colour RAM), and so does the later triple (3, 9, 10).
    const auto path = picture(24, 8, [](int x, int y) {
        const int block = x / 8;
        const int i = (x + y) % 3;
        if (block == 0) return i ? 3 : 9;
        if (block == 1) return i ? 3 : 10;
        return i == 0 ? 9 : i == 1 ? 10 : 4;
    });
    const McGuess g = Converter::guess_mc_colours(path, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ(g.score, 3);
    // By plain number order (3, 9, 10) would win, so this pins that pairs are preferred to
    // triples. One shared colour is not enough: with 9 alone, block 1 would need 10 from colour
    // RAM, which only gives 0 to 7.
    EXPECT_EQ((std::array{g.bg, g.mc0, g.mc1}), (std::array{9, 10, 10}));
}

TEST_F(GuessTest, HiBackgroundIsTheMostFrequentPixelColourLowestFirst) {
    // Both colours cover 64 pixels. Colour 5 is met first, so a result of 3 shows that the lower
    // index decides the tie, not the position.
    const auto path = picture(16, 8, [](int x, int) { return x < 8 ? 5 : 3; });
    const HiGuess g = Converter::guess_hi_colours(path, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ(g.bg, 3);
    EXPECT_EQ(g.score, 2);
    EXPECT_EQ(g.total, 2);
}

TEST_F(GuessTest, HiCountsEdgePixelsForTheBackgroundButNotForBlocks) {
    // 100 x 100: 12 x 12 whole blocks. Inside, colours 3 and 5 tie; the partial edge strip
    // is 5, which breaks the tie. Blocks are 3 / 5 / 3+5 mixes: all have at most two colours.
    const auto path = picture(100, 100, [](int x, int y) {
        if (x >= 96 || y >= 96) return 5;
        return x < 48 ? 3 : 5;
    });
    const HiGuess g = Converter::guess_hi_colours(path, tessel::test::DEFAULT_PALETTE);
    // The 96 by 96 inside gives 4608 pixels to each colour and the edge adds 784 to colour 5. Were
    // the edge left out, the tie would go to 3.
    EXPECT_EQ(g.bg, 5);
    // 100 / 8 rounds down to 12 each way; counting the cut blocks too would give 13 * 13 = 169.
    EXPECT_EQ(g.total, 144);
    EXPECT_EQ(g.score, 144);
}

TEST_F(GuessTest, HiScoreCountsBlocksWithAtMostTwoColours) {
    const auto path = picture(24, 8, [](int x, int) {
        const int block = x / 8;
        // The blocks hold one, two and three colours in turn, so the last is the one that must not
        // count.
        return block == 0 ? 1 : block == 1 ? (x % 2 ? 1 : 2) : x % 3;
    });
    EXPECT_EQ(Converter::guess_hi_colours(path, tessel::test::DEFAULT_PALETTE).score, 2);
}

TEST_F(GuessTest, EcmOrdersBackgroundsByBlockCountThenFirstMet) {
    struct Case {
        const char* what;
        std::function<int(int, int)> index;
        std::array<int, 4> expected;
    };
    const Case cases[] = {
        // Colour 4 is in three blocks, colour 2 in one.
        {"more blocks",
         [](int x, int y) { return block_of(x, y, 3) == 1 && x % 2 ? 2 : 4; },
         {4, 2, 2, 2}},
        // Colours 6, 1 and 0 each in one block: the order they are met in.
        {"first met",
         [](int x, int y) { return block_of(x, y, 3) == 0   ? 6
                                   : block_of(x, y, 3) == 1 ? 1
                                                            : 0; },
         {6, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        // Draws and guesses in one step, because the next case writes over the same file.
        const EcmGuess g =
            Converter::guess_ecm_colours(picture(24, 8, c.index), tessel::test::DEFAULT_PALETTE);
        EXPECT_EQ((std::array{g.bg0, g.bg1, g.bg2, g.bg3}), c.expected) << c.what;
        EXPECT_EQ(g.total, 3) << c.what;
    }
}

TEST_F(GuessTest, EcmScoreAllowsAnyBackgroundsPlusOneMoreColour) {
    // Block 0 holds the four backgrounds only, block 1 four backgrounds and one more,
    // block 2 two colours that are no background.
    const auto path = picture(24, 8, [](int x, int y) {
        // Taking x within the block makes each block start at i = 0, and the shift by y spreads
        // all five values over it. The first row therefore meets 1, 2, 3 and 4 in that order.
        const int block = x / 8, i = (x % 8 + y) % 5;
        if (block == 0) return std::array{1, 2, 3, 4, 4}[i];
        if (block == 1) return std::array{1, 2, 3, 4, 9}[i];
        return i % 2 ? 12 : 13;
    });
    const EcmGuess g = Converter::guess_ecm_colours(path, tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ((std::array{g.bg0, g.bg1, g.bg2, g.bg3}), (std::array{1, 2, 3, 4}));
    // Colours 1 to 4 are in two blocks each and so beat 9, 12 and 13, which are in one. Block 1
    // then has only 9 left over and counts; block 2 has both 12 and 13 left over and does not.
    EXPECT_EQ(g.score, 2);
}

TEST_F(GuessTest, TransparentPixelsCountAsBlack) {
    test::RawPng png;
    png.width = png.height = 8;
    png.colour_type = 6;
    for (int i = 0; i < 64; ++i)  // white, but fully transparent except the first row
        png.raw.insert(png.raw.end(), {255, 255, 255, std::uint8_t(i < 8 ? 255 : 0)});
    test::write_bytes(dir / "clear.png", test::encode_raw_png(png));
    // 56 clear pixels outweigh the 8 white ones only if they are read as black; by their stored
    // colour the answer would be 1.
    EXPECT_EQ(Converter::guess_hi_colours(dir / "clear.png", tessel::test::DEFAULT_PALETTE).bg, 0);
    const McGuess mc =
        Converter::guess_mc_colours(dir / "clear.png", tessel::test::DEFAULT_PALETTE);
    EXPECT_EQ((std::array{mc.bg, mc.mc0, mc.mc1}), (std::array{0, 0, 0}));
    const EcmGuess ecm =
        Converter::guess_ecm_colours(dir / "clear.png", tessel::test::DEFAULT_PALETTE);
    // Both colours are in the single block, and white fills its top row, yet black leads. Within
    // one block the order does not follow pixel position.
    EXPECT_EQ((std::array{ecm.bg0, ecm.bg1}), (std::array{0, 1}));
}

TEST_F(GuessTest, PicturesWithoutAWholeBlockScoreNothing) {
    // One picture is too narrow for a block and the other too low, so each direction is tested
    // alone.
    for (auto [w, h] : {std::pair{7, 20}, std::pair{20, 7}}) {
        const auto path = picture(w, h, [](int, int) { return 9; });
        const McGuess mc = Converter::guess_mc_colours(path, tessel::test::DEFAULT_PALETTE);
        EXPECT_EQ((std::array{mc.bg, mc.mc0, mc.mc1, mc.score, mc.total}),
                  (std::array{0, 0, 0, 0, 0}));
        const HiGuess hi = Converter::guess_hi_colours(path, tessel::test::DEFAULT_PALETTE);
        // The background still comes from counting pixels, so it is 9 even without a block,
        // whereas the other two modes fall back to 0.
        EXPECT_EQ((std::array{hi.bg, hi.score, hi.total}), (std::array{9, 0, 0}));
        const EcmGuess ecm = Converter::guess_ecm_colours(path, tessel::test::DEFAULT_PALETTE);
        EXPECT_EQ((std::array{ecm.bg0, ecm.bg1, ecm.bg2, ecm.bg3, ecm.score, ecm.total}),
                  (std::array{0, 0, 0, 0, 0, 0}));
    }
}

// Both front ends guess through guess_colours: the mode's guess, put into the settings.
TEST_F(GuessTest, GuessColoursPutsTheModesGuessIntoTheSettings) {
    const auto path = picture(32, 16, [](int x, int y) { return (x + 2 * y) % 5 + 3 * (x / 8); });
    ColourCensus census;
    // The census is filled once and serves all three modes, so it must be built with the same
    // palette as the direct guesses it is compared with.
    census.add(SourcePicture::load(path, SourcePicture::Extras::None, Palette()), Palette());
    const McGuess mc = Converter::guess_mc_colours(path, Palette());
    const HiGuess hi = Converter::guess_hi_colours(path, Palette());
    const EcmGuess ecm = Converter::guess_ecm_colours(path, Palette());
    for (const ScreenMode mode : SCREEN_MODES) {
        SCOPED_TRACE(std::string(screen_mode_name(mode)));
        ConversionSettings settings;
        settings.mode = mode;
        // A start value of 13 exposes fields that the guess fails to write: HI and ECM must set
        // mc0 and mc1 back to 0.
        settings.bg = settings.mc0 = settings.mc1 = 13;
        const ColourGuess guess = Converter::guess_colours(settings, census);
        // Read only after guess_colours, which changes the settings in place.
        const std::array colours{settings.bg, settings.mc0, settings.mc1};
        switch (mode) {
            case ScreenMode::MC:
                ASSERT_TRUE(std::holds_alternative<McGuess>(guess));
                EXPECT_EQ(colours, (std::array{mc.bg, mc.mc0, mc.mc1}));
                EXPECT_EQ(settings.ecm_bgs, std::nullopt);
                break;
            case ScreenMode::HI:
                ASSERT_TRUE(std::holds_alternative<HiGuess>(guess));
                EXPECT_EQ(colours, (std::array{hi.bg, 0, 0}));
                EXPECT_EQ(settings.ecm_bgs, std::nullopt);
                break;
            case ScreenMode::ECM:
                ASSERT_TRUE(std::holds_alternative<EcmGuess>(guess));
                EXPECT_EQ(colours, (std::array{ecm.bg0, 0, 0}));
                EXPECT_EQ(settings.ecm_bgs, (EcmBackgrounds{ecm.bg0, ecm.bg1, ecm.bg2, ecm.bg3}));
                EXPECT_EQ(std::get<EcmGuess>(guess).score, ecm.score);
                break;
        }
    }
}

TEST_F(GuessTest, UnreadablePicturesRaiseTheLoadersError) {
    // Only the 8 byte signature and two more bytes, too few for even a chunk's length field.
    test::write_bytes(dir / "bad.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
    EXPECT_THROW(Converter::guess_mc_colours(dir / "bad.png", tessel::test::DEFAULT_PALETTE),
                 Error);
    EXPECT_THROW(Converter::guess_hi_colours(dir / "missing.png", tessel::test::DEFAULT_PALETTE),
                 FileError);
}

}  // namespace
}  // namespace tessel
