#pragma once

#include <functional>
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

}  // namespace tessel::parallel
