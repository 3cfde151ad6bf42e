// SPDX-License-Identifier: MIT

#pragma once

#include <filesystem>
#include <string>

namespace tessel {

// What a picture file holds, told from its first bytes without decoding it.
struct ImageFileCheck {
    enum class Kind {
        Png,         // a PNG whose header reads correctly (damage further on is the decoder's)
        OtherImage,  // a picture in another format; detail is its name, "" when it has none
        NotAnImage,  // no picture format recognised
        Unreadable,  // the file cannot be opened or read; detail is the system's reason
    };
    Kind kind = Kind::NotAnImage;
    std::string detail;
};

ImageFileCheck check_image_file(const std::filesystem::path& path);

}  // namespace tessel
