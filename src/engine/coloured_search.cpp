// SPDX-License-Identifier: MIT

#include "coloured_search.h"

#include <array>
#include <bit>
#include <limits>

namespace tessel {

namespace {

constexpr int MC_CODES = 4;
constexpr int NIBBLE_VALUES = 16;

}  // namespace

ColouredSearch::ColouredSearch(ScreenMode mode, const Palette& palette)
    : _mode(mode), _distance(colour_distances(palette)) {}

void ColouredSearch::add(const Pattern& pattern, int colour) {
    _patterns.push_back(pattern);
    _colours.push_back(colour);
    ++_version;
}

void ColouredSearch::set_colour(int candidate, int colour) {
    _colours[static_cast<std::size_t>(candidate)] = colour;
    ++_version;
}

int ColouredSearch::closest(const Pattern& pattern, const ColourInfo& ci, Scratch& scratch) const {
    if (_patterns.empty()) return 0;
    if (scratch._version != _version) {
        scratch._version = _version;
        scratch._memo.clear();
    }
    const Scratch::Query key{pattern_key(pattern),
                             static_cast<std::uint32_t>(ci.bg | ci.fg << 4 | ci.mc0 << 8 |
                                                        ci.mc1 << 12 | ci.d800 << 16)};
    if (auto found = scratch._memo.find(key); found != scratch._memo.end()) return found->second;
    const int best = _mode == ScreenMode::MC ? _closest_mc(pattern, ci) : _closest_hi(pattern, ci);
    scratch._memo.emplace(key, best);
    return best;
}

// Each pixel costs the distance between the colour the block shows there and the colour the
// candidate shows: the background where neither is set, the two foregrounds where both are.
int ColouredSearch::_closest_hi(const Pattern& pattern, const ColourInfo& ci) const {
    const std::uint64_t bits = pattern_key(pattern);
    const auto& from_fg = _distance[ci.fg];
    const int fg_to_bg = from_fg[ci.bg];
    int best = 0;
    int best_error = std::numeric_limits<int>::max();
    for (int c = 0; c < size() && best_error > 0; ++c) {
        const int fg = _colours[c] == NO_COLOUR ? ci.fg : _colours[c];
        const std::uint64_t other = pattern_key(_patterns[c]);
        const int error = std::popcount(bits & other) * from_fg[fg] +
                          std::popcount(bits & ~other) * fg_to_bg +
                          std::popcount(~bits & other) * _distance[ci.bg][fg];
        if (error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

// A pixel pair costs twice the distance between the colour of the block's code and that of
// the candidate's code in the candidate's colours; a row is looked up by its two nibbles,
// with one table per colour-RAM colour, made when a candidate of that colour is first met.
int ColouredSearch::_closest_mc(const Pattern& pattern, const ColourInfo& ci) const {
    struct Costs {
        int high[BLOCK_SIZE][NIBBLE_VALUES];
        int low[BLOCK_SIZE][NIBBLE_VALUES];
    };
    std::array<Costs, c64::COLOURS> costs;
    std::uint32_t made = 0;
    const int block_colours[MC_CODES] = {ci.bg, ci.mc0, ci.mc1, ci.d800};
    const auto costs_for = [&](int colour) -> const Costs& {
        Costs& table = costs[static_cast<std::size_t>(colour)];
        if (made >> colour & 1) return table;
        made |= 1u << colour;
        const int candidate_colours[MC_CODES] = {ci.bg, ci.mc0, ci.mc1, colour};
        int pair[MC_CODES][MC_CODES];
        for (int a = 0; a < MC_CODES; ++a)
            for (int b = 0; b < MC_CODES; ++b)
                pair[a][b] = 2 * _distance[block_colours[a]][candidate_colours[b]];
        for (int r = 0; r < BLOCK_SIZE; ++r) {
            const int row = pattern[r];
            for (int n = 0; n < NIBBLE_VALUES; ++n) {
                table.high[r][n] = pair[(row >> 6) & 3][n >> 2] + pair[(row >> 4) & 3][n & 3];
                table.low[r][n] = pair[(row >> 2) & 3][n >> 2] + pair[row & 3][n & 3];
            }
        }
        return table;
    };
    int best = 0;
    int best_error = std::numeric_limits<int>::max();
    for (int c = 0; c < size() && best_error > 0; ++c) {
        const Costs& table = costs_for(_colours[c] == NO_COLOUR ? ci.d800 : _colours[c]);
        const Pattern& candidate = _patterns[c];
        int error = 0;
        for (int r = 0; r < BLOCK_SIZE && error < best_error; ++r)
            error += table.high[r][candidate[r] >> 4] + table.low[r][candidate[r] & 15];
        if (error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

}  // namespace tessel
