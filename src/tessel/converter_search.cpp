#include "tessel/converter_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "tessel/palette.h"

namespace tessel {

namespace {

constexpr int ROWS = BLOCK_SIZE;
constexpr int MC_CODES = 4;
constexpr int NIBBLE_VALUES = 16;  // an MC row byte is two nibbles of two pixel pairs each

// Squared RGB distance between two palette colours, a whole number.
int colour_distance(int a, int b) {
    int sum = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const int d = Palette::RGB8[a][ch] - Palette::RGB8[b][ch];
        sum += d * d;
    }
    return sum;
}

// Set bits of a 64-bit word, without a call into the runtime where the CPU has no
// instruction for it.
int bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<int>((x * 0x0101010101010101ull) >> 56);
}

// The Levenshtein distance of two patterns (rows as symbols) when it is at most limit;
// otherwise some value above limit. A row of the table whose smallest cell exceeds limit
// proves the final distance does too, since the cells never shrink along a path.
int levenshtein_within(const Pattern& a, const Pattern& b, int limit) {
    int row[ROWS + 1] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < ROWS; ++i) {
        int diagonal = row[0];
        row[0] = i + 1;
        int smallest = row[0];
        for (int j = 1; j <= ROWS; ++j) {
            const int above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i] != b[j - 1])});
            diagonal = above;
            smallest = std::min(smallest, row[j]);
        }
        if (smallest > limit) return limit + 1;
    }
    return row[ROWS];
}

std::uint32_t colour_key(const ColourInfo& ci) {
    return static_cast<std::uint32_t>(ci.bg | ci.fg << 4 | ci.mc0 << 8 | ci.mc1 << 12 |
                                      ci.d800 << 16);
}

}  // namespace

SubstituteSearch::SubstituteSearch(ScreenMode mode) : _mode(mode) {}

void SubstituteSearch::add(const Pattern& pattern) {
    const auto character = static_cast<std::uint16_t>(_patterns.size());
    _patterns.push_back(pattern);
    _keys.push_back(pattern_key(pattern));
    std::array<std::uint8_t, ROW_VALUES> count{};
    for (std::uint8_t row : pattern)
        ++count[row];
    for (int value = 0; value < ROW_VALUES; ++value)
        if (count[value]) _rows_by_value[value].push_back({character, count[value]});
    _shared.push_back(0);
    _levenshtein_memo.clear();
    _visual_memo.clear();
}

int SubstituteSearch::closest_visual(const Pattern& pattern, const ColourInfo& ci) const {
    if (_patterns.empty()) return 0;
    const VisualQuery query{pattern_key(pattern), colour_key(ci)};
    if (auto found = _visual_memo.find(query); found != _visual_memo.end()) return found->second;
    const int best = _mode == ScreenMode::MC ? _closest_mc(pattern, ci) : _closest_hi(pattern, ci);
    _visual_memo.emplace(query, best);
    return best;
}

// HI and ECM: both patterns are drawn in the same two colours, so every pixel where they
// differ costs the same, the distance between fg and bg. The error is that distance times
// the number of differing bits: the smallest Hamming distance wins, ties to the lowest.
int SubstituteSearch::_closest_hi(const Pattern& pattern, const ColourInfo& ci) const {
    if (colour_distance(ci.fg, ci.bg) == 0) return 0;  // every candidate looks the same
    const std::uint64_t key = pattern_key(pattern);
    int best = 0;
    int best_bits = std::numeric_limits<int>::max();
    for (std::size_t c = 0; c < _keys.size() && best_bits > 0; ++c) {
        const int bits = bit_count(key ^ _keys[c]);
        if (bits < best_bits) {
            best_bits = bits;
            best = static_cast<int>(c);
        }
    }
    return best;
}

// MC: a pixel pair costs twice the distance between the colours of its two codes, so a row
// costs the sum of two nibble lookups, and a candidate is dropped as soon as its partial
// sum passes the error it would have to beat.
int SubstituteSearch::_closest_mc(const Pattern& pattern, const ColourInfo& ci) const {
    const int colour_of[MC_CODES] = {ci.bg, ci.mc0, ci.mc1, ci.d800};
    int pair_cost[MC_CODES][MC_CODES];
    for (int a = 0; a < MC_CODES; ++a)
        for (int b = 0; b < MC_CODES; ++b)
            pair_cost[a][b] = 2 * colour_distance(colour_of[a], colour_of[b]);
    // cost[r][v]: what row r costs when the candidate's row byte is v.
    int cost[ROWS][ROW_VALUES];
    for (int r = 0; r < ROWS; ++r) {
        const int row = pattern[r];
        int high[NIBBLE_VALUES], low[NIBBLE_VALUES];
        for (int n = 0; n < NIBBLE_VALUES; ++n) {
            high[n] = pair_cost[(row >> 6) & 3][n >> 2] + pair_cost[(row >> 4) & 3][n & 3];
            low[n] = pair_cost[(row >> 2) & 3][n >> 2] + pair_cost[row & 3][n & 3];
        }
        for (int h = 0; h < NIBBLE_VALUES; ++h)
            for (int l = 0; l < NIBBLE_VALUES; ++l)
                cost[r][h * NIBBLE_VALUES + l] = high[h] + low[l];
    }
    // The candidate's error when it is at most limit; otherwise some value above limit.
    auto error_within = [&](const Pattern& candidate, int limit) {
        int error = cost[0][candidate[0]] + cost[1][candidate[1]];
        for (int r = 2; r < ROWS && error <= limit; r += 2)
            error += cost[r][candidate[r]] + cost[r + 1][candidate[r + 1]];
        return error;
    };

    int best = 0;
    int best_error = error_within(_patterns[0], std::numeric_limits<int>::max());
    for (int c = 1; c < static_cast<int>(_patterns.size()) && best_error > 0; ++c) {
        const int error = error_within(_patterns[c], best_error - 1);
        if (error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

int SubstituteSearch::_count_shared_rows(const Pattern& pattern) const {
    for (int c : _touched)
        _shared[c] = 0;
    _touched.clear();
    std::array<std::uint8_t, ROW_VALUES> wanted{};
    for (std::uint8_t row : pattern)
        ++wanted[row];
    for (int value = 0; value < ROW_VALUES; ++value) {
        if (!wanted[value]) continue;
        for (const RowUse& use : _rows_by_value[value]) {
            if (_shared[use.character] == 0) _touched.push_back(use.character);
            _shared[use.character] += std::min(use.count, wanted[value]);
        }
    }
    int best = 0;
    for (int c : _touched)
        if (_shared[c] > _shared[best] || (_shared[c] == _shared[best] && c < best)) best = c;
    return best;
}

// Two patterns with m rows in common (as multisets) are at least 8 - m edits apart, so
// only candidates sharing enough rows are compared in full.
int SubstituteSearch::closest_levenshtein(const Pattern& pattern) const {
    if (_patterns.empty()) return 0;
    const std::uint64_t key = pattern_key(pattern);
    if (auto found = _levenshtein_memo.find(key); found != _levenshtein_memo.end())
        return found->second;

    int best = _count_shared_rows(pattern);
    if (_shared[best] == 0) {
        // No candidate shares a row: all are exactly 8 edits away.
        _levenshtein_memo.emplace(key, 0);
        return 0;
    }
    int best_distance = levenshtein_within(pattern, _patterns[best], ROWS);
    for (int c = 0; c < static_cast<int>(_patterns.size()); ++c) {
        const int limit = c < best ? best_distance : best_distance - 1;
        if (limit < 0) break;
        if (ROWS - _shared[c] > limit) continue;
        const int distance = levenshtein_within(pattern, _patterns[c], limit);
        if (distance <= limit) {
            best = c;
            best_distance = distance;
        }
    }
    _levenshtein_memo.emplace(key, best);
    return best;
}

}  // namespace tessel
