// SPDX-License-Identifier: MIT

// Several pictures into one character set: the whole run against the time to decode the
// pictures, and how peak memory grows with their number.
//
//   tessel_bench_several FRAME_DIR [TESSELRUN]
//
// FRAME_DIR holds the frames (bench/make_pan.sh makes 100 of 320x200, a slow pan across a
// photograph), converted in file-name order into one set of 256 characters, MC, colours
// guessed over all of them. Every figure is a ratio to a measurement of the same run, as
// this machine's speed drifts:
//   - decode: each PNG decoded in turn on one thread, nothing else (the best of three);
//   - engine: the colour census over all frames plus the conversion of the set;
//   - tesselrun (when given): the real program writing every file, timed as a process.
// It also says how many of the engine's threads were alive at once, at most.
// Peak memory is measured in a child process each for the first tenth of the frames and
// for all of them: its growth per frame, beside the size of one frame's maps and output
// picture.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/parallel.h"
#include "tessel/converter.h"
#include "tessel/source_picture.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using tessel::ConversionSet;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::SourcePicture;

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<fs::path> frames_in(const fs::path& folder) {
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png") frames.push_back(entry.path());
    std::sort(frames.begin(), frames.end());
    return frames;
}

double decode_seconds(const std::vector<fs::path>& frames) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        for (const fs::path& frame : frames)
            SourcePicture::load(frame, SourcePicture::Extras::None, tessel::Palette());
        best = std::min(best, seconds_since(start));
    }
    return best;
}

// The engine's share of a run: the guess over all frames, then the conversion of the frames
// it read.
ConversionSet convert_all(const std::vector<fs::path>& frames) {
    ConversionSettings settings;
    tessel::CensusedPictures read = Converter::load_with_census(frames, settings);
    const tessel::McGuess guess = Converter::guess_mc_colours(read.census);
    settings.bg = guess.bg;
    settings.mc0 = guess.mc0;
    settings.mc1 = guess.mc1;
    return Converter::build_set(std::move(read.pictures), settings);
}

#ifdef __linux__
// Peak resident memory in KiB of a child process converting the frames.
long peak_kib_converting(const std::vector<fs::path>& frames) {
    const pid_t child = fork();
    if (child == 0) {
        convert_all(frames);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessel_bench_several FRAME_DIR [TESSELRUN]\n");
        return 2;
    }
    const std::vector<fs::path> frames = frames_in(argv[1]);
    if (frames.empty()) {
        std::fprintf(stderr, "no PNG frames in %s\n", argv[1]);
        return 2;
    }
    const double decode = decode_seconds(frames);
    std::printf("%zu frames, decoded one by one in %.3f s\n", frames.size(), decode);

    const auto start = Clock::now();
    const ConversionSet set = convert_all(frames);
    const double engine = seconds_since(start);
    std::printf("engine (census + conversion): %.3f s = %.2f x decode, %d chars\n", engine,
                engine / decode, set.n_chars());
    // Pictures are read in parallel and each read works in parallel too: one pool serves both.
    std::printf(
        "engine threads at once: at most %d (the pool's %d and the calling thread), "
        "thread count %d\n",
        tessel::parallel::peak_threads() + 1, tessel::parallel::peak_threads(),
        tessel::parallel::thread_count());

    if (argc > 2) {
        const fs::path out = fs::temp_directory_path() / "tessel_bench_several";
        fs::create_directories(out);
        std::string command = std::string(argv[2]);
        for (const fs::path& frame : frames)
            command += " -i '" + frame.string() + "'";
        command += " -o '" + (out / "set").string() + "' > /dev/null";
        const auto run_start = Clock::now();
        const int status = std::system(command.c_str());
        const double run = seconds_since(run_start);
        std::printf("tesselrun, every file written: %.3f s = %.2f x decode%s\n", run, run / decode,
                    status == 0 ? "" : " (FAILED)");
        fs::remove_all(out);
    }

#ifdef __linux__
    const std::size_t tenth = std::max<std::size_t>(1, frames.size() / 10);
    const std::vector<fs::path> few(frames.begin(), frames.begin() + tenth);
    std::fflush(stdout);
    const long peak_few = peak_kib_converting(few);
    const long peak_all = peak_kib_converting(frames);
    const auto& one = set.pictures.front();
    const double per_frame_kib = (one.output_img.pixels.size() +
                                  one.blocks() * (sizeof(int) * 2 + sizeof(one.block_ci[0]))) /
                                 1024.0;
    std::printf(
        "peak memory: %ld KiB for %zu frames, %ld KiB for %zu: %.0f KiB per frame "
        "(one frame's maps and output picture: %.0f KiB)\n",
        peak_few, few.size(), peak_all, frames.size(),
        static_cast<double>(peak_all - peak_few) / (frames.size() - few.size()), per_frame_kib);
#endif
    return 0;
}
