#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/image.h"
#include "tessel/progress.h"

namespace tessel {

// Every block's colours, pattern and character into the result (block_ci, d800_map,
// char_map, charset, first_block, n_chars), given its settings and geometry and the picture
// padded to whole blocks. Returns each block's own pattern, which its character may only
// approximate once the budget is full. Progress counts one step per block, out of
// progress_total (later steps may follow the blocks).
//
// Blocks are processed on worker threads as well as the calling thread, but characters are
// chosen in block order on the calling thread, which also reports progress after every
// block; so the result is the same on any number of threads. Once the budget is full the
// character set no longer changes, and the workers also choose the substitutes of the
// blocks they process. A progress callback that throws stops the workers; the exception
// passes on once they have all finished.
//
// nearest, when not empty, holds the nearest palette colour of every pixel of image, which
// spares HI and ECM from working them out.
std::vector<Pattern> process_blocks_in_order(ConversionResult& r, const RgbImage& image,
                                             std::span<const std::uint8_t> nearest,
                                             const ProgressCallback& progress, int progress_total);

}  // namespace tessel
