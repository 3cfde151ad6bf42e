// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <span>

#include "tessel/blocks.h"

namespace tessel {

// The two bit layouts of a character pattern.
//  HI (also ECM): bit 7 of a row byte is column 0; 1 draws fg, 0 draws bg.
//  MC: four 2-bit codes per row byte, bits 7-6 for columns 0-1 ... bits 1-0 for columns 6-7;
//      code 0 bg, 1 mc0, 2 mc1, 3 the block's colour-RAM colour.
class CharacterCodec {
  public:
    static Pattern encode_hi(const IndexBlock& pixels, int bg, int fg);
    static IndexBlock decode_hi(const Pattern& pattern, int bg, int fg);

    // Reads only the left pixel of each pair. Roles that share a colour encode it with the
    // highest of their codes; a colour matching no role encodes as 0.
    static Pattern encode_mc(const IndexBlock& pixels, int bg, int mc0, int mc1, int d800);
    static IndexBlock decode_mc(const Pattern& pattern, int bg, int mc0, int mc1, int d800);
    // Whether an MC pattern shows the colour-RAM colour anywhere (code 3).
    static bool mc_uses_colour_ram(const Pattern& pattern);

    // Edit distance between two byte strings, each byte one symbol.
    static int levenshtein(std::span<const std::uint8_t> first,
                           std::span<const std::uint8_t> second);
};

}  // namespace tessel
