// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "character_collection.h"
#include "tessel/conversion_result.h"
#include "tessel/image.h"
#include "tessel/progress.h"

namespace tessel {

// Every block's colours, pattern and character of picture number `picture` of a conversion,
// given the result's settings and geometry and the picture padded to whole blocks: fills r's
// block_ci, char_map and d800_map, the characters chosen from and added to the collection
// (r's charset, first_block and n_chars are left to the caller). Returns each block's own
// pattern, which its character may only approximate once the budget is full. Progress counts
// one step per block, out of their number.
//
// Blocks are processed on the engine's threads as well as the calling thread, but characters
// are chosen in block order on the calling thread, which also reports progress after every
// block; so the result is the same on any number of threads. Once the collection is settled
// the character set no longer changes, and the other threads also choose the substitutes of
// the blocks they process. A progress callback that throws stops them; the exception passes on
// once they have all finished.
//
// nearest, when not empty, holds the nearest palette colour of every pixel of image, which
// spares HI and ECM from working them out.
std::vector<Pattern> process_picture_blocks(ConversionResult& r, const RgbImage& image,
                                            std::span<const std::uint8_t> nearest,
                                            CharacterCollection& characters, int picture,
                                            const ProgressCallback& progress);

}  // namespace tessel
