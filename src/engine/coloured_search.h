// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "substitute_search.h"
#include "tessel/blocks.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel {

// Chooses a substitute once the set is full when every character has one colour (HI and MC):
// each candidate is drawn in its own colour, one not given a colour yet in the block's, and
// the one that differs least from the block's pattern drawn in the block's colours wins, the
// first added on ties. Pattern and colour are weighed together in one error, so a block may
// take a character of its own pattern in another colour, or another pattern in its own.
class ColouredSearch {
  public:
    // What one thread's searches remember. Once the characters and their colours no longer
    // change, several threads may search at once, each with its own Scratch.
    class Scratch {
      private:
        friend class ColouredSearch;
        struct Query {
            std::uint64_t pattern;
            std::uint32_t colours;
            friend bool operator==(const Query&, const Query&) = default;
        };
        struct QueryHash {
            std::size_t operator()(const Query& q) const {
                return std::hash<std::uint64_t>{}(
                    q.pattern ^ (std::uint64_t{q.colours} * 0x9E3779B97F4A7C15ull));
            }
        };
        std::uint64_t _version = ~std::uint64_t{0};  // of the candidates the answers are for
        std::unordered_map<Query, int, QueryHash> _memo;
    };

    static constexpr int NO_COLOUR = -1;

    ColouredSearch(ScreenMode mode, const Palette& palette);

    // Appends the next candidate, in its colour or NO_COLOUR.
    void add(const Pattern& pattern, int colour);
    void set_colour(int candidate, int colour);
    int size() const { return static_cast<int>(_patterns.size()); }

    // The candidate closest to the pattern in the colours ci (its colour-RAM colour being
    // fg in HI, d800 in MC); 0 when there is none.
    int closest(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const;

  private:
    int _closest_hi(const Pattern& pattern, const ColourInfo& ci) const;
    int _closest_mc(const Pattern& pattern, const ColourInfo& ci) const;

    ScreenMode _mode;
    ColourDistances _distance;
    std::vector<Pattern> _patterns;
    std::vector<int> _colours;
    std::uint64_t _version = 0;  // counts the changes of candidates
};

}  // namespace tessel
