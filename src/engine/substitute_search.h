// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/conversion_result.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel {

// Set bits of a 64-bit word, without a call into the runtime where the CPU has no
// instruction for it.
inline int bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// Squared RGB distances between the colours of a palette, [a][b], whole numbers.
using ColourDistances = std::array<std::array<int, c64::COLOURS>, c64::COLOURS>;
ColourDistances colour_distances(const Palette& palette);

// Chooses a substitute among the existing characters once the budget is full. Gives exactly
// the character that comparing the pattern with every candidate in full would give (the
// smallest error, the lowest number on ties), but skips candidates that provably cannot
// win: the search is the only per-block cost that grows with the number of characters.
class SubstituteSearch {
  public:
    // What one thread's searches remember and work in. Once the characters no longer
    // change, several threads may search at once, each with its own Scratch.
    class Scratch {
      private:
        friend class SubstituteSearch;
        struct VisualQuery {
            std::uint64_t pattern;
            std::uint32_t colours;
            friend bool operator==(const VisualQuery&, const VisualQuery&) = default;
        };
        struct VisualQueryHash {
            std::size_t operator()(const VisualQuery& q) const {
                return std::hash<std::uint64_t>{}(
                    q.pattern ^ (std::uint64_t{q.colours} * 0x9E3779B97F4A7C15ull));
            }
        };
        // Set up for a search among this many characters; answers for fewer are forgotten.
        void prepare(std::size_t characters);

        std::size_t _characters = 0;  // the number of characters the answers are for
        std::unordered_map<std::uint64_t, int> _levenshtein_memo;
        std::unordered_map<VisualQuery, int, VisualQueryHash> _visual_memo;
        std::vector<std::uint8_t> _shared;  // per character: rows in common with the pattern
    };

    // Compares what blocks look like in the palette's colours.
    SubstituteSearch(ScreenMode mode, const Palette& palette);

    // Appends the next character (characters are added in number order).
    void add(const Pattern& pattern);

    // The character that, drawn in the colours ci, differs least from pattern drawn in ci.
    int closest_visual(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const;
    // The character with the smallest Levenshtein distance (rows as symbols) to pattern.
    int closest_levenshtein(const Pattern& pattern, Scratch& scratch) const;
    // The same on the search's own scratch, for one thread.
    int closest_visual(const Pattern& pattern, const ColourInfo& ci) const {
        return closest_visual(pattern, ci, _own);
    }
    int closest_levenshtein(const Pattern& pattern) const {
        return closest_levenshtein(pattern, _own);
    }

  private:
    int _closest_hi(const Pattern& pattern, const ColourInfo& ci) const;
    int _closest_mc(const Pattern& pattern, const ColourInfo& ci) const;
    // Counts in scratch._shared the rows each character has in common with pattern (as
    // multisets) and returns the first character sharing the most.
    int _count_shared_rows(const Pattern& pattern, Scratch& scratch) const;

    ScreenMode _mode;
    ColourDistances _distance;
    std::vector<Pattern> _patterns;
    std::vector<std::uint64_t> _keys;
    std::array<std::vector<std::uint8_t>, BLOCK_SIZE> _rows;  // row r of each, in order
    // Per row value, per character: how many of its rows hold the value. A column ends after
    // the last character holding the value; the characters after that hold it in no row.
    std::array<std::vector<std::uint8_t>, ROW_VALUES> _count_by_value;
    mutable Scratch _own;
};

}  // namespace tessel
