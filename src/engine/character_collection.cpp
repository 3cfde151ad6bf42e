// SPDX-License-Identifier: MIT
#include "character_collection.h"

#include "tessel/blocks.h"

namespace tessel {

CharacterCollection::CharacterCollection(ScreenMode mode, int budget, bool one_to_one,
                                         DitherMethod dither, const Palette& palette)
    : _budget(budget), _one_to_one(one_to_one), _dither(dither), _search(mode, palette) {}

int CharacterCollection::choose(const Pattern& pattern, const ColourInfo& ci,
                                CharacterOrigin origin, Scratch& scratch) {
    if (full()) return choose_from_full(pattern, ci, scratch);
    if (!_one_to_one) {
        if (auto found = _by_pattern.find(pattern_key(pattern)); found != _by_pattern.end())
            return found->second;
    }
    const int slot = _take_slot();
    _charset.push_back(pattern);
    _origins.push_back(origin);
    _by_pattern.emplace(pattern_key(pattern), slot);  // keeps the first with this pattern
    _search.add(pattern);
    return slot;
}

int CharacterCollection::choose_from_full(const Pattern& pattern, const ColourInfo& ci,
                                          Scratch& scratch) const {
    if (!_one_to_one) {
        if (auto found = _by_pattern.find(pattern_key(pattern)); found != _by_pattern.end())
            return found->second;
    }
    return _dither == DitherMethod::Levenshtein ? _search.closest_levenshtein(pattern, scratch)
                                                : _search.closest_visual(pattern, ci, scratch);
}

}  // namespace tessel
