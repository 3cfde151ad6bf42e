// SPDX-License-Identifier: MIT
// Reading the pictures of a conversion: several files at once on the engine's threads.

#include "picture_reading.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>

#include "parallel.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Pictures read ahead of a conversion of several, per thread: enough to keep every core busy,
// few enough to see a cancel soon.
constexpr int READ_BATCH_PER_THREAD = 4;

}  // namespace

SourcePicture::Extras extras_for(const ConversionSettings& settings) {
    return settings.mode == ScreenMode::MC ? SourcePicture::Extras::None
                                           : SourcePicture::Extras::PaletteIndices;
}

std::vector<ScaledPicture> read_pictures(std::span<const fs::path> paths,
                                         const ConversionSettings& settings,
                                         SourcePicture::Extras extras,
                                         const std::function<void(int, ScaledPicture&)>& then) {
    const int count = static_cast<int>(paths.size());
    std::vector<ScaledPicture> pictures(paths.size());
    std::vector<std::exception_ptr> errors(paths.size());
    std::atomic<int> first_error{count};  // no later picture needs reading
    // The threads stay for all of them: memory freed by a thread is reused by it, where a
    // new thread per picture would fault it in again and decode far slower.
    parallel::for_each_piece(count, 1, [&](int first, int end) {
        for (int k = first; k < std::min(end, first_error.load()); ++k) {
            try {
                pictures[k] =
                    settings.scaling.fit != FitMode::None
                        ? load_scaled_picture(paths[k], settings.scaling, settings.mode,
                                              settings.palette)
                        : scale_picture(SourcePicture::load(paths[k], extras, settings.palette),
                                        settings.scaling, settings.mode);
                if (then) then(k, pictures[k]);
            } catch (...) {
                errors[k] = std::current_exception();
                for (int known = first_error; k < known;)
                    if (first_error.compare_exchange_weak(known, k)) break;
            }
        }
    });
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return pictures;
}

std::function<ScaledPicture(int)> batch_reader(std::span<const fs::path> paths,
                                               const ConversionSettings& settings) {
    struct Batch {
        std::vector<ScaledPicture> pictures;
        int start = 0;
    };
    auto batch = std::make_shared<Batch>();
    const int count = static_cast<int>(paths.size());
    return [paths, settings, batch, count](int k) {
        if (k == batch->start + static_cast<int>(batch->pictures.size())) {
            const int size = READ_BATCH_PER_THREAD * parallel::thread_count();
            batch->start = k;
            batch->pictures = read_pictures(paths.subspan(k, std::min(size, count - k)), settings,
                                            extras_for(settings));
        }
        return std::move(batch->pictures[k - batch->start]);
    };
}

}  // namespace tessel
