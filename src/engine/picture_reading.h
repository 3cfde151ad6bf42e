// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "tessel/scaled_picture.h"
#include "tessel/settings.h"
#include "tessel/source_picture.h"

namespace tessel {

// The extras a conversion with these settings reads from its pictures: MC works its colours
// out block by block, so the nearest colours would go unread.
SourcePicture::Extras extras_for(const ConversionSettings& settings);

// Files read as a conversion with these settings takes them, decoded and scaled on every
// core, each picture handed to then(index, picture) on the thread that read it. Of several
// files that cannot be read, the first in order is reported, as when reading one at a time.
std::vector<ScaledPicture> read_pictures(
    std::span<const std::filesystem::path> paths, const ConversionSettings& settings,
    SourcePicture::Extras extras,
    const std::function<void(int index, ScaledPicture& picture)>& then = {});

// Supplies the files' pictures in order, read a batch at a time by read_pictures: a run of
// many pictures waits on decoding more than on converting, and a cancel is seen between
// pictures (as Converter::build_set's PictureSupplier). The paths must outlive the supplier.
std::function<ScaledPicture(int index)> batch_reader(std::span<const std::filesystem::path> paths,
                                                     const ConversionSettings& settings);

}  // namespace tessel
