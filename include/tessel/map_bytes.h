// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

// The bytes of the exported maps, as the binary files hold them and the source texts list
// them.

// Bytes per entry of a character map: 1, or 2 once a value is c64::CHARS_PER_SET or more.
int map_entry_size(std::span<const int> values);
// The values at map_entry_size bytes each; two bytes little-endian: the character within its
// set of 256, then the set.
std::vector<std::uint8_t> map_to_bytes(std::span<const int> values);
// The values at entry_size (1 or 2) bytes each, two little-endian.
std::vector<std::uint8_t> entries_to_bytes(std::span<const int> values, int entry_size);
// Two D800 values per byte, the first in the high nibble; an odd tail gets a 0 low nibble.
std::vector<int> pack_d800_nibbles(std::span<const int> values);

}  // namespace tessel
