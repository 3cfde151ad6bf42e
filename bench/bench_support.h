// SPDX-License-Identifier: MIT

#pragma once

// Timing and memory helpers shared by the benchmarks that are plain programs.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tessel::bench {

// Timings are the fastest of this many runs: this machine's speed drifts.
inline constexpr int TIMING_RUNS = 3;

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double fastest_seconds(const std::function<void()>& work, int runs = TIMING_RUNS) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// The PNG files of a folder, sorted by name; empty, after a message, when there are none.
inline std::vector<std::filesystem::path> png_files(const char* folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) std::fprintf(stderr, "no PNG pictures in %s\n", folder);
    return files;
}

#ifdef __linux__
// The processor time this process has used so far, all its threads together, in seconds.
inline double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Peak resident memory, in MB, of a fresh process that runs work.
inline double peak_mb(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss / 1024.0;
}
#endif

}  // namespace tessel::bench
