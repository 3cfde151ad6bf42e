// SPDX-License-Identifier: MIT

// The tile settings as the front ends read and check them.

#include "tessel/tiles.h"

#include <charconv>
#include <string>

#include "tessel/errors.h"

namespace tessel {

namespace {

// A side: one or more digits, nothing else.
std::optional<int> parse_side(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The empty test comes first because front() needs a character. from_chars reports a number
    // too big for int through error, but on "8a" it succeeds with 8 and stops early, so stop must
    // equal end. It also takes a minus sign, which would let "-0" through as 0.
    if (text.empty() || error != std::errc{} || stop != end || text.front() == '-' ||
        text.front() == '+')
        return std::nullopt;
    return value;
}

}  // namespace

bool tile_side_in_range(long long side) {
    return side >= 1 && side <= MAX_TILE_SIDE;
}

std::optional<TileSize> parse_tile_size(std::string_view text) {
    // The split is at the first x only: "16x8" gives 16 and 8, while "4x5x6" leaves "5x6" as the
    // height, which parse_side refuses. "x8" fails on its empty width.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = parse_side(text.substr(0, x));
    const auto height = parse_side(text.substr(x + 1));
    if (!width || !height || !tile_side_in_range(*width) || !tile_side_in_range(*height))
        return std::nullopt;
    return TileSize{*width, *height};
}

void check_tiles(TileSize size, int max_tiles) {
    if (!tile_side_in_range(size.width) || !tile_side_in_range(size.height))
        throw ConversionError("Tiles must be from 1 to " + std::to_string(MAX_TILE_SIDE) +
                              " blocks wide and high.");
    // 0 passes here because it stands for no limit, unlike a side, where 0 is refused.
    if (max_tiles < 0 || max_tiles > MAX_TILES)
        throw ConversionError("Max tiles must be from 1 to " + std::to_string(MAX_TILES) +
                              ", or 0 for no limit.");
}

}  // namespace tessel
