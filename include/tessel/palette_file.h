// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tessel/palette.h"

namespace tessel {

// Palette files, in three forms, told apart by the file's extension and first line:
//   VICE (.vpl)       one colour a line, "RR GG BB" in hexadecimal (one or two digits each)
//                     and an optional fourth field; "#" starts a comment; 16 colours.
//   GIMP (.gpl, or a  first line "GIMP Palette", optional "Name:" and "Columns:" lines, "#"
//   first line "GIMP  comments, then "R G B name" in decimal 0-255 (the name optional); the
//   Palette")         first 16 colours are used, fewer are refused.
//   List (any other)  16 lines "#RRGGBB" in hexadecimal.
// Blank lines, white space around fields and Windows line ends are allowed in every form.
// The palette takes the file's name; a palette read from disk also keeps the file's path.

// The extensions that tell a palette file's form, VICE's and GIMP's; any other file is told
// by its first line, and a plain list customarily ends in LIST_PALETTE_EXTENSION.
inline constexpr std::string_view VICE_PALETTE_EXTENSION = ".vpl";
inline constexpr std::string_view GIMP_PALETTE_EXTENSION = ".gpl";
inline constexpr std::string_view LIST_PALETTE_EXTENSION = ".txt";
// Every palette file extension, in the order in which messages and file dialogs list them.
inline constexpr std::array<std::string_view, 3> PALETTE_FILE_EXTENSIONS{
    VICE_PALETTE_EXTENSION, GIMP_PALETTE_EXTENSION, LIST_PALETTE_EXTENSION};
// ".vpl, .gpl, .txt": the extensions as messages list them.
std::string palette_file_extension_list();

// Larger files are no palette files.
inline constexpr std::size_t PALETTE_FILE_MAX_BYTES = 1 << 20;

// Reads a palette file; the palette keeps its absolute path. Throws FileError when it cannot be
// read, and PaletteError naming the file and the line when it is no palette: "Palette file P, line
// N: what is wrong."
Palette load_palette_file(const std::filesystem::path& path);

// The same from the file's contents; path gives the form, the name and the messages, and
// the palette keeps no file.
Palette parse_palette_file(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

}  // namespace tessel
