// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "substitute_search.h"
#include "tessel/conversion_result.h"
#include "tessel/image.h"
#include "tessel/progress.h"

namespace tessel {

// The character set as the blocks of a conversion fill it, one picture after another:
// reuses a character with the same pattern, creates one while the budget lasts, and
// substitutes the closest existing one after that. A conversion of several pictures keeps
// one collection for all of them, so a later picture reuses the characters of earlier ones
// and the first picture's choices are those it would make alone.
//
// Only one thread chooses while the set grows; once it is full, any thread may choose
// through choose_from_full, each with a scratch of its own.
class CharacterCollection {
  public:
    using Scratch = SubstituteSearch::Scratch;
    // Where a character was created: the picture (counted from 0) and its block.
    struct Origin {
        int picture = 0;
        int block = 0;
    };

    // budget as applied (see applied_budget); substitutes are judged in the palette's colours.
    CharacterCollection(ScreenMode mode, int budget, bool one_to_one, DitherMethod dither,
                        const Palette& palette);

    bool full() const { return static_cast<int>(_charset.size()) >= _budget; }
    int choose(const Pattern& pattern, const ColourInfo& ci, Origin origin, Scratch& scratch);
    // Budget full: substitute. The block keeps its own colours, and its pattern is not
    // remembered, so a later block with the same pattern is substituted afresh.
    int choose_from_full(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const;

    // In order of creation: a character's number.
    const std::vector<Pattern>& charset() const { return _charset; }
    const std::vector<Origin>& origins() const { return _origins; }

  private:
    int _budget;
    bool _one_to_one;
    DitherMethod _dither;
    std::vector<Pattern> _charset;
    std::vector<Origin> _origins;
    std::unordered_map<std::uint64_t, int> _by_pattern;  // pattern key -> first character
    SubstituteSearch _search;
};

// Every block's colours, pattern and character into the result (block_ci, d800_map,
// char_map, charset, first_block, n_chars), given its settings and geometry and the picture
// padded to whole blocks. Returns each block's own pattern, which its character may only
// approximate once the budget is full. Progress counts one step per block, out of
// progress_total (later steps may follow the blocks).
//
// Blocks are processed on worker threads as well as the calling thread, but characters are
// chosen in block order on the calling thread, which also reports progress after every
// block; so the result is the same on any number of threads. Once the budget is full the
// character set no longer changes, and the workers also choose the substitutes of the
// blocks they process. A progress callback that throws stops the workers; the exception
// passes on once they have all finished.
//
// nearest, when not empty, holds the nearest palette colour of every pixel of image, which
// spares HI and ECM from working them out.
std::vector<Pattern> process_blocks_in_order(ConversionResult& r, const RgbImage& image,
                                             std::span<const std::uint8_t> nearest,
                                             const ProgressCallback& progress, int progress_total);

// The same for picture number `picture` of several, its characters chosen from and added to
// the collection; r's char_map, block_ci, d800_map are filled, its charset, first_block and
// n_chars are left to the caller. Progress counts the picture's blocks, out of their number.
std::vector<Pattern> process_picture_blocks(ConversionResult& r, const RgbImage& image,
                                            std::span<const std::uint8_t> nearest,
                                            CharacterCollection& characters, int picture,
                                            const ProgressCallback& progress);

}  // namespace tessel
