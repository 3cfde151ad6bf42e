// SPDX-License-Identifier: MIT

#include "substitute_search.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cpu_features.h"
#include "tessel/palette.h"

#if TESSEL_AVX2_LOOPS
#include <immintrin.h>
#endif

namespace tessel {

namespace {

constexpr int MC_CODES = 4;
constexpr int NIBBLE_VALUES = 16;  // an MC row byte is two nibbles of two pixel pairs each
constexpr int SHARED_WORD = 8;     // characters whose shared-row counts are read at once

// For each row value, which rows of a pattern hold it: bit i for row i.
using RowMasks = std::array<std::uint8_t, ROW_VALUES>;

RowMasks row_masks(const Pattern& pattern) {
    RowMasks masks{};
    for (int i = 0; i < BLOCK_SIZE; ++i)
        masks[pattern[i]] = static_cast<std::uint8_t>(masks[pattern[i]] | 1u << i);
    return masks;
}

// The Levenshtein distance (rows as symbols) from the pattern with these row masks to b, by
// Myers' bit-vector method: the table is worked out a column at a time, one column per row
// of b, each column's steps down (+1 or -1) held as two bit vectors. Bits above the
// pattern's rows take part in the arithmetic but never carry into them.
int levenshtein(const RowMasks& masks, const Pattern& b) {
    constexpr unsigned LAST_ROW = 1u << (BLOCK_SIZE - 1);
    unsigned plus = (1u << BLOCK_SIZE) - 1;  // column 0 steps down by one in every row
    unsigned minus = 0;
    int distance = BLOCK_SIZE;  // the bottom cell of the column
    for (int j = 0; j < BLOCK_SIZE; ++j) {
        const unsigned equal = masks[b[j]];
        const unsigned down = equal | minus;
        const unsigned across = (((equal & plus) + plus) ^ plus) | equal;
        unsigned plus_across = minus | ~(across | plus);
        unsigned minus_across = plus & across;
        if (plus_across & LAST_ROW)
            ++distance;
        else if (minus_across & LAST_ROW)
            --distance;
        plus_across = plus_across << 1 | 1u;  // the top row grows by one per column
        minus_across <<= 1;
        plus = minus_across | ~(down | plus_across);
        minus = plus_across & down;
    }
    return distance;
}

// What each row of an MC candidate costs against the pattern's row: the row byte's high
// nibble (its first two pixel pairs) and low nibble (the last two) looked up apart.
struct RowCosts {
    alignas(32) int high[BLOCK_SIZE][NIBBLE_VALUES];
    alignas(32) int low[BLOCK_SIZE][NIBBLE_VALUES];

    RowCosts(const Pattern& pattern, const ColourInfo& ci, const ColourDistances& distance) {
        const int colour_of[MC_CODES] = {ci.bg, ci.mc0, ci.mc1, ci.d800};
        int pair_cost[MC_CODES][MC_CODES];
        for (int a = 0; a < MC_CODES; ++a)
            for (int b = 0; b < MC_CODES; ++b)
                pair_cost[a][b] = 2 * distance[colour_of[a]][colour_of[b]];
        for (int r = 0; r < BLOCK_SIZE; ++r) {
            const int row = pattern[r];
            for (int n = 0; n < NIBBLE_VALUES; ++n) {
                high[r][n] = pair_cost[(row >> 6) & 3][n >> 2] + pair_cost[(row >> 4) & 3][n & 3];
                low[r][n] = pair_cost[(row >> 2) & 3][n >> 2] + pair_cost[row & 3][n & 3];
            }
        }
    }
};

#if TESSEL_AVX2_LOOPS

// A candidate's whole error: the sum of its rows' costs.
int mc_error(const RowCosts& costs, const Pattern& candidate) {
    int error = 0;
    for (int r = 0; r < BLOCK_SIZE; ++r)
        error +=
            costs.high[r][candidate[r] >> 4] + costs.low[r][candidate[r] & (NIBBLE_VALUES - 1)];
    return error;
}

constexpr int SCALED_LIMIT = 0xFFFF;  // the largest sixteen-bit lower bound
constexpr int SCALED_GROUP = 32;      // candidates whose bounds are worked out at once

// Lower bounds of the row costs in sixteen bits, so that 32 candidates are bounded at once:
// every cost shifted down by shift bits (at most SCALED_LIMIT), kept as a table of low
// bytes and one of high bytes per nibble, each repeated for both halves of a register. A
// candidate's bound, the sum of its sixteen entries (saturating), is at most its error
// shifted down; so one whose bound reaches ceil(best_error / 2^shift) cannot win.
struct ScaledRowCosts {
    alignas(32) std::uint8_t high_low_byte[BLOCK_SIZE][32];
    alignas(32) std::uint8_t high_high_byte[BLOCK_SIZE][32];
    alignas(32) std::uint8_t low_low_byte[BLOCK_SIZE][32];
    alignas(32) std::uint8_t low_high_byte[BLOCK_SIZE][32];
    int shift = -1;

    // The smallest shift that brings ceil(error / 2^shift) within sixteen bits.
    static int shift_for(int error) {
        int s = 0;
        while (threshold(error, s) > SCALED_LIMIT)
            ++s;
        return s;
    }
    // What a bound must stay below for its candidate to beat error.
    static int threshold(int error, int s) {
        return (error >> s) + ((error & ((1 << s) - 1)) != 0);
    }

    TESSEL_TARGET_AVX2 void scale(const RowCosts& costs, int new_shift);
};

TESSEL_TARGET_AVX2 inline __m256i load32(const std::uint8_t* bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// One table of sixteen costs as bounds: their low bytes into low_bytes, high bytes into
// high_bytes, each sixteen bytes twice.
TESSEL_TARGET_AVX2 inline void scale_table(const int* costs, __m128i shift, std::uint8_t* low_bytes,
                                           std::uint8_t* high_bytes) {
    const __m256i first =
        _mm256_srl_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(costs)), shift);
    const __m256i second =
        _mm256_srl_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(costs + 8)), shift);
    // Sixteen-bit bounds in order (the pack stops them at SCALED_LIMIT), then per half: the
    // low bytes, then the high bytes.
    const __m256i bounds = _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
    const __m256i split_bytes =
        _mm256_set_epi8(15, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 0, 15, 13, 11, 9, 7, 5,
                        3, 1, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m256i halves = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(bounds, split_bytes), 0xD8);
    _mm256_store_si256(reinterpret_cast<__m256i*>(low_bytes),
                       _mm256_permute2x128_si256(halves, halves, 0x00));
    _mm256_store_si256(reinterpret_cast<__m256i*>(high_bytes),
                       _mm256_permute2x128_si256(halves, halves, 0x11));
}

TESSEL_TARGET_AVX2 void ScaledRowCosts::scale(const RowCosts& costs, int new_shift) {
    shift = new_shift;
    const __m128i by = _mm_cvtsi32_si128(shift);
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        scale_table(costs.high[r], by, high_low_byte[r], high_high_byte[r]);
        scale_table(costs.low[r], by, low_low_byte[r], low_high_byte[r]);
    }
}

// Adds row r's bounds of the 32 candidates whose row bytes these are. The sums come in two
// registers of sixteen: first holds candidates 0-7 and 16-23, second 8-15 and 24-31.
TESSEL_TARGET_AVX2 inline void add_row_bounds(const ScaledRowCosts& s, int r,
                                              const std::uint8_t* row_bytes, __m256i& first,
                                              __m256i& second) {
    const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row_bytes));
    const __m256i nibble_mask = _mm256_set1_epi8(NIBBLE_VALUES - 1);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(value, 4), nibble_mask);
    const __m256i low = _mm256_and_si256(value, nibble_mask);
    const __m256i high_lo = _mm256_shuffle_epi8(load32(s.high_low_byte[r]), high);
    const __m256i high_hi = _mm256_shuffle_epi8(load32(s.high_high_byte[r]), high);
    const __m256i low_lo = _mm256_shuffle_epi8(load32(s.low_low_byte[r]), low);
    const __m256i low_hi = _mm256_shuffle_epi8(load32(s.low_high_byte[r]), low);
    first = _mm256_adds_epu16(first, _mm256_adds_epu16(_mm256_unpacklo_epi8(high_lo, high_hi),
                                                       _mm256_unpacklo_epi8(low_lo, low_hi)));
    second = _mm256_adds_epu16(second, _mm256_adds_epu16(_mm256_unpackhi_epi8(high_lo, high_hi),
                                                         _mm256_unpackhi_epi8(low_lo, low_hi)));
}

// Whether any bound is below threshold.
TESSEL_TARGET_AVX2 inline bool any_below(__m256i first, __m256i second, __m256i threshold) {
    const __m256i room =
        _mm256_or_si256(_mm256_subs_epu16(threshold, first), _mm256_subs_epu16(threshold, second));
    return !_mm256_testz_si256(room, room);
}

// The MC search over candidates [0, count rounded down to 32), 32 at a time: their bounds
// from the first four rows, from all eight when some may still win, and the whole error of
// each candidate whose bound is low enough, in index order. Leaves the best so far in best
// and best_error.
TESSEL_TARGET_AVX2 void closest_mc_avx2(
    const RowCosts& costs, const std::array<std::vector<std::uint8_t>, BLOCK_SIZE>& rows,
    const std::vector<Pattern>& patterns, int count, int& best, int& best_error) {
    ScaledRowCosts scaled;
    scaled.scale(costs, ScaledRowCosts::shift_for(best_error));
    for (int c = 0; c + SCALED_GROUP <= count && best_error > 0; c += SCALED_GROUP) {
        int threshold = ScaledRowCosts::threshold(best_error, scaled.shift);
        __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
        for (int r = 0; r < BLOCK_SIZE / 2; ++r)
            add_row_bounds(scaled, r, &rows[r][c], first, second);
        if (!any_below(first, second, _mm256_set1_epi16(static_cast<short>(threshold)))) continue;
        for (int r = BLOCK_SIZE / 2; r < BLOCK_SIZE; ++r)
            add_row_bounds(scaled, r, &rows[r][c], first, second);
        if (!any_below(first, second, _mm256_set1_epi16(static_cast<short>(threshold)))) continue;
        alignas(32) std::uint16_t bounds[SCALED_GROUP];  // in candidate order
        _mm256_store_si256(reinterpret_cast<__m256i*>(bounds),
                           _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_store_si256(reinterpret_cast<__m256i*>(bounds + 16),
                           _mm256_permute2x128_si256(first, second, 0x31));
        for (int lane = 0; lane < SCALED_GROUP; ++lane) {
            if (bounds[lane] >= threshold) continue;
            const int error = mc_error(costs, patterns[c + lane]);
            if (error < best_error) {  // in index order: ties keep the lowest
                best = c + lane;
                best_error = error;
                threshold = ScaledRowCosts::threshold(best_error, scaled.shift);
            }
        }
        // A smaller error may need fewer bits shifted away: sharper bounds.
        if (const int sharper = ScaledRowCosts::shift_for(best_error); sharper < scaled.shift)
            scaled.scale(costs, sharper);
    }
}

#endif

// The first of keys with the fewest bits different from key.
int fewest_different_bits(std::uint64_t key, const std::vector<std::uint64_t>& keys) {
    int best = 0;
    int best_bits = std::numeric_limits<int>::max();
    for (std::size_t c = 0; c < keys.size() && best_bits > 0; ++c) {
        const int bits = bit_count(key ^ keys[c]);
        if (bits < best_bits) {
            best_bits = bits;
            best = static_cast<int>(c);
        }
    }
    return best;
}

#if TESSEL_AVX2_LOOPS
// Set bits of each 64-bit lane: every nibble's looked up, the bytes summed per lane.
TESSEL_TARGET_AVX2 inline __m256i lane_bit_counts(__m256i x) {
    const __m256i nibble_bits = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i nibble_mask = _mm256_set1_epi8(0x0F);
    const __m256i per_byte = _mm256_add_epi8(
        _mm256_shuffle_epi8(nibble_bits, _mm256_and_si256(x, nibble_mask)),
        _mm256_shuffle_epi8(nibble_bits, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble_mask)));
    return _mm256_sad_epu8(per_byte, _mm256_setzero_si256());
}

// The same as fewest_different_bits, four keys at a time: each lane keeps the first of its
// keys with the fewest bits different, and the lowest index wins among lanes that tie.
TESSEL_TARGET_AVX2 int fewest_different_bits_avx2(std::uint64_t key,
                                                  const std::vector<std::uint64_t>& keys) {
    constexpr int LANES = 4;
    constexpr int MORE_THAN_ANY = 65;
    const std::size_t whole = keys.size() / LANES * LANES;
    const __m256i pattern = _mm256_set1_epi64x(static_cast<long long>(key));
    __m256i fewest = _mm256_set1_epi64x(MORE_THAN_ANY);
    __m256i fewest_at = _mm256_setzero_si256();
    __m256i at = _mm256_setr_epi64x(0, 1, 2, 3);
    for (std::size_t c = 0; c < whole; c += LANES) {
        const __m256i bits = lane_bit_counts(_mm256_xor_si256(
            pattern, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&keys[c]))));
        const __m256i fewer = _mm256_cmpgt_epi64(fewest, bits);
        fewest = _mm256_blendv_epi8(fewest, bits, fewer);
        fewest_at = _mm256_blendv_epi8(fewest_at, at, fewer);
        at = _mm256_add_epi64(at, _mm256_set1_epi64x(LANES));
    }
    alignas(32) std::int64_t lane_bits[LANES], lane_at[LANES];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane_bits), fewest);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane_at), fewest_at);
    std::int64_t best_bits = MORE_THAN_ANY, best = 0;
    for (int lane = 0; lane < LANES; ++lane)
        if (lane_bits[lane] < best_bits || (lane_bits[lane] == best_bits && lane_at[lane] < best)) {
            best_bits = lane_bits[lane];
            best = lane_at[lane];
        }
    for (std::size_t c = whole; c < keys.size(); ++c) {  // after every lane's keys
        const int bits = static_cast<int>(__builtin_popcountll(key ^ keys[c]));
        if (bits < best_bits) {
            best_bits = bits;
            best = static_cast<std::int64_t>(c);
        }
    }
    return static_cast<int>(best);
}
#endif

std::uint32_t colour_key(const ColourInfo& ci) {
    return static_cast<std::uint32_t>(ci.bg | ci.fg << 4 | ci.mc0 << 8 | ci.mc1 << 12 |
                                      ci.d800 << 16);
}

// total[c] += min(counts[c], most) for every c of counts, sixteen at a time where the
// compiler has vectors: whole columns of characters at once, with no branch per character.
void add_at_most(std::vector<std::uint8_t>& total, const std::vector<std::uint8_t>& counts,
                 std::uint8_t most) {
    const std::size_t n = std::min(total.size(), counts.size());
    std::size_t c = 0;
#if defined(__GNUC__) || defined(__clang__)
    using Bytes = std::uint8_t __attribute__((vector_size(16)));
    const Bytes limit = Bytes{} + most;
    for (; c + sizeof(Bytes) <= n; c += sizeof(Bytes)) {
        Bytes count, sum;
        std::memcpy(&count, &counts[c], sizeof count);
        std::memcpy(&sum, &total[c], sizeof sum);
        const Bytes above = reinterpret_cast<Bytes>(count > limit);  // all ones where above
        sum += (limit & above) | (count & ~above);
        std::memcpy(&total[c], &sum, sizeof sum);
    }
#endif
    for (; c < n; ++c)
        total[c] = static_cast<std::uint8_t>(total[c] + std::min(counts[c], most));
}

// Of SHARED_WORD counts (each 0..BLOCK_SIZE), those at least least (0..BLOCK_SIZE), as the top bit
// of byte i for count i: added to 0x80 - least, a count at least that large sets its byte's top
// bit, and no byte carries.
std::uint64_t at_least(const std::uint8_t* counts, int least) {
    static_assert(SHARED_WORD == sizeof(std::uint64_t) && BLOCK_SIZE < 0x80);
    std::uint64_t word;
    std::memcpy(&word, counts, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {  // count i into byte i
        std::uint64_t reversed = 0;
        for (int i = 0; i < SHARED_WORD; ++i, word >>= 8)
            reversed = reversed << 8 | (word & 0xFF);
        word = reversed;
    }
    const std::uint64_t add = 0x0101010101010101ull * static_cast<std::uint64_t>(0x80 - least);
    return (word + add) & 0x8080808080808080ull;
}

}  // namespace

ColourDistances colour_distances(const Palette& palette) {
    ColourDistances distance;
    for (int a = 0; a < c64::COLOURS; ++a)
        for (int b = 0; b < c64::COLOURS; ++b) {
            int sum = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const int d = palette.rgb8(a)[ch] - palette.rgb8(b)[ch];
                sum += d * d;
            }
            distance[a][b] = sum;
        }
    return distance;
}

SubstituteSearch::SubstituteSearch(ScreenMode mode, const Palette& palette)
    : _mode(mode), _distance(colour_distances(palette)) {}

void SubstituteSearch::add(const Pattern& pattern) {
    const auto character = static_cast<std::uint16_t>(_patterns.size());
    _patterns.push_back(pattern);
    _keys.push_back(pattern_key(pattern));
    for (int r = 0; r < BLOCK_SIZE; ++r)
        _rows[r].push_back(pattern[r]);
    std::array<std::uint8_t, ROW_VALUES> count{};
    for (std::uint8_t row : pattern)
        ++count[row];
    for (int value = 0; value < ROW_VALUES; ++value)
        if (count[value]) {
            std::vector<std::uint8_t>& column = _count_by_value[value];
            column.resize(character + std::size_t{1}, 0);
            column[character] = count[value];
        }
}

void SubstituteSearch::Scratch::prepare(std::size_t characters) {
    if (characters == _characters) return;
    _characters = characters;
    _levenshtein_memo.clear();
    _visual_memo.clear();
    // Whole words of SHARED_WORD characters, so that the search can skip a word at a time.
    _shared.assign((characters + SHARED_WORD - 1) / SHARED_WORD * SHARED_WORD, 0);
}

int SubstituteSearch::closest_visual(const Pattern& pattern, const ColourInfo& ci,
                                     Scratch& scratch) const {
    if (_patterns.empty()) return 0;
    scratch.prepare(_patterns.size());
    const Scratch::VisualQuery query{pattern_key(pattern), colour_key(ci)};
    if (auto found = scratch._visual_memo.find(query); found != scratch._visual_memo.end())
        return found->second;
    const int best = _mode == ScreenMode::MC ? _closest_mc(pattern, ci) : _closest_hi(pattern, ci);
    scratch._visual_memo.emplace(query, best);
    return best;
}

// HI and ECM: both patterns are drawn in the same two colours, so every pixel where they
// differ costs the same, the distance between fg and bg. The error is that distance times
// the number of differing bits: the smallest Hamming distance wins, ties to the lowest.
int SubstituteSearch::_closest_hi(const Pattern& pattern, const ColourInfo& ci) const {
    if (_distance[ci.fg][ci.bg] == 0) return 0;  // every candidate looks the same
    const std::uint64_t key = pattern_key(pattern);
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) return fewest_different_bits_avx2(key, _keys);
#endif
    return fewest_different_bits(key, _keys);
}

// MC: a pixel pair costs twice the distance between the colours of its two codes, so a row
// costs the sum of two nibble lookups, and a candidate is dropped as soon as its partial
// sum passes the error it would have to beat.
int SubstituteSearch::_closest_mc(const Pattern& pattern, const ColourInfo& ci) const {
    const RowCosts costs(pattern, ci, _distance);
    const int count = static_cast<int>(_patterns.size());
#if TESSEL_AVX2_LOOPS
    if (cpu::has_avx2()) {
        // The first candidate's error starts the bound.
        int best = 0;
        int best_error = mc_error(costs, _patterns[0]);
        closest_mc_avx2(costs, _rows, _patterns, count, best, best_error);
        for (int c = count / SCALED_GROUP * SCALED_GROUP; c < count && best_error > 0; ++c) {
            const int error = mc_error(costs, _patterns[c]);
            if (error < best_error) {
                best = c;
                best_error = error;
            }
        }
        return best;
    }
#endif
    int best = 0;
    int best_error = std::numeric_limits<int>::max();
    // cost[r][v]: what row r costs when the candidate's row byte is v.
    int cost[BLOCK_SIZE][ROW_VALUES];
    for (int r = 0; r < BLOCK_SIZE; ++r)
        for (int h = 0; h < NIBBLE_VALUES; ++h)
            for (int l = 0; l < NIBBLE_VALUES; ++l)
                cost[r][h * NIBBLE_VALUES + l] = costs.high[r][h] + costs.low[r][l];
    // The candidate's error when it is at most limit; otherwise some value above limit.
    auto error_within = [&](const Pattern& candidate, int limit) {
        int error = cost[0][candidate[0]] + cost[1][candidate[1]];
        for (int r = 2; r < BLOCK_SIZE && error <= limit; r += 2)
            error += cost[r][candidate[r]] + cost[r + 1][candidate[r + 1]];
        return error;
    };
    for (int c = 0; c < count && best_error > 0; ++c) {
        const int error = error_within(_patterns[c], best_error - 1);
        if (error < best_error) {
            best = c;
            best_error = error;
        }
    }
    return best;
}

int SubstituteSearch::_count_shared_rows(const Pattern& pattern, Scratch& scratch) const {
    std::vector<std::uint8_t>& shared = scratch._shared;
    std::fill(shared.begin(), shared.end(), 0);
    // Each row value of the pattern once, with the number of rows holding it.
    Pattern rows = pattern;
    std::sort(rows.begin(), rows.end());
    for (int first = 0, end; first < BLOCK_SIZE; first = end) {
        for (end = first + 1; end < BLOCK_SIZE && rows[end] == rows[first];)
            ++end;
        add_at_most(shared, _count_by_value[rows[first]], static_cast<std::uint8_t>(end - first));
    }
    // The largest count first, then where it first occurs: two passes that the compiler and
    // the C library run many bytes at a time, where max_element goes a byte at a time.
    const std::size_t characters = _patterns.size();
    std::uint8_t most = 0;
    for (std::size_t c = 0; c < characters; ++c)
        most = std::max(most, shared[c]);
    const void* first = std::memchr(shared.data(), most, characters);
    return static_cast<int>(static_cast<const std::uint8_t*>(first) - shared.data());
}

// Two patterns with m rows in common (as multisets) are at least 8 - m edits apart, so
// only candidates sharing enough rows are compared in full.
int SubstituteSearch::closest_levenshtein(const Pattern& pattern, Scratch& scratch) const {
    if (_patterns.empty()) return 0;
    scratch.prepare(_patterns.size());
    const std::uint64_t key = pattern_key(pattern);
    if (auto found = scratch._levenshtein_memo.find(key); found != scratch._levenshtein_memo.end())
        return found->second;

    int best = _count_shared_rows(pattern, scratch);
    const std::vector<std::uint8_t>& shared = scratch._shared;
    if (shared[best] == 0) {
        // No candidate shares a row: all are exactly 8 edits away.
        scratch._levenshtein_memo.emplace(key, 0);
        return 0;
    }
    const RowMasks masks = row_masks(pattern);
    int best_distance = levenshtein(masks, _patterns[best]);
    const int characters = static_cast<int>(_patterns.size());
    for (int word = 0; word < characters; word += SHARED_WORD) {
        // Only the characters of the word that share enough rows to come within
        // best_distance, in order.
        for (std::uint64_t flags = at_least(&shared[word], BLOCK_SIZE - best_distance); flags != 0;
             flags &= flags - 1) {
            const int c = word + std::countr_zero(flags) / 8;
            if (c >= characters) break;
            const int limit = c < best ? best_distance : best_distance - 1;
            if (limit < 0) break;
            if (BLOCK_SIZE - shared[c] > limit) continue;
            const int distance = levenshtein(masks, _patterns[c]);
            if (distance <= limit) {
                best = c;
                best_distance = distance;
            }
        }
    }
    scratch._levenshtein_memo.emplace(key, best);
    return best;
}

}  // namespace tessel
