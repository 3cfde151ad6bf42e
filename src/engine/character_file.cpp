// SPDX-License-Identifier: MIT

#include "tessel/character_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

#include "tessel/c64.h"
#include "tessel/text.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// A .64c file's load address, before its characters.
constexpr std::size_t ADDRESS_BYTES = 2;
// Far more than the largest set holds: a file this large is no font, and is not read.
constexpr std::uintmax_t MOST_BYTES = std::uintmax_t{1} << 20;

// Lets the unique_ptr in read_character_file close the handle on each way out, the throws
// included. unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Builds the error without throwing it, so that call sites keep a visible throw. The last
// argument, the byte count, is 0 here, as it has a meaning only for Kind::NotWhole.
CharacterFileError unreadable(const fs::path& path, const std::string& reason) {
    return CharacterFileError(CharacterFileError::Kind::Unreadable,
                              "Cannot read " + path.string() + ": " + reason, path.string(), reason,
                              0);
}

}  // namespace

bool is_64c_file(const fs::path& path) {
    return ascii_lower(path.extension().string()) == ".64c";
}

std::optional<std::vector<Pattern>> characters_of(std::span<const std::uint8_t> bytes,
                                                  bool is_64c) {
    if (is_64c) {
        // Has to come before subspan, which is undefined for an offset past the end.
        if (bytes.size() < ADDRESS_BYTES) return std::nullopt;
        bytes = bytes.subspan(ADDRESS_BYTES);
    }
    // Empty input needs its own test, since 0 % 8 is 0 and would pass as a set of no characters. A
    // .64c of 2050 bytes leaves 2048 here and gives 256 characters.
    if (bytes.empty() || bytes.size() % BLOCK_SIZE != 0) return std::nullopt;
    std::vector<Pattern> characters(bytes.size() / BLOCK_SIZE);
    for (std::size_t c = 0; c < characters.size(); ++c)
        std::memcpy(characters[c].data(), &bytes[c * BLOCK_SIZE], BLOCK_SIZE);
    return characters;
}

std::vector<Pattern> read_character_file(const fs::path& path) {
    std::error_code error;
    // Tested first because some platforms let fopen open a directory. With the error_code overload
    // a missing path gives false instead of throwing, and fopen then supplies the reason.
    if (fs::is_directory(path, error)) throw unreadable(path, std::strerror(EISDIR));
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw unreadable(path, std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 14];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + n);
        // Tested after each chunk, so at most one buffer beyond the limit is ever held.
        if (bytes.size() > MOST_BYTES) throw unreadable(path, "too large for a character set");
    }
    // fread returns 0 both at the end of the file and on failure; only ferror tells them apart.
    if (std::ferror(file.get())) throw unreadable(path, std::strerror(errno));
    const bool address = is_64c_file(path);
    if (auto characters = characters_of(bytes, address)) return std::move(*characters);
    // The size without the address, for the message. The inner test keeps a one-byte .64c at 0,
    // where the unsigned subtraction would wrap round.
    const std::uintmax_t held =
        address ? (bytes.size() < ADDRESS_BYTES ? 0 : bytes.size() - ADDRESS_BYTES) : bytes.size();
    throw CharacterFileError(CharacterFileError::Kind::NotWhole,
                             path.string() + " holds " + std::to_string(held) +
                                 " bytes, not a whole number of 8-byte characters.",
                             path.string(), "", held);
}

}  // namespace tessel
