// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "tessel/text.h"

// Tables of choices (modes, dithering methods, syntaxes, fit modes, palettes, ...): arrays of
// records, each an enum value with the words and names it is known by.

namespace tessel {

// Whether the key of every entry is its index, so that a value indexes its record; checked
// with a static_assert beside each table. key gives an entry's enum value (a member pointer,
// or nothing for a table of the values themselves).
template <typename Entry, std::size_t N, typename Key = std::identity>
constexpr bool in_enum_order(const std::array<Entry, N>& table, Key key = {}) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(std::invoke(key, table[i])) != i) return false;
    return true;
}

// The entry whose word (in lower case) is typed, in any letter case; nullptr for none.
template <typename Entry, std::size_t N>
constexpr const Entry* find_word(const std::array<Entry, N>& table, std::string_view typed,
                                 std::string_view Entry::*word = &Entry::word) {
    for (const Entry& entry : table)
        if (same_letters(typed, entry.*word)) return &entry;
    return nullptr;
}

}  // namespace tessel
