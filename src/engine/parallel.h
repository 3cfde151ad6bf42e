// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessel::parallel {

// How many threads a parallel step may use, the calling thread included: the hardware's
// threads unless set otherwise. Always 1 or more.
int thread_count();
// Makes thread_count() n, whatever the hardware has; 0 goes back to the hardware's count.
// Results never depend on it: tests compare conversions across thread counts.
void set_thread_count(int n);

// Threads started for one step, joined when the step ends however it ends. A task must
// not let an exception escape; it is told to stop by the state it shares with its step.
class Workers {
  public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { join(); }

    // Starts a thread running task; false when the system has no thread to give, in which
    // case the step goes on with the threads it has.
    bool start(std::function<void()> task);
    void join() noexcept;

  private:
    std::vector<std::thread> _threads;
};

// Runs body(begin, end) over [0, count) in pieces of at most piece items, on up to
// thread_count() threads, the calling thread among them; returns when every piece is done.
// The first exception a piece throws passes on here, once every thread has stopped.
template <typename Body>
void for_each_piece(int count, int piece, const Body& body) {
    const int pieces = piece > 0 ? (count + piece - 1) / piece : 0;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_mutex;
    auto run = [&]() noexcept {
        try {
            for (int p = next++; p < pieces && !failed; p = next++)
                body(p * piece, std::min(count, (p + 1) * piece));
        } catch (...) {
            const std::lock_guard lock(error_mutex);
            if (!error) error = std::current_exception();
            failed = true;
        }
    };
    {
        Workers workers;
        for (int i = 1; i < std::min(thread_count(), pieces); ++i)
            if (!workers.start(run)) break;
        run();
    }
    if (error) std::rethrow_exception(error);
}

}  // namespace tessel::parallel
