// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// The platform's text line end, used by every text export.
#ifdef _WIN32
inline constexpr std::string_view LINE_END = "\r\n";
#else
inline constexpr std::string_view LINE_END = "\n";
#endif

// LF-separated lines as the contents of a text file: every "\n" becomes LINE_END, and one
// LINE_END follows the last line.
std::string as_text_file(std::string_view lines);

// Reads a whole file, or only its first max_bytes bytes; throws FileError naming the path
// and the system's reason.
std::vector<std::uint8_t> read_file(const std::filesystem::path& path,
                                    std::size_t max_bytes = SIZE_MAX);

// Writes a file whole or not at all: the bytes go to a new file beside the target, which is
// then renamed over it. On any failure the target is left as it was and the temporary file
// is removed; throws FileError naming the path and the system's reason.
void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_file_atomic(const std::filesystem::path& path, std::string_view text);

}  // namespace tessel
