// SPDX-License-Identifier: MIT

// Time from process start to the main window's first painted frame.
//
//   tessel_bench_window_start [runs]
//
// Starts the probe (the window's own start-up code, without the launcher's module loading)
// `runs` times, 10 by default, and prints the fastest and the median time from spawning the
// process to the probe's report that the window is shown. The probe uses the display of the
// environment; with none it runs on the offscreen platform.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Milliseconds from spawning the probe to its "shown" line; negative when it failed.
double time_one_start() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char program[] = PROBE_PATH;
    char* argv[] = {program, nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    while (spawned == 0 && out.find("shown\n") == std::string::npos &&
           (n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    const auto shown = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(pid, &status, 0);
    if (spawned != 0 || out.find("shown\n") == std::string::npos) return -1;
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
        !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double ms = time_one_start();
        if (ms < 0) {
            std::fprintf(stderr, "the probe did not show its window\n");
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("window start (%s, %d runs): fastest %.1f ms, median %.1f ms (target < 400 ms)\n",
                platform ? platform : "display of the environment", runs, times.front(),
                times[times.size() / 2]);
    return 0;
}
