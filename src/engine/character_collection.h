// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "coloured_search.h"
#include "substitute_search.h"
#include "tessel/charset_slots.h"
#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"

namespace tessel {

// The character set as the blocks of a conversion fill it, one picture after another:
// reuses a character with the same pattern (a fixed one first, the lowest slot of equals),
// puts a new one in the lowest free slot while there is one, and substitutes the closest
// existing one after that. A conversion keeps one collection for all its pictures, so a
// later picture reuses the characters of earlier ones and the first picture's choices are
// those it would make alone.
//
// A character's number is its slot. Fixed characters stay as loaded, reserved slots stay
// empty, and new characters take free slots through one rule (_take_slot).
//
// With one colour per character, a character's colour is that of the first block drawing it
// (a block whose pattern shows no colour-RAM pixel fits any), a block of its pattern in
// another colour takes a copy in a new slot, and every block takes its character's colour:
// choose sets it into the block's colours.
//
// Only one thread chooses while the set may change; once it is settled, any thread may choose
// through choose_from_full, each with a scratch of its own.
class CharacterCollection {
  public:
    struct Scratch {
        SubstituteSearch::Scratch plain;
        ColouredSearch::Scratch coloured;
    };

    struct Plan {
        CharsetSlots slots;     // the set's slots, fixed and reserved ones marked
        FixedCharacters fixed;  // the characters of the fixed slots
        bool one_to_one = false;
        bool char_colour = false;
    };

    // substitutes are judged in the palette's colours.
    CharacterCollection(ScreenMode mode, Plan plan, DitherMethod dither, const Palette& palette);

    // Whether no choice can change the set any more: no free slot, no fixed character waiting
    // for its colour, and not 1:1 (which counts its shortfall).
    bool settled() const { return _free == 0 && _uncoloured == 0 && !_one_to_one; }
    int free_slots() const { return _free; }
    // 1:1: the blocks that needed a slot of their own when none was free.
    int shortfall() const { return _shortfall; }

    // The character of a block with this pattern and these colours, made at origin when new;
    // with one colour per character, ci takes the character's colour.
    int choose(const Pattern& pattern, ColourInfo& ci, CharacterOrigin origin, Scratch& scratch);
    // Set settled: the same. The block's pattern is not remembered, so a later block with the
    // same pattern is substituted afresh.
    int choose_from_full(const Pattern& pattern, ColourInfo& ci, Scratch& scratch) const;

    // Per slot of the set: the character (zero bytes where none), the block that made it
    // (picture -1 where none did), its colour with one colour per character (-1 where none).
    const std::vector<Pattern>& charset() const { return _charset; }
    const std::vector<CharacterOrigin>& origins() const { return _origins; }
    const std::vector<int>& colours() const { return _colour; }
    const CharsetSlots& slots() const { return _slots; }

  private:
    static constexpr int NONE = -1;

    // The colour-RAM colour a block needs of its character; NONE when its pattern shows none.
    int _needed_colour(const Pattern& pattern, const ColourInfo& ci) const;
    // The first slot of this pattern the block may use as it is; NONE when there is none.
    int _exact(const Pattern& pattern, int needed) const;
    int _substitute(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const;
    // A new character in the lowest free slot.
    int _take_slot(const Pattern& pattern, CharacterOrigin origin, int colour);
    // Adds a character of a slot to the lookups and the search.
    void _add(int slot, int colour);
    void _give_colour(int slot, int colour);
    void _show_colour(int slot, ColourInfo& ci) const;

    ScreenMode _mode;
    bool _one_to_one;
    bool _char_colour;
    DitherMethod _dither;
    CharsetSlots _slots;
    int _free = 0;
    int _next_free = NONE;
    int _uncoloured = 0;  // fixed characters still waiting for a colour
    int _shortfall = 0;
    std::vector<Pattern> _charset;
    std::vector<CharacterOrigin> _origins;
    std::vector<int> _colour;
    std::unordered_map<std::uint64_t, int> _by_pattern;  // pattern key -> first slot
    std::vector<int> _same_next;  // per slot: the next slot of the same pattern, or NONE
    std::vector<int> _candidate;  // per slot: its number in the search, or NONE
    std::vector<int> _slot_of;    // per candidate of the search: its slot
    SubstituteSearch _search;
    ColouredSearch _coloured;
};

}  // namespace tessel
