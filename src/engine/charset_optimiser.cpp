// SPDX-License-Identifier: MIT

// Character set optimisation: rounds of "give every block the character that draws it best
// in its own colours, then rebuild every character from the blocks it draws", with rarely
// needed characters handed to the blocks that suffer most.
//
// All errors are whole numbers: palette colours and source pixels are whole numbers, so a
// squared RGB distance is exact in the engine's float32 and equal to the integer computed
// here. Sums are 32-bit per block (at most 64 * 3 * 255^2) and 64-bit per picture, so every
// machine gets the same totals and the same choices.

#include "charset_optimiser.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "colour_ram_choice.h"
#include "tessel/encoding.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

// A pattern seen as sixteen 4-bit values: nibble 2r is the high half of row r (columns 0-3
// in HI, pairs 0-1 in MC), nibble 2r + 1 the low half. The error of drawing a pattern in a
// block is a sum of one term per nibble, so a block's errors for every pattern fit in a
// table of 16 x 16 cells, cell 16 i + v for value v of nibble i, and so do a character's
// summed over the blocks it draws. A pattern is held as the sixteen cells it reads.
constexpr int NIBBLES = 2 * BLOCK_SIZE;
constexpr int VALUES = 16;
constexpr int CELLS = NIBBLES * VALUES;
using Nibbles = std::array<std::uint8_t, NIBBLES>;  // cells, 16 i + value of nibble i
using ErrorTable = std::array<std::int32_t, CELLS>;
using SumTable = std::array<std::int64_t, CELLS>;

// Rounds stop once a round lowers the total error by less than 1 / SETTLED of it (0.004 dB);
// the limit bounds the time a large picture can take.
constexpr int MAX_ROUNDS = 16;
constexpr std::int64_t SETTLED = 1000;
// Up to this many block-character pairs every block is compared with every character in
// each pass. Beyond it a block is compared only with a few candidates: its best and runner-
// up so far, those of its four neighbours (a character that suits a block tends to suit
// the next), the characters that changed, when few, and some spread across the set, each
// pass other ones.
constexpr std::int64_t EXHAUSTIVE_PAIRS = std::int64_t{1} << 22;
constexpr int FEW_CHANGED = 32;
constexpr int SPREAD_CANDIDATES = 8;
// Up to this many blocks (8 MB of tables) each block's table is kept between passes;
// larger pictures work them out again in every pass.
constexpr int KEPT_TABLES = 8192;
constexpr int PROGRESS_EVERY = 256;  // blocks between progress reports
constexpr std::int32_t UNBOUNDED = std::numeric_limits<std::int32_t>::max();

// The colour each code draws in a block: HI and ECM [bg, fg], MC [bg, mc0, mc1, colour RAM].
using Colours = std::array<int, 4>;

Nibbles nibbles_of(const Pattern& pattern) {
    Nibbles n{};
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        n[2 * r] = static_cast<std::uint8_t>(2 * r * VALUES + (pattern[r] >> 4));
        n[2 * r + 1] = static_cast<std::uint8_t>((2 * r + 1) * VALUES + (pattern[r] & 0x0F));
    }
    return n;
}

Pattern pattern_of(const Nibbles& n) {
    Pattern pattern{};
    for (int r = 0; r < BLOCK_SIZE; ++r)
        pattern[r] = static_cast<std::uint8_t>((n[2 * r] % VALUES) << 4 | n[2 * r + 1] % VALUES);
    return pattern;
}

std::uint64_t key_of(const Nibbles& n) {
    return pattern_key(pattern_of(n));
}

std::int32_t error_of(const ErrorTable& t, const Nibbles& n) {
    std::int32_t error = 0;
    for (int i = 0; i < NIBBLES; ++i)
        error += t[n[i]];
    return error;
}

// A block's nibbles in the order that rules out poor candidates soonest (those where a
// wrong value costs most first), and after every STEP of them the least error that the
// nibbles still to come can add.
constexpr int STEP = 2;
struct NibbleOrder {
    std::array<std::uint8_t, NIBBLES> nibble;
    std::array<std::int32_t, NIBBLES / STEP> rest;
};

// The error when it is at most limit; otherwise some value above limit.
std::int32_t error_within(const ErrorTable& t, const NibbleOrder& order, const Nibbles& n,
                          std::int32_t limit) {
    std::int32_t error = 0;
    for (int k = 0; k < NIBBLES; k += STEP) {
        error += t[n[order.nibble[k]]] + t[n[order.nibble[k + 1]]];
        if (error + order.rest[k / STEP] > limit) return error + order.rest[k / STEP];
    }
    return error;
}

std::int64_t sum_of(const SumTable& t, const Nibbles& n) {
    std::int64_t sum = 0;
    for (int i = 0; i < NIBBLES; ++i)
        sum += t[n[i]];
    return sum;
}

// The pattern a block would draw best with on its own: every nibble at its least error, the
// lowest value winning ties.
Nibbles ideal_of(const ErrorTable& t) {
    Nibbles n{};
    for (int i = 0; i < NIBBLES; ++i)
        n[i] = static_cast<std::uint8_t>(
            std::min_element(t.begin() + i * VALUES, t.begin() + (i + 1) * VALUES) - t.begin());
    return n;
}

// One block's errors in its own colours.
struct BlockTable {
    ErrorTable cells;
    std::int32_t least = 0;  // the error of its ideal pattern
    // Per nibble: its least error, and its error summed over its values beyond that, a
    // measure of how much a wrong value costs.
    std::array<std::int32_t, NIBBLES> nibble_least;
    std::array<std::int32_t, NIBBLES> spread;

    NibbleOrder order() const {
        NibbleOrder order;
        for (int i = 0; i < NIBBLES; ++i)
            order.nibble[i] = static_cast<std::uint8_t>(i);
        std::stable_sort(order.nibble.begin(), order.nibble.end(),
                         [&](std::uint8_t a, std::uint8_t b) { return spread[a] > spread[b]; });
        std::int32_t rest = 0;
        for (int k = NIBBLES - 1; k >= 0; --k) {
            if (k % STEP == STEP - 1) order.rest[k / STEP] = rest;
            rest += nibble_least[order.nibble[k]];
        }
        return order;
    }
};

// The blocks of the padded source pictures, numbered through them in order.
class SourceBlocks {
  public:
    SourceBlocks(std::span<const CharsetPicture> pictures, const Palette& palette)
        : _palette(palette) {
        for (const CharsetPicture& p : pictures) {
            const std::size_t width = static_cast<std::size_t>(p.chars_x) * BLOCK_SIZE;
            for (int b = 0; b < p.chars_x * p.chars_y; ++b) {
                const std::size_t x = static_cast<std::size_t>(b % p.chars_x) * BLOCK_SIZE;
                const std::size_t y = static_cast<std::size_t>(b / p.chars_x) * BLOCK_SIZE;
                _blocks.push_back({p.pixels.data() + (y * width + x) * 3, width});
            }
        }
    }

    RgbBlock rgb_block(int block) const {
        RgbBlock rgb;
        const auto [origin, width] = _blocks[block];
        for (int r = 0; r < BLOCK_SIZE; ++r)
            for (int c = 0; c < BLOCK_SIZE; ++c)
                for (int ch = 0; ch < 3; ++ch)
                    rgb[r][c][ch] = origin[(r * width + c) * 3 + ch];
        return rgb;
    }

    // The block's error for every value of every nibble, drawn in the given colours.
    BlockTable table(ScreenMode mode, int block, const Colours& colours) const {
        return mode == ScreenMode::MC ? _mc_table(block, colours) : _hi_table(block, colours);
    }

  private:
    using Distances = std::array<std::int32_t, BLOCK_PIXELS>;  // [row * 8 + column]

    // A block's top left pixel, and the width in pixels of its picture's rows.
    struct Place {
        const std::uint8_t* origin;
        std::size_t width;
    };

    // Squared distances from every pixel to each colour. The operands are whole numbers
    // below 2^24, so float32, which vectorises, computes them exactly.
    template <std::size_t N>
    std::array<Distances, N> _distances(int block, const Colours& colours) const {
        std::array<float, BLOCK_PIXELS> r, g, b;
        const auto [origin, width] = _blocks[block];
        for (int p = 0; p < BLOCK_PIXELS; ++p) {
            const std::uint8_t* px = origin + ((p / BLOCK_SIZE) * width + p % BLOCK_SIZE) * 3;
            r[p] = px[0];
            g[p] = px[1];
            b[p] = px[2];
        }
        std::array<Distances, N> d;
        for (std::size_t k = 0; k < N; ++k) {
            const auto& rgb = _palette.rgb(colours[k]);
            for (int p = 0; p < BLOCK_PIXELS; ++p) {
                const float dr = r[p] - rgb[0], dg = g[p] - rgb[1], db = b[p] - rgb[2];
                d[k][p] = static_cast<std::int32_t>(dr * dr + dg * dg + db * db);
            }
        }
        return d;
    }

    // Bit 3 of a nibble value is its leftmost pixel; a value's error is the bg error of its
    // four pixels plus, for every set bit, that pixel's fg error minus its bg error.
    BlockTable _hi_table(int block, const Colours& colours) const {
        const auto d = _distances<2>(block, colours);
        BlockTable t;
        for (int i = 0; i < NIBBLES; ++i) {
            const int p0 = (i / 2) * BLOCK_SIZE + (i % 2) * 4;
            std::int32_t* cell = t.cells.data() + i * VALUES;
            cell[0] = d[0][p0] + d[0][p0 + 1] + d[0][p0 + 2] + d[0][p0 + 3];
            std::int32_t least = 0, total = 0;
            for (int bit = 1, p = p0 + 3; bit < VALUES; bit <<= 1, --p) {
                for (int v = 0; v < bit; ++v)
                    cell[v | bit] = cell[v] + d[1][p] - d[0][p];
                least += std::min(d[0][p], d[1][p]);
                total += d[0][p] + d[1][p];
            }
            t.least += least;
            t.nibble_least[i] = least;
            t.spread[i] = VALUES / 2 * total - VALUES * least;
        }
        return t;
    }

    // A code draws both pixels of its pair; a nibble value's high two bits are its left pair.
    BlockTable _mc_table(int block, const Colours& colours) const {
        const auto d = _distances<4>(block, colours);
        BlockTable t;
        for (int i = 0; i < NIBBLES; ++i) {
            const int p0 = (i / 2) * BLOCK_SIZE + (i % 2) * 4;
            std::array<std::array<std::int32_t, 4>, 2> pair;  // [pair][code]
            for (int k = 0; k < 2; ++k)
                for (int code = 0; code < 4; ++code)
                    pair[k][code] = d[code][p0 + 2 * k] + d[code][p0 + 2 * k + 1];
            std::int32_t* cell = t.cells.data() + i * VALUES;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b)
                    cell[a * 4 + b] = pair[0][a] + pair[1][b];
            const std::int32_t least = *std::min_element(pair[0].begin(), pair[0].end()) +
                                       *std::min_element(pair[1].begin(), pair[1].end());
            std::int32_t total = 0;
            for (int code = 0; code < 4; ++code)
                total += pair[0][code] + pair[1][code];
            t.least += least;
            t.nibble_least[i] = least;
            t.spread[i] = 4 * total - VALUES * least;
        }
        return t;
    }

    const Palette& _palette;
    std::vector<Place> _blocks;
};

// A well-mixed number from three small ones, the same on every machine.
std::uint64_t spread_hash(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 1) * 0xC2B2AE3D27D4EB4Full ^
                      (c + 1) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return h;
}

Colours colours_of(ScreenMode mode, const ColourInfo& ci) {
    if (mode == ScreenMode::MC) return {ci.bg, ci.mc0, ci.mc1, ci.d800};
    return {ci.bg, ci.fg, ci.bg, ci.fg};
}

void check(const CharsetProblem& p) {
    const auto fail = [](const char* what) {
        throw std::invalid_argument(std::string("optimise_charset: ") + what);
    };
    if (p.pictures.empty()) fail("no pictures");
    if (p.budget < 1) fail("budget below 1");
    if (p.charset.empty()) fail("no characters");
    if (p.fixed < 0 || p.fixed > static_cast<int>(p.charset.size()))
        fail("fixed characters out of range");
    for (const CharsetPicture& picture : p.pictures) {
        if (picture.chars_x < 1 || picture.chars_y < 1) fail("empty grid");
        const std::size_t blocks = static_cast<std::size_t>(picture.chars_x) * picture.chars_y;
        if (picture.pixels.size() != blocks * BLOCK_PIXELS * 3)
            fail("picture does not fit the grid");
        if (picture.block_ci.size() != blocks || picture.block_patterns.size() != blocks ||
            picture.char_map.size() != blocks)
            fail("a per-block list does not fit the grid");
        for (int c : picture.char_map)
            if (c < 0 || c >= static_cast<int>(p.charset.size()))
                fail("character number out of range");
        for (const ColourInfo& ci : picture.block_ci) {
            for (int colour : {ci.bg, ci.fg, ci.mc0, ci.mc1, ci.d800})
                if (!Palette::is_index(colour)) fail("colour out of range");
            if (p.mode == ScreenMode::MC &&
                ci.d800 >= static_cast<int>(Palette::D800_INDICES.size()))
                fail("colour-RAM colour above 7");
        }
    }
}

// The width of the grid whose neighbours a block's candidates come from: the pictures
// stacked when they are equally wide, else one column of all blocks.
int neighbour_grid_width(std::span<const CharsetPicture> pictures) {
    const int width = pictures.front().chars_x;
    return std::all_of(pictures.begin(), pictures.end(),
                       [&](const CharsetPicture& p) { return p.chars_x == width; })
               ? width
               : 1;
}

// The number of distinct patterns that are none of the fixed ones.
int distinct_patterns(std::span<const Pattern> patterns, std::span<const Pattern> fixed) {
    std::vector<std::uint64_t> keys, fixed_keys;
    keys.reserve(patterns.size());
    for (const Pattern& pattern : patterns)
        keys.push_back(pattern_key(pattern));
    for (const Pattern& pattern : fixed)
        fixed_keys.push_back(pattern_key(pattern));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::sort(fixed_keys.begin(), fixed_keys.end());
    std::vector<std::uint64_t> own;
    std::set_difference(keys.begin(), keys.end(), fixed_keys.begin(), fixed_keys.end(),
                        std::back_inserter(own));
    return static_cast<int>(own.size());
}

class Optimiser {
  public:
    Optimiser(const CharsetProblem& problem, const ProgressCallback& progress)
        : _p(problem),
          _source(problem.pictures, problem.palette),
          _progress(progress),
          _grid_x(neighbour_grid_width(problem.pictures)) {
        for (const CharsetPicture& picture : problem.pictures) {
            _block_ci.insert(_block_ci.end(), picture.block_ci.begin(), picture.block_ci.end());
            _own.insert(_own.end(), picture.block_patterns.begin(), picture.block_patterns.end());
            _start_map.insert(_start_map.end(), picture.char_map.begin(), picture.char_map.end());
        }
        _blocks = static_cast<int>(_own.size());
    }

    std::optional<OptimisedCharset> run();

  private:
    // A block's best character and the best of all the others.
    struct Choice {
        int best = 0;
        int second = -1;
        std::int32_t best_error = 0;
        std::int32_t second_error = UNBOUNDED;

        void consider(int c, std::int32_t error) {
            if (error < best_error) {
                second = best;
                second_error = best_error;
                best = c;
                best_error = error;
            } else if (error < second_error) {
                second = c;
                second_error = error;
            }
        }
    };

    struct Snapshot {
        std::vector<Nibbles> chars;
        std::vector<int> char_map;
    };

    int _chars() const { return static_cast<int>(_char.size()); }
    void _init_colours();
    std::int64_t _input_error() const;
    std::int64_t _assign(int round, bool full);
    void _scan_all(const ErrorTable& t, const NibbleOrder& order, Choice& choice) const;
    bool _scan_changed(const ErrorTable& t, const NibbleOrder& order, Choice& choice,
                       const std::vector<int>& changed) const;
    void _scan_nearby(const ErrorTable& t, const NibbleOrder& order, int block, int round,
                      const std::vector<int>& changed);
    void _list_members();
    std::span<const int> _members(int c) const {
        return {_member.data() + _member_start[c], _member.data() + _member_start[c + 1]};
    }
    int _recycle(std::vector<char>& recycled);
    int _rebuild(const std::vector<char>& recycled);
    Nibbles _seed_for(int block) const;
    const BlockTable& _table(int block, BlockTable& scratch);
    OptimisedCharset _result(const Snapshot& best, std::int64_t error_before,
                             std::int64_t error_after, int rounds) const;

    const CharsetProblem& _p;
    SourceBlocks _source;
    const ProgressCallback& _progress;
    const int _grid_x;  // the neighbour grid's width
    // Per block, numbered through the pictures: the given colours, own pattern and character.
    std::vector<ColourInfo> _block_ci;
    std::vector<Pattern> _own;
    std::vector<int> _start_map;
    int _blocks = 0;
    std::vector<Colours> _colours;    // per block, MC with its chosen colour-RAM colour
    std::vector<BlockTable> _tables;  // per block while there are at most KEPT_TABLES
    int _filled_tables = 0;
    // The blank character of a full set (64 in ECM, 256 otherwise), when the input has one,
    // stays: the .prg export fills the screen around a smaller picture with it.
    int _blank = -1;
    std::vector<Nibbles> _char;               // the characters
    std::vector<char> _changed;               // per character: pattern changed since the last pass
    std::vector<Choice> _choice;              // per block
    std::vector<std::int32_t> _ideal_error;   // per block: its error with _seed_for(block)
    std::vector<SumTable> _sum;               // per character: errors over the blocks it draws
    std::vector<int> _member, _member_start;  // blocks grouped by character, in block order
};

// MC: a block whose own pattern does not use code 3 has colour RAM 0, not the colour block
// processing chose for it. Should its new character use code 3, that chosen colour is what
// the block's own processing would have drawn there, so it is looked up again.
void Optimiser::_init_colours() {
    _colours.resize(_blocks);
    for (int b = 0; b < _blocks; ++b) {
        const ColourInfo& ci = _block_ci[b];
        _colours[b] = colours_of(_p.mode, ci);
        if (_p.mode == ScreenMode::MC && !CharacterCodec::mc_uses_colour_ram(_own[b])) {
            std::vector<int> shared;
            for (int colour : {ci.bg, ci.mc0, ci.mc1})
                if (std::find(shared.begin(), shared.end(), colour) == shared.end())
                    shared.push_back(colour);
            _colours[b][3] = best_colour_ram_colour(_source.rgb_block(b), shared, _p.palette);
        }
    }
}

std::int64_t Optimiser::_input_error() const {
    std::int64_t total = 0;
    for (int b = 0; b < _blocks; ++b) {
        const BlockTable t = _source.table(_p.mode, b, colours_of(_p.mode, _block_ci[b]));
        total += error_of(t.cells, nibbles_of(_p.charset[_start_map[b]]));
    }
    return total;
}

// Every character against the block, starting from its current best and runner-up.
void Optimiser::_scan_all(const ErrorTable& t, const NibbleOrder& order, Choice& choice) const {
    const int current = choice.best;
    const int runner_up = choice.second;
    choice = Choice{current, -1, error_of(t, _char[current]), UNBOUNDED};
    if (runner_up >= 0 && runner_up != current)
        choice.consider(runner_up, error_of(t, _char[runner_up]));
    for (int c = 0; c < _chars(); ++c)
        if (c != current && c != runner_up)
            choice.consider(c, error_within(t, order, _char[c], choice.second_error - 1));
}

// Only the characters that changed since the last pass, the block's best and its runner-up.
// Every other character is unchanged and drew the block no better than the runner-up, so
// the best found here is the best of all. Returns false when the runner-up changed or
// becomes the best, since the new runner-up could then be any character.
bool Optimiser::_scan_changed(const ErrorTable& t, const NibbleOrder& order, Choice& choice,
                              const std::vector<int>& changed) const {
    const int current = choice.best;
    const int runner_up = choice.second;
    if (runner_up < 0 || _changed[runner_up]) return false;
    Choice next{current, -1, error_of(t, _char[current]), UNBOUNDED};
    next.consider(runner_up, choice.second_error);
    for (int c : changed)
        if (c != current && c != runner_up)
            next.consider(c, error_within(t, order, _char[c], next.second_error - 1));
    if (next.best == runner_up) return false;
    choice = next;
    return true;
}

// The block's table in its colours, from the store when it is kept there.
const BlockTable& Optimiser::_table(int block, BlockTable& scratch) {
    if (_blocks > KEPT_TABLES) return scratch = _source.table(_p.mode, block, _colours[block]);
    if (_tables.empty()) _tables.resize(_blocks);
    if (block >= _filled_tables) {
        _tables[block] = _source.table(_p.mode, block, _colours[block]);
        _filled_tables = block + 1;
    }
    return _tables[block];
}

void Optimiser::_scan_nearby(const ErrorTable& t, const NibbleOrder& order, int block, int round,
                             const std::vector<int>& changed) {
    const Choice before = _choice[block];
    Choice next{before.best, -1, error_of(t, _char[before.best]), UNBOUNDED};
    const auto consider = [&](int c) {
        if (c >= 0 && c != next.best && c != next.second)
            next.consider(c, error_within(t, order, _char[c], next.second_error - 1));
    };
    consider(before.second);
    const int x = block % _grid_x;
    for (const int neighbour : {x > 0 ? block - 1 : -1, x + 1 < _grid_x ? block + 1 : -1,
                                block - _grid_x, block + _grid_x}) {
        if (neighbour < 0 || neighbour >= _blocks) continue;
        consider(_choice[neighbour].best);
        consider(_choice[neighbour].second);
    }
    if (changed.size() <= FEW_CHANGED)
        for (int c : changed)
            consider(c);
    for (int k = 0; k < SPREAD_CANDIDATES; ++k)
        consider(static_cast<int>(spread_hash(block, round, k) % _char.size()));
    _choice[block] = next;
}

Nibbles Optimiser::_seed_for(int block) const {
    if (_p.shapes == CharacterShapes::FromBlocks) return nibbles_of(_own[block]);
    return ideal_of(_source.table(_p.mode, block, _colours[block]).cells);
}

// One pass over the blocks: choose each block's character, and sum every character's error
// table over the blocks it draws. Returns the total error.
std::int64_t Optimiser::_assign(int round, bool full) {
    std::vector<int> changed;
    for (int c = 0; c < _chars(); ++c)
        if (_changed[c]) changed.push_back(c);
    full = full || changed.size() * 2 > _char.size();
    const bool exhaustive = static_cast<std::int64_t>(_blocks) * _chars() <= EXHAUSTIVE_PAIRS;

    _sum.assign(_char.size(), SumTable{});
    std::int64_t total = 0;
    for (int b = 0; b < _blocks; ++b) {
        BlockTable scratch;
        const BlockTable& t = _table(b, scratch);
        Choice& choice = _choice[b];
        const NibbleOrder order = t.order();
        if (!exhaustive)
            _scan_nearby(t.cells, order, b, round, changed);
        else if (full || !_scan_changed(t.cells, order, choice, changed))
            _scan_all(t.cells, order, choice);
        total += choice.best_error;
        SumTable& sum = _sum[choice.best];
        for (int cell = 0; cell < CELLS; ++cell)
            sum[cell] += t.cells[cell];
        _ideal_error[b] = _p.shapes == CharacterShapes::FromBlocks
                              ? error_of(t.cells, nibbles_of(_own[b]))
                              : t.least;
        if (_progress && (b + 1) % PROGRESS_EVERY == 0)
            _progress(round * _blocks + b + 1, MAX_ROUNDS * _blocks);
    }
    std::fill(_changed.begin(), _changed.end(), 0);
    _list_members();
    if (_progress) _progress((round + 1) * _blocks, MAX_ROUNDS * _blocks);
    return total;
}

void Optimiser::_list_members() {
    _member_start.assign(_char.size() + 1, 0);
    for (const Choice& choice : _choice)
        ++_member_start[choice.best + 1];
    for (int c = 0; c < _chars(); ++c)
        _member_start[c + 1] += _member_start[c];
    std::vector<int> next(_member_start.begin(), _member_start.end() - 1);
    _member.resize(_blocks);
    for (int b = 0; b < _blocks; ++b)
        _member[next[_choice[b].best]++] = b;
}

// Hands the characters whose loss costs least to the blocks whose own best pattern would
// gain most, as long as the gain outweighs the cost. A character's cost is what its blocks
// lose by moving to their runner-ups; a character is kept when another one on its way out is
// the runner-up of its blocks, or it is theirs, so that each cost stays exact.
int Optimiser::_recycle(std::vector<char>& recycled) {
    if (_chars() < 2) return 0;
    // A character drawing a block with no known alternative is not given away.
    std::vector<std::int64_t> cost(_char.size(), 0);
    for (const Choice& choice : _choice)
        cost[choice.best] += choice.second < 0 ? std::numeric_limits<std::int32_t>::max()
                                               : choice.second_error - choice.best_error;
    std::vector<int> by_cost(_char.size());
    for (int c = 0; c < _chars(); ++c)
        by_cost[c] = c;
    std::stable_sort(by_cost.begin(), by_cost.end(),
                     [&](int a, int b) { return cost[a] < cost[b]; });

    std::vector<int> seeds;
    for (int b = 0; b < _blocks; ++b)
        if (_choice[b].best_error > _ideal_error[b]) seeds.push_back(b);
    const auto gain = [&](int b) { return _choice[b].best_error - _ideal_error[b]; };
    const std::size_t wanted = std::min(seeds.size(), _char.size());
    std::partial_sort(seeds.begin(), seeds.begin() + wanted, seeds.end(),
                      [&](int a, int b) { return gain(a) != gain(b) ? gain(a) > gain(b) : a < b; });
    seeds.resize(wanted);

    std::unordered_set<std::uint64_t> present;
    for (const Nibbles& n : _char)
        present.insert(key_of(n));
    std::vector<char> kept(_char.size(), 0);
    const auto eligible = [&](int c) {
        const auto members = _members(c);
        return !kept[c] && c != _blank && c >= _p.fixed &&
               std::none_of(members.begin(), members.end(), [&](int m) {
                   return _choice[m].second < 0 || recycled[_choice[m].second];
               });
    };
    int count = 0;
    std::size_t next_char = 0;
    for (int b : seeds) {
        while (next_char < by_cost.size() && !eligible(by_cost[next_char]))
            ++next_char;
        if (next_char == by_cost.size() || cost[by_cost[next_char]] >= gain(b)) break;
        const Nibbles seed = _seed_for(b);
        if (!present.insert(key_of(seed)).second) continue;
        const int c = by_cost[next_char++];
        for (int m : _members(c))
            kept[_choice[m].second] = 1;
        _char[c] = seed;
        _changed[c] = 1;
        recycled[c] = 1;
        // The block moves to its new character at once; every other character still draws
        // it no better than its old best, now its runner-up.
        Choice& choice = _choice[b];
        choice = Choice{c, choice.best, _ideal_error[b], choice.best_error};
        ++count;
    }
    return count;
}

// Every character becomes the pattern with the least error summed over the blocks it draws:
// nibble by nibble when any pattern will do, otherwise the best of those blocks' own
// patterns. A character changes only for a strictly smaller sum.
int Optimiser::_rebuild(const std::vector<char>& recycled) {
    int count = 0;
    for (int c = 0; c < _chars(); ++c) {
        if (recycled[c] || c == _blank || c < _p.fixed || _member_start[c] == _member_start[c + 1])
            continue;
        const SumTable& sum = _sum[c];
        Nibbles best = _char[c];
        if (_p.shapes == CharacterShapes::Free) {
            for (int i = 0; i < NIBBLES; ++i)
                for (int cell = i * VALUES; cell < (i + 1) * VALUES; ++cell)
                    if (sum[cell] < sum[best[i]]) best[i] = static_cast<std::uint8_t>(cell);
        } else {
            std::int64_t best_sum = sum_of(sum, best);
            for (int m : _members(c)) {
                const Nibbles own = nibbles_of(_own[m]);
                const std::int64_t s = sum_of(sum, own);
                if (s < best_sum) {
                    best = own;
                    best_sum = s;
                }
            }
        }
        if (best != _char[c]) {
            _char[c] = best;
            _changed[c] = 1;
            ++count;
        }
    }
    return count;
}

std::optional<OptimisedCharset> Optimiser::run() {
    const std::span<const Pattern> fixed = _p.charset.first(static_cast<std::size_t>(_p.fixed));
    if (distinct_patterns(_own, fixed) <= applied_budget(_p.mode, _p.budget) - _p.fixed)
        return std::nullopt;
    _init_colours();
    for (const Pattern& pattern : _p.charset)
        _char.push_back(nibbles_of(pattern));
    const int full_set = set_capacity(_p.mode);
    const auto blank = std::find(_p.charset.begin(), _p.charset.end(), Pattern{});
    if (_chars() >= full_set && blank != _p.charset.end())
        _blank = static_cast<int>(blank - _p.charset.begin());
    _changed.assign(_char.size(), 0);
    _choice.resize(_blocks);
    for (int b = 0; b < _blocks; ++b)
        _choice[b].best = _start_map[b];
    _ideal_error.resize(_blocks);

    const std::int64_t error_before = _input_error();
    std::int64_t best_error = error_before;
    std::optional<Snapshot> best;
    int rounds = 0;
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        const std::int64_t error = _assign(round, round == 0);
        // The first pass only measures the start, which may be no better than the input.
        if (error >= best_error && round > 0) break;
        const bool settled = round > 0 && (best_error - error) * SETTLED < best_error;
        if (error < best_error) {
            best_error = error;
            best = Snapshot{_char, {}};
            best->char_map.reserve(_blocks);
            for (const Choice& choice : _choice)
                best->char_map.push_back(choice.best);
            rounds = round + 1;
        }
        std::vector<char> recycled(_char.size(), 0);
        if (settled) break;
        const int moved = _recycle(recycled) + _rebuild(recycled);
        if (moved == 0) break;  // the next pass would find the same
    }
    if (_progress) _progress(MAX_ROUNDS * _blocks, MAX_ROUNDS * _blocks);
    if (!best) return std::nullopt;
    return _result(*best, error_before, best_error, rounds);
}

// Characters in order of first use, identical ones merged, unused ones dropped.
OptimisedCharset Optimiser::_result(const Snapshot& best, std::int64_t error_before,
                                    std::int64_t error_after, int rounds) const {
    OptimisedCharset out;
    std::vector<CharacterOrigin> origin_of;  // per block
    for (int k = 0; k < static_cast<int>(_p.pictures.size()); ++k) {
        const CharsetPicture& picture = _p.pictures[k];
        out.char_maps.emplace_back(picture.char_map.size());
        out.block_ci.emplace_back(picture.block_ci.begin(), picture.block_ci.end());
        for (int i = 0; i < static_cast<int>(picture.char_map.size()); ++i)
            origin_of.push_back({k, i});
    }
    std::unordered_map<std::uint64_t, int> number;
    for (int c = 0; c < _p.fixed; ++c) {
        number.emplace(pattern_key(_p.charset[c]), c);
        out.charset.push_back(_p.charset[c]);
        out.first_use.push_back({-1, 0});
    }
    for (int b = 0; b < _blocks; ++b) {
        const auto [picture, block] = origin_of[b];
        // A fixed character draws its blocks as it is, even when a new one has its pattern.
        const int drawn = best.char_map[b];
        const Pattern pattern =
            drawn < _p.fixed ? _p.charset[drawn] : pattern_of(best.chars[drawn]);
        const auto [found, added] =
            drawn < _p.fixed
                ? std::pair{number.end(), false}
                : number.emplace(pattern_key(pattern), static_cast<int>(out.charset.size()));
        const int character = drawn < _p.fixed ? drawn : found->second;
        if (added) {
            out.charset.push_back(pattern);
            out.first_use.push_back(origin_of[b]);
        }
        if (out.first_use[character].picture < 0) out.first_use[character] = origin_of[b];
        out.char_maps[picture][block] = character;
        if (_p.mode == ScreenMode::MC)
            out.block_ci[picture][block].d800 = recorded_d800(pattern, _colours[b][3]);
    }
    if (_blank >= 0 && number.emplace(pattern_key(Pattern{}), 0).second) {
        // Kept though no block draws it; shown in the colours of a block that made it.
        const auto made = std::find(_own.begin(), _own.end(), Pattern{});
        out.charset.push_back(Pattern{});
        out.first_use.push_back(origin_of[static_cast<int>(made - _own.begin()) % _blocks]);
    }
    out.error_before = error_before;
    out.error_after = error_after;
    out.rounds = rounds;
    return out;
}

}  // namespace

std::optional<OptimisedCharset> optimise_charset(const CharsetProblem& problem,
                                                 const ProgressCallback& progress) {
    check(problem);
    if (static_cast<int>(problem.charset.size()) > applied_budget(problem.mode, problem.budget))
        throw std::invalid_argument("optimise_charset: more characters than the budget");
    return Optimiser(problem, progress).run();
}

}  // namespace tessel
