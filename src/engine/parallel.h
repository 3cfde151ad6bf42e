// SPDX-License-Identifier: MIT

#pragma once

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tessel::parallel {

// How many threads a parallel step may use, the calling thread included: the hardware's
// threads unless set otherwise. Always 1 or more.
int thread_count();
// Makes thread_count() n, whatever the hardware has; 0 goes back to the hardware's count.
// Results never depend on it: tests compare conversions across thread counts.
void set_thread_count(int n);

// The engine's threads: one pool for the whole process, started as steps first ask for it
// and kept, grown to thread_count() - 1 threads, of which at most thread_count() - 1 run
// tasks at once (the calling thread is the last one). Every parallel step, and every step
// inside one, hands its tasks to the pool instead of starting threads of its own, so that
// no more than thread_count() threads work at once however deeply steps nest.
//
// The pool's threads alive now, and the most that have been alive at once.
int live_threads();
int peak_threads();

// The tasks of one step, run by the pool's threads as they become free. A task must not let
// an exception escape; it is told to stop by the state it shares with its step. The step
// never relies on a task being run: whatever a task would have done, the calling thread
// must be able to do itself, since every thread of the pool may be busy (with the step that
// called this one, say). That is what keeps nested steps from waiting on each other.
class Workers {
  public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() { join(); }

    // Queues task for the pool; false when the pool has no thread to give, in which case
    // the step goes on with the threads it has.
    bool start(std::function<void()> task);
    // Withdraws the tasks no thread has started, and waits for those running to end.
    void join() noexcept;

    struct Task;  // the pool's record of one task

  private:
    std::vector<std::shared_ptr<Task>> _tasks;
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
