// SPDX-License-Identifier: MIT

#pragma once

// Files of characters to load as fixed: raw, eight bytes a character, or a .64c file (a
// two-byte load address, then the characters), as C64 fonts come.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/errors.h"

namespace tessel {

// A file of characters that cannot be loaded. The front ends word it themselves from the
// kind: the system's reason, or the number of bytes that are no whole characters.
class CharacterFileError : public Error {
  public:
    enum class Kind {
        Unreadable,  // reason: the system's
        NotWhole,    // bytes: the character bytes (after a .64c's address)
    };
    CharacterFileError(Kind kind, std::string message, std::string path, std::string reason,
                       std::uintmax_t bytes)
        : Error(std::move(message)),
          kind(kind),
          path(std::move(path)),
          reason(std::move(reason)),
          bytes(bytes) {}

    Kind kind;
    std::string path;
    std::string reason;
    std::uintmax_t bytes;
};

// Whether a file is read as .64c: by its extension, in any letter case.
bool is_64c_file(const std::filesystem::path& path);

// The characters of a file's bytes; nothing when they are no whole number of characters
// (an empty file holds none; a .64c file of fewer than two bytes holds no address).
std::optional<std::vector<Pattern>> characters_of(std::span<const std::uint8_t> bytes, bool is_64c);

// The characters of a file, in order. A file far larger than the largest set is refused as
// unreadable rather than read whole. Throws CharacterFileError.
std::vector<Pattern> read_character_file(const std::filesystem::path& path);

}  // namespace tessel
