// Picture quality of the character set optimiser on real photographs, and what it costs.
//
//   tessel_quality PHOTO_DIR [LARGE_PNG]
//
// PHOTO_DIR holds 320x200 PNG photographs (bench/fetch_photos.sh makes them). Each is
// converted in MC and HI, with the guessed colours, with "None" and "Floyd-Steinberg" at
// budgets 128 and 256, without and with optimisation; for "None" also with no budget
// (2048). The table gives the PSNR of the output picture against the padded source picture.
// LARGE_PNG, a 3840x2160 picture, is timed against its PNG decode, and its peak memory is
// measured with and without optimisation in a child process each.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/optimiser_harness.h"
#include "tessel/converter.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
namespace test = tessel::test;

const char* const MODES[] = {"MC", "HI"};
const char* const METHODS[] = {"None", "Floyd-Steinberg"};
const int BUDGETS[] = {128, 256};
constexpr int UNRESTRICTED = Converter::MAX_CHARS;
constexpr int TIMING_RUNS = 3;  // timings are the fastest of these

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double fastest_seconds(const std::function<void()>& work, int runs = TIMING_RUNS) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, seconds_since(start));
    }
    return best;
}

double psnr(const Converter& c, const test::FirstComeSource& source) {
    const double mse = static_cast<double>(test::squared_error(c.output_img, source.padded)) /
                       static_cast<double>(source.padded.pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Colours {
    int bg = 0, mc0 = 0, mc1 = 0;
};

Colours guessed_colours(const fs::path& png, const std::string& mode) {
    if (mode == "MC") {
        const auto g = Converter::guess_mc_colours(png);
        return {g.bg, g.mc0, g.mc1};
    }
    return {Converter::guess_hi_colours(png).bg, 0, 0};
}

void convert(Converter& c, const fs::path& png, const std::string& mode, const Colours& colours,
             int budget, const char* method) {
    c.convert(png, mode, colours.bg, colours.mc0, colours.mc1, budget, method);
}

struct Row {
    std::string photo, mode, method;
    int budget;
    double without, with, unrestricted;  // unrestricted: NaN for dithered methods
    double convert_ms, optimise_ms;
};

// The quality table, and the gap that optimisation closes per mode and budget.
void quality(const std::vector<fs::path>& photos) {
    std::vector<Row> rows;
    for (const fs::path& png : photos) {
        for (const std::string mode : MODES) {
            const Colours colours = guessed_colours(png, mode);
            for (const char* method : METHODS) {
                Converter c;
                double unrestricted = NAN;
                if (std::string(method) == "None") {
                    convert(c, png, mode, colours, UNRESTRICTED, method);
                    unrestricted = psnr(c, test::first_come_source(c, png, method));
                }
                for (int budget : BUDGETS) {
                    const double convert_s =
                        fastest_seconds([&] { convert(c, png, mode, colours, budget, method); });
                    const test::FirstComeSource source = test::first_come_source(c, png, method);
                    const double without = psnr(c, source);
                    const double optimise_s = fastest_seconds([&] {
                                                  convert(c, png, mode, colours, budget, method);
                                                  test::optimise(c, source, budget, method);
                                              }) -
                                              convert_s;
                    rows.push_back({png.stem().string(), mode, method, budget, without,
                                    psnr(c, source), unrestricted, convert_s * 1e3,
                                    optimise_s * 1e3});
                }
            }
        }
    }

    std::printf("\nPSNR in dB of the output against the padded source (320x200)\n");
    std::printf("%-14s %-4s %-16s %6s %8s %8s %6s %8s %9s %9s\n", "photo", "mode", "method",
                "budget", "without", "with", "gain", "no limit", "conv ms", "+opt ms");
    for (const Row& r : rows) {
        std::printf("%-14s %-4s %-16s %6d %8.2f %8.2f %+6.2f ", r.photo.c_str(), r.mode.c_str(),
                    r.method.c_str(), r.budget, r.without, r.with, r.with - r.without);
        if (std::isnan(r.unrestricted))
            std::printf("%8s", "");
        else
            std::printf("%8.2f", r.unrestricted);
        std::printf(" %9.1f %9.1f\n", r.convert_ms, r.optimise_ms);
    }

    std::printf("\nAverages over %zu photos\n", photos.size());
    std::printf("%-4s %-16s %6s %8s %8s %8s %8s %8s %9s\n", "mode", "method", "budget", "gain",
                "min gain", "max gain", "gap", "closed", "max ms");
    for (const std::string mode : MODES) {
        for (const char* method : METHODS) {
            for (int budget : BUDGETS) {
                double gain = 0, gap = 0, least = 1e9, most = -1e9, slowest = 0;
                int n = 0;
                for (const Row& r : rows) {
                    if (r.mode != mode || r.method != method || r.budget != budget) continue;
                    gain += r.with - r.without;
                    gap += r.unrestricted - r.without;
                    least = std::min(least, r.with - r.without);
                    most = std::max(most, r.with - r.without);
                    slowest = std::max(slowest, r.convert_ms + r.optimise_ms);
                    ++n;
                }
                std::printf("%-4s %-16s %6d %+8.2f %+8.2f %+8.2f ", mode.c_str(), method, budget,
                            gain / n, least, most);
                if (std::isnan(gap))
                    std::printf("%8s %8s", "", "");
                else
                    std::printf("%8.2f %7.0f%%", gap / n, 100.0 * gain / gap);
                std::printf(" %9.1f\n", slowest);
            }
        }
    }
}

#ifdef __linux__
// Peak resident memory, in MB, of a fresh process that runs work.
double peak_mb(const std::function<void()>& work) {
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

// Speed against the PNG decode, and memory, on a large picture.
void large(const fs::path& png) {
    const double decode_s = fastest_seconds([&] { Converter::load_rgb(png); });
    std::printf("\n%s: PNG decode %.0f ms; conversion time as a multiple of it\n",
                png.filename().string().c_str(), decode_s * 1e3);
    std::printf("%-4s %-16s %6s %7s %7s %9s %9s %8s %8s\n", "mode", "method", "budget", "chars",
                "rounds", "without", "with", "x_dec", "x_dec+o");
    for (const std::string mode : MODES) {
        const Colours colours = guessed_colours(png, mode);
        for (const char* method : METHODS) {
            for (int budget : {256, 2048}) {
                Converter c;
                const double convert_s =
                    fastest_seconds([&] { convert(c, png, mode, colours, budget, method); }, 1);
                const test::FirstComeSource source = test::first_come_source(c, png, method);
                std::optional<tessel::OptimisedCharset> result;
                const double optimise_s =
                    fastest_seconds([&] { result = test::optimise(c, source, budget, method); }, 1);
                std::printf("%-4s %-16s %6d %7d %7d %7.0fms %7.0fms %8.1f %8.1f\n", mode.c_str(),
                            method, budget, c.n_chars, result ? result->rounds : 0, convert_s * 1e3,
                            (convert_s + optimise_s) * 1e3, convert_s / decode_s,
                            (convert_s + optimise_s) / decode_s);
            }
        }
    }
#ifdef __linux__
    std::printf("\nPeak memory of a process converting it\n");
    for (const std::string mode : MODES) {
        const Colours colours = guessed_colours(png, mode);
        for (const char* method : METHODS) {
            const int budget = 2048;
            const double without = peak_mb([&] {
                Converter c;
                convert(c, png, mode, colours, budget, method);
            });
            // As in the pipeline, the optimiser runs while the padded picture is held and
            // before the output picture is rendered.
            const double with = peak_mb([&] {
                Converter c;
                convert(c, png, mode, colours, budget, method);
                const test::FirstComeSource source = test::first_come_source(c, png, method);
                c.output_img = {};
                test::optimise(c, source, budget, method);
            });
            std::printf("%-4s %-16s %6d  without %6.1f MB  with %6.1f MB  (%+.0f%%)\n",
                        mode.c_str(), method, budget, without, with,
                        100.0 * (with - without) / without);
        }
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PHOTO_DIR [LARGE_PNG]\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> photos;
    for (const auto& entry : fs::directory_iterator(argv[1]))
        if (entry.path().extension() == ".png") photos.push_back(entry.path());
    std::sort(photos.begin(), photos.end());
    if (photos.empty()) {
        std::fprintf(stderr, "no PNG pictures in %s\n", argv[1]);
        return 2;
    }
    quality(photos);
    if (argc == 3) large(argv[2]);
    return 0;
}
