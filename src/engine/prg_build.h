// SPDX-License-Identifier: MIT

#pragma once

// The .prg programs' rules for a picture on the C64's screen, stated once (prg_build.cpp)
// for the viewer of one picture (viewer_prg.cpp) and the player of several (player_prg.cpp),
// and the two builders.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "picture_messages.h"
#include "tessel/crop.h"
#include "tessel/prg_picture.h"

namespace tessel::prg {

// Refuse a picture larger than the screen, and maps of the wrong size; the messages start
// with the picture's name.
void check_size(const PrgPicture& picture);
void check_maps(const PrgPicture& picture);
// Refuses a set of more characters than one screen code can name.
void check_charset(const PrgDisplay& display);

// The crop counts when it is not the picture's whole grid, compared as given.
bool crop_applies(const PrgPicture& picture, const std::optional<CropRect>& crop);
// The blocks shown in place: the picture's grid, cut by a crop that applies. Empty (left >
// right or top > bottom) when the crop misses the picture.
CropRect shown_blocks(const PrgPicture& picture, const std::optional<CropRect>& crop);
bool is_empty(const CropRect& blocks);
// Some cell of the screen is not one of the picture's shown blocks (so, conservatively, any
// crop that applies).
bool needs_filler(const PrgPicture& picture, const std::optional<CropRect>& crop);
// The screen code shown where no shown block is, with colour 0: the first slot that holds no
// character and is not reserved, left all zero, or else an all-zero character of the set.
// Throws when there is none; the message starts with `name`.
int filler_character(const PrgDisplay& display, const std::string& name);

// The fixed viewer of one picture; options.delay has no part in it.
std::vector<std::uint8_t> viewer_prg_bytes(const PrgDisplay& display, const PrgPicture& picture,
                                           const PrgOptions& options);
// The player of several pictures.
std::vector<std::uint8_t> player_prg_bytes(const PrgDisplay& display,
                                           std::span<const PrgPicture> pictures,
                                           const PrgOptions& options);

}  // namespace tessel::prg
