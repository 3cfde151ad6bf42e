// SPDX-License-Identifier: MIT

#include "tessel/encoding.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace tessel {

namespace {

// Turns blocks of colour indices into bit patterns, one byte per row with the leftmost pixel in
// the highest bits, and back again. The hi pair of methods spends one bit on each pixel; the mc
// pair spends two bits on each pair of pixels, so it halves the horizontal resolution. Encoder and
// decoder must agree on the code of each role, which mc_codes and the table in decode_mc both
// spell out. The edit distance at the end is independent of them and works on plain byte
// sequences.
constexpr int PAIRS = BLOCK_SIZE / 2;  // MC pixel pairs per row

// The MC code of each role's colour; a later role overrides an earlier one with the same
// colour, so coinciding colours take the highest code.
std::array<int, c64::COLOURS> mc_codes(int bg, int mc0, int mc1, int d800) {
    std::array<int, c64::COLOURS> code{};  // colours matching no role encode as 0
    // The roles index the array unchecked, so each must be a valid colour index. With bg and d800
    // both 5, code[5] ends as 3, which still decodes to colour 5.
    code[bg] = 0;
    code[mc0] = 1;
    code[mc1] = 2;
    code[d800] = 3;
    return code;
}

}  // namespace

Pattern CharacterCodec::encode_hi(const IndexBlock& pixels, int bg, int /*fg*/) {
    Pattern pattern{};
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        std::uint8_t byte = 0;
        // Whatever differs from bg sets its bit, so a third colour would decode as fg. With bg 0,
        // the row 0 0 1 1 0 0 0 1 gives 0x31.
        for (int c = 0; c < BLOCK_SIZE; ++c)
            if (pixels[r][c] != bg) byte |= static_cast<std::uint8_t>(0x80 >> c);
        pattern[r] = byte;
    }
    return pattern;
}

IndexBlock CharacterCodec::decode_hi(const Pattern& pattern, int bg, int fg) {
    IndexBlock pixels{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int c = 0; c < BLOCK_SIZE; ++c)
            pixels[r][c] = (pattern[r] & (0x80 >> c)) ? fg : bg;
    return pixels;
}

Pattern CharacterCodec::encode_mc(const IndexBlock& pixels, int bg, int mc0, int mc1, int d800) {
    const auto code = mc_codes(bg, mc0, mc1, d800);
    Pattern pattern{};
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        std::uint8_t byte = 0;
        for (int pair = 0; pair < PAIRS; ++pair) {
            // The left pixel speaks for its pair; a differing right pixel is lost.
            const int colour = pixels[r][2 * pair];
            const int value = (colour >= 0 && colour < c64::COLOURS) ? code[colour] : 0;
            // Codes 1, 0, 3, 2 from left to right give 01 00 11 10, which is 0x4E.
            byte |= static_cast<std::uint8_t>(value << (6 - 2 * pair));
        }
        pattern[r] = byte;
    }
    return pattern;
}

IndexBlock CharacterCodec::decode_mc(const Pattern& pattern, int bg, int mc0, int mc1, int d800) {
    const int colour_of[4] = {bg, mc0, mc1, d800};
    IndexBlock pixels{};
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        for (int pair = 0; pair < PAIRS; ++pair) {
            const int colour = colour_of[(pattern[r] >> (6 - 2 * pair)) & 3];
            pixels[r][2 * pair] = colour;
            pixels[r][2 * pair + 1] = colour;
        }
    }
    return pixels;
}

bool CharacterCodec::mc_uses_colour_ram(const Pattern& pattern) {
    // Bits are tested in aligned pairs: 0x18 is 00 01 10 00 and does not count, although two
    // neighbouring bits are set.
    for (std::uint8_t row : pattern)
        for (int pair = 0; pair < PAIRS; ++pair)
            if ((row >> (2 * pair) & 3) == 3) return true;
    return false;
}

int CharacterCodec::levenshtein(std::span<const std::uint8_t> first,
                                std::span<const std::uint8_t> second) {
    // Wagner-Fischer in one row of len(second) + 1 cells.
    std::vector<int> row(second.size() + 1);
    std::iota(row.begin(), row.end(), 0);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The cell up and to the left is overwritten before its right neighbour needs it, so its
        // old value is carried along here.
        int diagonal = row[0];
        row[0] = static_cast<int>(i + 1);
        for (std::size_t j = 1; j <= second.size(); ++j) {
            const int above = row[j];
            row[j] = std::min(
                {above + 1, row[j - 1] + 1, diagonal + (first[i] == second[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace tessel
