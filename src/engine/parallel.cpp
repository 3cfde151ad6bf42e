// SPDX-License-Identifier: MIT

#include "parallel.h"

#include <condition_variable>
#include <deque>
#include <new>
#include <system_error>
#include <thread>

namespace tessel::parallel {

namespace {

std::atomic<int> chosen_count{0};  // 0: the hardware's

}  // namespace

struct Workers::Task {
    enum class State { Queued, Running, Done, Withdrawn };
    std::function<void()> run;
    State state = State::Queued;  // under the pool's mutex
};

namespace {

class Pool {
  public:
    // Left to the end of the process, its threads waiting for work: a step still running
    // when the process ends (a window closed during a conversion) finds it in place.
    static Pool& instance() {
        static Pool* const pool = new Pool;
        return *pool;
    }

    bool submit(const std::shared_ptr<Workers::Task>& task) {
        std::lock_guard lock(_mutex);
        _grow(thread_count() - 1);
        if (_threads == 0) return false;
        _queue.push_back(task);
        _wake.notify_one();
        return true;
    }

    void withdraw_and_wait(const std::vector<std::shared_ptr<Workers::Task>>& tasks) {
        using State = Workers::Task::State;
        std::unique_lock lock(_mutex);
        for (const auto& task : tasks)
            if (task->state == State::Queued) task->state = State::Withdrawn;
        for (const auto& task : tasks)
            _ended.wait(lock, [&] { return task->state != State::Running; });
    }

    int live() const { return _live.load(); }
    int peak() const { return _peak.load(); }

  private:
    // Starts threads until there are wanted; fewer when the system has none to give.
    void _grow(int wanted) {
        while (_threads < wanted) {
            try {
                std::thread(&Pool::_work, this).detach();
            } catch (const std::system_error&) {
                return;
            } catch (const std::bad_alloc&) {
                return;
            }
            ++_threads;
            const int live = ++_live;
            for (int peak = _peak; live > peak && !_peak.compare_exchange_weak(peak, live);) {
            }
        }
    }

    void _work() noexcept {
        using State = Workers::Task::State;
        std::unique_lock lock(_mutex);
        for (;;) {
            // The pool may have grown for a higher thread count than the one now chosen.
            _wake.wait(lock, [this] { return !_queue.empty() && _running < thread_count() - 1; });
            const std::shared_ptr<Workers::Task> task = std::move(_queue.front());
            _queue.pop_front();
            if (task->state == State::Withdrawn) continue;
            task->state = State::Running;
            ++_running;
            lock.unlock();
            task->run();
            lock.lock();
            --_running;
            task->state = State::Done;
            task->run = nullptr;  // what it holds goes now, not with the last reference
            _ended.notify_all();
            _wake.notify_one();  // a place for the next task
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;   // a task is queued
    std::condition_variable _ended;  // a task has ended
    std::deque<std::shared_ptr<Workers::Task>> _queue;
    int _threads = 0;
    int _running = 0;  // tasks running: at most thread_count() - 1
    std::atomic<int> _live{0};
    std::atomic<int> _peak{0};
};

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

int live_threads() {
    return Pool::instance().live();
}

int peak_threads() {
    return Pool::instance().peak();
}

bool Workers::start(std::function<void()> task) {
    try {
        auto record = std::make_shared<Task>();
        record->run = std::move(task);
        if (!Pool::instance().submit(record)) return false;
        _tasks.push_back(std::move(record));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void Workers::join() noexcept {
    if (_tasks.empty()) return;
    Pool::instance().withdraw_and_wait(_tasks);
    _tasks.clear();
}

}  // namespace tessel::parallel
