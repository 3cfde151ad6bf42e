// SPDX-License-Identifier: MIT

#include "tessel/map_bytes.h"

#include <algorithm>

#include "tessel/c64.h"

namespace tessel {

namespace {

// Packs lists of map values into the bytes or packed values to be stored. A map takes one byte per
// entry while all its values fit in one character set, and two as soon as one does not.
constexpr int NIBBLE_BITS = 4;
constexpr int NIBBLE_MASK = (1 << NIBBLE_BITS) - 1;

}  // namespace

// An empty list gives 1.
int map_entry_size(std::span<const int> values) {
    return std::all_of(values.begin(), values.end(),
                       [](int value) { return value < c64::CHARS_PER_SET; })
               ? 1
               : 2;
}

std::vector<std::uint8_t> map_to_bytes(std::span<const int> values) {
    return entries_to_bytes(values, map_entry_size(values));
}

std::vector<std::uint8_t> entries_to_bytes(std::span<const int> values, int entry_size) {
    std::vector<std::uint8_t> bytes;
    if (entry_size == 1) {
        bytes.reserve(values.size());
        for (int value : values)
            bytes.push_back(static_cast<std::uint8_t>(value));
        return bytes;
    }
    bytes.reserve(values.size() * 2);
    for (int value : values) {
        // Character 3 of set 1 becomes the bytes 3, 1.
        bytes.push_back(static_cast<std::uint8_t>(value % c64::CHARS_PER_SET));  // within its set
        bytes.push_back(static_cast<std::uint8_t>(value / c64::CHARS_PER_SET));  // which set
    }
    return bytes;
}

std::vector<int> pack_d800_nibbles(std::span<const int> values) {
    std::vector<int> packed;
    packed.reserve((values.size() + 1) / 2);
    // The first value of a pair takes the high nibble, and an odd last value is paired with 0: 1,
    // 2, 3 become 0x12, 0x30. Bits above the low four are dropped.
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const int high = values[i] & NIBBLE_MASK;
        const int low = i + 1 < values.size() ? values[i + 1] & NIBBLE_MASK : 0;
        packed.push_back(high << NIBBLE_BITS | low);
    }
    return packed;
}

}  // namespace tessel
