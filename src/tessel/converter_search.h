#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/settings.h"

namespace tessel {

// Chooses a substitute among the existing characters once the budget is full. Gives exactly
// the character that comparing the pattern with every candidate in full would give (the
// smallest error, the lowest number on ties), but skips candidates that provably cannot
// win: the search is the only per-block cost that grows with the number of characters.
class SubstituteSearch {
  public:
    explicit SubstituteSearch(ScreenMode mode);

    // Appends the next character (characters are added in number order).
    void add(const Pattern& pattern);

    // The character that, drawn in the colours ci, differs least from pattern drawn in ci.
    int closest_visual(const Pattern& pattern, const ColourInfo& ci) const;
    // The character with the smallest Levenshtein distance (rows as symbols) to pattern.
    int closest_levenshtein(const Pattern& pattern) const;

  private:
    struct RowUse {
        std::uint16_t character;
        std::uint8_t count;  // rows of the character holding the value
    };
    int _closest_hi(const Pattern& pattern, const ColourInfo& ci) const;
    int _closest_mc(const Pattern& pattern, const ColourInfo& ci) const;
    // Counts in _shared the rows each character has in common with pattern (as
    // multisets), lists in _touched the characters sharing any, and returns the first
    // character sharing the most.
    int _count_shared_rows(const Pattern& pattern) const;

    ScreenMode _mode;
    std::vector<Pattern> _patterns;
    std::vector<std::uint64_t> _keys;
    std::array<std::vector<RowUse>, ROW_VALUES> _rows_by_value;  // characters holding a row
    mutable std::vector<std::uint8_t> _shared;
    mutable std::vector<int> _touched;

    // Once the budget is full the characters no longer change, so the answer for a pattern
    // (and its colours) can be remembered.
    mutable std::unordered_map<std::uint64_t, int> _levenshtein_memo;
    struct VisualQuery {
        std::uint64_t pattern;
        std::uint32_t colours;
        friend bool operator==(const VisualQuery&, const VisualQuery&) = default;
    };
    struct VisualQueryHash {
        std::size_t operator()(const VisualQuery& q) const {
            return std::hash<std::uint64_t>{}(q.pattern ^
                                              (std::uint64_t{q.colours} * 0x9E3779B97F4A7C15ull));
        }
    };
    mutable std::unordered_map<VisualQuery, int, VisualQueryHash> _visual_memo;
};

}  // namespace tessel
