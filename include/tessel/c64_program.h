// SPDX-License-Identifier: MIT

#pragma once

// The C64 program (.prg) of pictures that share one character set: one picture is shown by
// the fixed viewer (the bytes `-c64` has always written), two or more by the player, which
// shows them in turn and loops.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/prg_picture.h"

namespace tessel {

PrgDisplay prg_display_of(const ConversionResult& result);
PrgPicture prg_picture_of(const ConversionResult& result, std::string name = {});

// The program's bytes, without writing anything: a caller that has several files to write
// makes these first and so writes none when the program is refused. Throws ConversionError
// for no pictures, a picture larger than the screen (its name first), a set of more than
// CHARS_PER_SET characters, a map of the wrong size, a crop or smaller picture when the full
// set has no blank character to fill the screen with, a delay out of range, and pictures
// that do not fit in the C64's memory (saying how many of them do).
std::vector<std::uint8_t> c64_program_bytes(const PrgDisplay& display,
                                            std::span<const PrgPicture> pictures,
                                            const PrgOptions& options);
// The same for conversion results that share their character set and colours, as the
// pictures of one conversion do; anything else is refused. Two or more pictures are named
// "picture 1", "picture 2", ... in messages unless names are given.
std::vector<std::uint8_t> c64_program_bytes(std::span<const ConversionResult> results,
                                            const PrgOptions& options,
                                            std::span<const std::string> names = {});
// Writes those bytes whole or not at all.
void save_c64_program(const std::filesystem::path& path, std::span<const ConversionResult> results,
                      const PrgOptions& options, std::span<const std::string> names = {});

}  // namespace tessel
