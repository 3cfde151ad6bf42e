// SPDX-License-Identifier: MIT

#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "parallel.h"

namespace tessel {

// Runs the bands of a job that reads a picture's rows, following its decoder: band k may run
// once rows [0, rows_needed[k]) are complete. While the picture is decoded a helper thread
// runs the bands in order as their rows arrive; finish() runs the rest on all the engine's
// threads. Bands must be independent of each other (each writes only its own part of the
// result), so the result is the same whoever runs them, and whenever.
class BandFollower {
  public:
    using Band = std::function<void(int band, const std::uint8_t* pixels)>;

    // rows_needed never falls. Without follow_decoder no helper starts: every band waits for
    // finish().
    BandFollower(std::vector<int> rows_needed, Band band, bool follow_decoder);
    ~BandFollower() { _stop_helper(); }
    BandFollower(const BandFollower&) = delete;
    BandFollower& operator=(const BandFollower&) = delete;

    // On the decoding thread: rows [0, rows) of pixels are complete.
    void rows_done(const std::uint8_t* pixels, int rows);
    // Once every row is complete: runs the bands not yet run. A band's failure passes on
    // here.
    void finish(const std::uint8_t* pixels);

  private:
    void _work() noexcept;
    void _stop_helper() noexcept;

    const std::vector<int> _rows_needed;
    const Band _band;
    int _announced = 0;  // on the decoding thread: the bands whose rows were handed over

    std::mutex _mutex;
    std::condition_variable _wake;
    const std::uint8_t* _pixels = nullptr;
    int _ready = 0;  // bands whose rows are complete
    int _done = 0;   // bands the helper has run
    bool _stopping = false;
    parallel::Workers _helper;  // last: joined before the rest goes
};

}  // namespace tessel
