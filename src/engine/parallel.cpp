// SPDX-License-Identifier: MIT

#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

namespace tessel::parallel {

namespace {

std::atomic<int> chosen_count{0};  // 0: the hardware's

}  // namespace

int thread_count() {
    const int chosen = chosen_count.load(std::memory_order_relaxed);
    if (chosen > 0) return chosen;
    // Asked once: the system reads it from a file each time.
    static const int hardware = std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
    return hardware;
}

void set_thread_count(int n) {
    chosen_count.store(std::max(n, 0), std::memory_order_relaxed);
}

bool Workers::start(std::function<void()> task) {
    try {
        _threads.emplace_back(std::move(task));
        return true;
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Workers::join() noexcept {
    for (std::thread& thread : _threads)
        if (thread.joinable()) thread.join();
    _threads.clear();
}

}  // namespace tessel::parallel
