// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// How the files of one picture of several are told apart: both front ends number them so.

namespace tessel {

// The number in the names of picture index's own files, of count pictures: "00", "01", …,
// with as many digits as the last number needs, at least two (so "000" to "100" for 101
// pictures).
std::string picture_number(std::size_t index, std::size_t count);

// The chosen file with "_<number>" before its extension: "title.bin" gives "title_00.bin",
// "title_01.bin", …; a name without an extension ends in the number.
std::filesystem::path numbered_file(const std::filesystem::path& chosen, std::size_t index,
                                    std::size_t count);

}  // namespace tessel
