// SPDX-License-Identifier: MIT
#include "character_collection.h"

#include "tessel/blocks.h"
#include "tessel/encoding.h"

namespace tessel {

// Gives each block a slot by trying an exact pattern match, then a free slot, then the closest
// existing character. Every character enters through _add, which keeps the pattern lookup, the
// chains of equal patterns and the search's candidate numbers in step. choose may change all of
// these, while choose_from_full only reads them and so relies on the set being settled.
CharacterCollection::CharacterCollection(ScreenMode mode, Plan plan, DitherMethod dither,
                                         const Palette& palette)
    : _mode(mode),
      _one_to_one(plan.one_to_one),
      _char_colour(plan.char_colour),
      _dither(dither),
      _slots(std::move(plan.slots)),
      _free(_slots.count(SlotUse::Free)),
      _next_free(_slots.next_free()),
      _charset(static_cast<std::size_t>(_slots.size())),
      _origins(static_cast<std::size_t>(_slots.size()), CharacterOrigin{NONE, 0}),
      _colour(static_cast<std::size_t>(_slots.size()), NONE),
      _same_next(static_cast<std::size_t>(_slots.size()), NONE),
      _candidate(static_cast<std::size_t>(_slots.size()), NONE),
      _search(mode, palette),
      _coloured(mode, palette) {
    // Fixed characters first, in slot order: an equal pattern finds the lowest of them.
    for (std::size_t k = 0; k < plan.fixed.patterns.size(); ++k) {
        const int slot = plan.fixed.slot + static_cast<int>(k);
        _charset[static_cast<std::size_t>(slot)] = plan.fixed.patterns[k];
        // The pattern must already be in _charset, where _add reads it. _free needs no change, as
        // the plan's slots were marked before they were counted.
        _add(slot, NONE);
    }
    // Holds settled() false until _give_colour has coloured each fixed character.
    if (_char_colour) _uncoloured = static_cast<int>(plan.fixed.patterns.size());
}

int CharacterCollection::choose(const Pattern& pattern, ColourInfo& ci, CharacterOrigin origin,
                                Scratch& scratch) {
    if (settled()) return choose_from_full(pattern, ci, scratch);
    const int needed = _needed_colour(pattern, ci);
    int slot = _exact(pattern, needed);
    if (slot == NONE && _free > 0) {
        // A pattern that needs no colour still gets the block's own one, so that later blocks find
        // a definite colour on the character.
        slot = _take_slot(pattern, origin, needed == NONE ? colour_ram_colour(_mode, ci) : needed);
    } else if (slot == NONE) {
        if (_one_to_one) ++_shortfall;
        slot = _substitute(pattern, ci, scratch);
    }
    // A character loaded without a colour takes this block's, whether matched or substituted. This
    // must precede _show_colour, which would otherwise write -1 into ci.
    if (_char_colour && _colour[static_cast<std::size_t>(slot)] == NONE)
        _give_colour(slot, needed == NONE ? colour_ram_colour(_mode, ci) : needed);
    _show_colour(slot, ci);
    return slot;
}

int CharacterCollection::choose_from_full(const Pattern& pattern, ColourInfo& ci,
                                          Scratch& scratch) const {
    // No colour has to be given here: in a settled set no fixed character is still waiting for
    // one.
    int slot = _exact(pattern, _needed_colour(pattern, ci));
    if (slot == NONE) slot = _substitute(pattern, ci, scratch);
    _show_colour(slot, ci);
    return slot;
}

int CharacterCollection::_needed_colour(const Pattern& pattern, const ColourInfo& ci) const {
    if (!_char_colour) return NONE;
    if (_mode == ScreenMode::MC)
        return CharacterCodec::mc_uses_colour_ram(pattern) ? ci.d800 : NONE;
    // A zero key counts as showing no foreground, so such a block accepts a character of any
    // colour.
    return pattern_key(pattern) != 0 ? ci.fg : NONE;
}

int CharacterCollection::_exact(const Pattern& pattern, int needed) const {
    const auto found = _by_pattern.find(pattern_key(pattern));
    if (found == _by_pattern.end()) return NONE;
    for (int slot = found->second; slot != NONE;
         slot = _same_next[static_cast<std::size_t>(slot)]) {
        // 1:1 gives every block a character of its own, but a fixed one draws them all.
        if (_one_to_one && !_slots.is(slot, SlotUse::Fixed)) continue;
        const int colour = _colour[static_cast<std::size_t>(slot)];
        // If the chain holds colours 2 and NONE, a block needing 5 passes over the first and gets
        // the second, which choose then colours 5.
        if (needed == NONE || colour == NONE || colour == needed) return slot;
    }
    return NONE;
}

int CharacterCollection::_substitute(const Pattern& pattern, const ColourInfo& ci,
                                     Scratch& scratch) const {
    int candidate;
    if (_char_colour)
        candidate = _coloured.closest(pattern, ci, scratch.coloured);
    else if (_dither == DitherMethod::Levenshtein)
        candidate = _search.closest_levenshtein(pattern, scratch.plain);
    else
        candidate = _search.closest_visual(pattern, ci, scratch.plain);
    // The searches answer with a candidate number, not a slot. With no candidates at all, slot 0
    // is the result.
    return _slot_of.empty() ? 0 : _slot_of[static_cast<std::size_t>(candidate)];
}

int CharacterCollection::_take_slot(const Pattern& pattern, CharacterOrigin origin, int colour) {
    // Needs _free above zero, since the slot is used as an index unchecked.
    const int slot = _next_free;
    _slots.set(slot, SlotUse::New);
    --_free;
    // Searching on from slot + 1 is enough, because slots are taken in ascending order and none
    // becomes free again.
    _next_free = _slots.next_free(slot + 1);
    _charset[static_cast<std::size_t>(slot)] = pattern;
    _origins[static_cast<std::size_t>(slot)] = origin;
    _add(slot, _char_colour ? colour : NONE);
    return slot;
}

void CharacterCollection::_add(int slot, int colour) {
    const Pattern& pattern = _charset[static_cast<std::size_t>(slot)];
    // emplace leaves an existing entry alone, so the map keeps pointing at the first slot added
    // for the pattern.
    const auto [first, added] = _by_pattern.emplace(pattern_key(pattern), slot);
    // The repeats left unlinked are new 1:1 characters, which _exact would skip anyway.
    if (!added && (_char_colour || _slots.is(slot, SlotUse::Fixed))) {
        // Copies in other colours, and equal fixed characters, are found after the first.
        int last = first->second;
        while (_same_next[static_cast<std::size_t>(last)] != NONE)
            last = _same_next[static_cast<std::size_t>(last)];
        _same_next[static_cast<std::size_t>(last)] = slot;
    }
    // Candidate numbers follow the order of adding: fixed characters in slots 10 to 12 become 0 to
    // 2, and a new one in slot 0 becomes 3. Each _add must therefore feed the search exactly once.
    _candidate[static_cast<std::size_t>(slot)] = static_cast<int>(_slot_of.size());
    _slot_of.push_back(slot);
    _colour[static_cast<std::size_t>(slot)] = colour;
    if (_char_colour)
        _coloured.add(pattern, colour);
    else
        _search.add(pattern);
}

void CharacterCollection::_give_colour(int slot, int colour) {
    _colour[static_cast<std::size_t>(slot)] = colour;
    // The search holds its own colour for the candidate, so both must change together for exact
    // matches and substitutes to agree.
    _coloured.set_colour(_candidate[static_cast<std::size_t>(slot)], colour);
    if (_slots.is(slot, SlotUse::Fixed)) --_uncoloured;
}

void CharacterCollection::_show_colour(int slot, ColourInfo& ci) const {
    if (!_char_colour) return;
    const int colour = _colour[static_cast<std::size_t>(slot)];
    // Overwrites the block's colour even if its pattern does not show it: a blank block with
    // foreground 7 that reuses a character of colour 2 leaves with foreground 2.
    if (_mode == ScreenMode::MC)
        ci.d800 = colour;
    else
        ci.fg = colour;
}

}  // namespace tessel
