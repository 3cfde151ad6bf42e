// SPDX-License-Identifier: MIT

#include "tessel/picture_files.h"

#include <algorithm>

namespace tessel {

// Builds file names numbered by picture, zero-padded to the width of the last index and at least
// two digits: index 7 of 120 gives 007, turning out.png into out_007.png.
std::string picture_number(std::size_t index, std::size_t count) {
    const std::size_t last = count > 0 ? count - 1 : 0;
    const std::size_t digits = std::max<std::size_t>(2, std::to_string(last).size());
    const std::string number = std::to_string(index);
    // The min keeps the unsigned subtraction from wrapping when index has more digits than the
    // last one.
    return std::string(digits - std::min(digits, number.size()), '0') + number;
}

std::filesystem::path numbered_file(const std::filesystem::path& chosen, std::size_t index,
                                    std::size_t count) {
    std::filesystem::path numbered = chosen;
    numbered.replace_filename(chosen.stem().string() + "_" + picture_number(index, count) +
                              chosen.extension().string());
    return numbered;
}

}  // namespace tessel
