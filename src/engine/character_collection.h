// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "substitute_search.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"

namespace tessel {

// The character set as the blocks of a conversion fill it, one picture after another:
// reuses a character with the same pattern, puts a new one in the next free slot while the
// budget lasts, and substitutes the closest existing one after that. A conversion keeps one
// collection for all its pictures, so a later picture reuses the characters of earlier ones
// and the first picture's choices are those it would make alone.
//
// A character's number is its slot. Slots are handed out by one rule (_take_slot), so that
// slots the collection does not fill itself can later be kept out of it.
//
// Only one thread chooses while the set grows; once it is full, any thread may choose
// through choose_from_full, each with a scratch of its own.
class CharacterCollection {
  public:
    using Scratch = SubstituteSearch::Scratch;

    // budget as applied (see applied_budget); substitutes are judged in the palette's colours.
    CharacterCollection(ScreenMode mode, int budget, bool one_to_one, DitherMethod dither,
                        const Palette& palette);

    bool full() const { return static_cast<int>(_charset.size()) >= _budget; }
    // The character of a block with this pattern and these colours, made at origin when new.
    int choose(const Pattern& pattern, const ColourInfo& ci, CharacterOrigin origin,
               Scratch& scratch);
    // Budget full: substitute. The block keeps its own colours, and its pattern is not
    // remembered, so a later block with the same pattern is substituted afresh.
    int choose_from_full(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const;

    // Per slot: the character, and the block that made it.
    const std::vector<Pattern>& charset() const { return _charset; }
    const std::vector<CharacterOrigin>& origins() const { return _origins; }

  private:
    int _take_slot() const { return static_cast<int>(_charset.size()); }

    int _budget;
    bool _one_to_one;
    DitherMethod _dither;
    std::vector<Pattern> _charset;
    std::vector<CharacterOrigin> _origins;
    std::unordered_map<std::uint64_t, int> _by_pattern;  // pattern key -> first character
    SubstituteSearch _search;
};

}  // namespace tessel
