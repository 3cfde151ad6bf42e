// SPDX-License-Identifier: MIT

#pragma once

// A better character set under the budget. The conversion keeps the first characters it
// meets and maps every later block to the closest of them; when a picture has more distinct
// blocks than the budget allows, this module chooses the characters and the block-to-
// character map again, to lower the total squared RGB error of the reconstructed picture
// against the source picture. It starts from the conversion's own result and improves it in
// rounds, so the result is never worse than the one it was given.
//
// Plain data in, plain data out: the module knows nothing of files, front ends or the
// Converter's state, and leaves its inputs untouched.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"
#include "tessel/palette.h"
#include "tessel/progress.h"
#include "tessel/settings.h"

namespace tessel {

// Which patterns a character may take.
enum class CharacterShapes {
    // Any pattern: every character is rebuilt, pixel by pixel (pair by pair in MC), from
    // the blocks it draws. For pictures quantised without dithering.
    Free,
    // Only patterns that some block's own processing produced, so that a dithered picture
    // keeps the texture its method gave it.
    FromBlocks,
};

// Free for nearest-colour quantisation ("None", "Levenshtein"), FromBlocks for every
// dithering method.
constexpr CharacterShapes shapes_for(DitherMethod method) {
    return method == DitherMethod::None || method == DitherMethod::Levenshtein
               ? CharacterShapes::Free
               : CharacterShapes::FromBlocks;
}

// One picture of a finished conversion, after every block is processed and before the
// pictures are rendered. Every per-block list is in block order (row by row) and has one
// entry per block.
struct CharsetPicture {
    // The padded source picture the conversion started from: chars_x * 8 by chars_y * 8
    // pixels, 8-bit RGB, rows top to bottom.
    std::span<const std::uint8_t> pixels;
    int chars_x = 0;
    int chars_y = 0;
    // The colours block processing chose for each block. They are kept; see
    // OptimisedCharset::block_ci for the one field that may change.
    std::span<const ColourInfo> block_ci;
    // Each block's own pattern, as block processing encoded it.
    std::span<const Pattern> block_patterns;
    // The conversion's map: each block's character.
    std::span<const int> char_map;
};

// The pictures of one conversion sharing one character set. Their blocks are numbered
// through the pictures in order: the first picture's from 0, the next picture's after them.
// A block's neighbours (whose choices it tries as candidates) are those of the pictures
// stacked into one grid when they are equally wide, else of all blocks in one column.
struct CharsetProblem {
    ScreenMode mode = ScreenMode::HI;
    std::span<const CharsetPicture> pictures;
    // The conversion's character set, which the maps point into.
    std::span<const Pattern> charset;
    // The character budget (ECM: at most c64::ECM_MAX_CHARS, lowered to it if larger).
    int budget = 0;
    // The first `fixed` characters are fixed: they stay as they are, keep their numbers and
    // are never given away, though blocks may move to and from them.
    int fixed = 0;
    CharacterShapes shapes = CharacterShapes::Free;
    // The colours the errors are measured in: the conversion's palette.
    Palette palette;
};

struct OptimisedCharset {
    // At most budget characters: the fixed ones first, as given (first_use {-1, 0} for one no
    // block draws), then the others in order of first use, none like an earlier one. The blank
    // character (eight zero bytes) of a full set (64 in ECM, 256 otherwise) is kept, last if
    // no block draws it any more, so that a result the .prg export could fill around stays
    // one it can.
    std::vector<Pattern> charset;
    // Per picture, per block: its character.
    std::vector<std::vector<int>> char_maps;
    // The first block that each character draws, indexed by character number.
    std::vector<CharacterOrigin> first_use;
    // Per picture, per block: the given colours, except in MC, where a block's colour-RAM
    // colour is its effective colour as block processing defines it, now for the character
    // it draws: the colour block processing chose for it when the character uses code 3,
    // otherwise 0. In HI and ECM the colours are the given ones. The D800 map follows from
    // these records as ever.
    std::vector<std::vector<ColourInfo>> block_ci;
    // Total squared RGB error of the reconstructed pictures against the sources, before and
    // after; after < before.
    std::int64_t error_before = 0;
    std::int64_t error_after = 0;
    int rounds = 0;  // improvement rounds run
};

// The improved character set, or nothing when there is nothing to improve: the pictures have
// no more distinct blocks than the budget (as always in 1:1 mode, where every block has its
// own character), or no better set was found. Deterministic: the same problem gives the
// same result on every run and machine. Throws std::invalid_argument when a picture's
// lists do not fit its grid. progress hears of the optimiser's own steps.
std::optional<OptimisedCharset> optimise_charset(const CharsetProblem& problem,
                                                 const ProgressCallback& progress = {});

}  // namespace tessel
