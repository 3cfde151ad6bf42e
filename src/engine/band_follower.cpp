// SPDX-License-Identifier: MIT

#include "band_follower.h"

namespace tessel {

// Shares the bands between a helper thread and finish(). The decoding thread calls rows_done() as
// rows complete, then finish() once. _mutex guards what both threads touch while the helper runs.
BandFollower::BandFollower(std::vector<int> rows_needed, Band band, bool follow_decoder)
    : _rows_needed(std::move(rows_needed)), _band(std::move(band)) {
    if (follow_decoder && parallel::thread_count() > 1 && _rows_needed.size() > 1)
        _helper.start([this] { _work(); });
}

void BandFollower::rows_done(const std::uint8_t* pixels, int rows) {
    const int bands = static_cast<int>(_rows_needed.size());
    const int before = _announced;
    // With rows needed {8, 16, 24}, rows = 17 moves _announced from 0 to 2.
    while (_announced < bands && _rows_needed[_announced] <= rows)
        ++_announced;
    if (_announced == before) return;
    {
        std::lock_guard lock(_mutex);
        _pixels = pixels;
        _ready = _announced;
    }
    _wake.notify_one();
}

void BandFollower::finish(const std::uint8_t* pixels) {
    _stop_helper();
    // The helper is joined, so _done is read without the lock; bands from it onwards remain.
    const int first = _done;
    parallel::for_each_piece(static_cast<int>(_rows_needed.size()) - first, 1,
                             [&](int begin, int end) {
                                 for (int band = first + begin; band < first + end; ++band)
                                     _band(band, pixels);
                             });
}

void BandFollower::_work() noexcept {
    try {
        std::unique_lock lock(_mutex);
        for (;;) {
            _wake.wait(lock, [this] { return _stopping || _ready > _done; });
            // Stopping wins over ready bands, which finish() then runs on all threads.
            if (_stopping) return;
            const int band = _done;
            const std::uint8_t* pixels = _pixels;
            // Unlocked while the band runs, so rows_done() needn't wait for it.
            lock.unlock();
            _band(band, pixels);
            lock.lock();
            // Counted only after success, so a band that threw is run again.
            _done = band + 1;
        }
    } catch (...) {
        // Out of memory for a band, say: finish() runs it again with the rest.
    }
}

void BandFollower::_stop_helper() noexcept {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _helper.join();
}

}  // namespace tessel
