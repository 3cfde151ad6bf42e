// SPDX-License-Identifier: MIT

// Conversion speed and memory against the time it takes to decode the same PNG.
//
//   tessel_bench --benchmark_report_aggregates_only=true    every case, aggregates only
//   tessel_bench --benchmark_filter=small
//
// Each case runs five times; its _min row is the fastest run. Each case reports x_decode:
// its time divided by the fastest time to decode its picture.
//   Convert  reads and converts the picture with fixed colours.
//   Guess    decodes the picture and guesses a mode's colours.
//   Run      does what the command line does by default, without writing files: decode
//            the picture once, guess the mode's colours, convert with them.
//   Palette  does the same as Run at 320x200 in the default palette, in colodore and in a
//            palette read from a file each time, the three taking turns; it reports the
//            default's fastest run (default_ms) and the fastest of the others over it
//            (colodore_x, file_x).
// PeakMemory converts the large picture in a child process and reports that process's peak
// resident size.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "engine/png.h"
#include "tessel/converter.h"
#include "tessel/file_io.h"
#include "tessel/palette_file.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using tessel::Converter;
using tessel::RgbImage;

struct Picture {
    const char* name;
    int width;
    int height;
};
constexpr Picture SMALL{"small", 320, 200};
constexpr Picture LARGE{"large", 3840, 2160};

using tessel::DitherMethod;
using tessel::ScreenMode;

const ScreenMode MODES[] = {ScreenMode::HI, ScreenMode::MC, ScreenMode::ECM};
const DitherMethod METHODS[] = {DitherMethod::None, DitherMethod::FloydSteinberg,
                                DitherMethod::Levenshtein};
const int BUDGETS[] = {256, 2048};

// A photo-like picture: smooth light and colour gradients, soft round shapes, fine
// texture and sensor noise, so that nearly every block is different.
RgbImage photo_like(int width, int height) {
    RgbImage image(width, height);
    std::mt19937 rng(1234);
    std::normal_distribution<float> noise(0.0f, 6.0f);
    struct Blob {
        float x, y, radius, r, g, b;
    };
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Blob> blobs;
    for (int i = 0; i < 24; ++i) {
        blobs.push_back({unit(rng) * width, unit(rng) * height, (0.05f + 0.2f * unit(rng)) * height,
                         255 * unit(rng), 255 * unit(rng), 255 * unit(rng)});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / width;
            const float v = static_cast<float>(y) / height;
            float r = 40 + 150 * v, g = 90 + 100 * u * (1 - v), b = 200 - 120 * v;
            for (const Blob& blob : blobs) {
                const float dx = x - blob.x, dy = y - blob.y;
                const float w = std::exp(-(dx * dx + dy * dy) / (blob.radius * blob.radius));
                r += (blob.r - r) * w;
                g += (blob.g - g) * w;
                b += (blob.b - b) * w;
            }
            const float texture = 18 * std::sin(x * 0.21f + std::sin(y * 0.05f) * 4) *
                                  std::cos(y * 0.17f + x * 0.01f);
            std::uint8_t* px = image.at(x, y);
            px[0] = static_cast<std::uint8_t>(std::clamp(r + texture + noise(rng), 0.0f, 255.0f));
            px[1] = static_cast<std::uint8_t>(std::clamp(g + texture + noise(rng), 0.0f, 255.0f));
            px[2] = static_cast<std::uint8_t>(std::clamp(b + texture + noise(rng), 0.0f, 255.0f));
        }
    }
    return image;
}

fs::path picture_path(const Picture& picture) {
    return fs::temp_directory_path() / ("tessel-bench-" + std::string(picture.name) + ".png");
}

// Writes the picture once per run and measures how long decoding it takes.
double decode_seconds(const Picture& picture) {
    static std::map<std::string, double> seconds;
    auto found = seconds.find(picture.name);
    if (found != seconds.end()) return found->second;
    const fs::path path = picture_path(picture);
    tessel::save_png(photo_like(picture.width, picture.height), path);
    constexpr int RUNS = 5;
    double best = 1e9;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Converter::load_rgb(path, 0, tessel::Palette()));
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return seconds[picture.name] = best;
}

void BM_DecodePng(benchmark::State& state, Picture picture) {
    decode_seconds(picture);
    for (auto _ : state)
        benchmark::DoNotOptimize(Converter::load_rgb(picture_path(picture), 0, tessel::Palette()));
}

void BM_Convert(benchmark::State& state, Picture picture, ScreenMode mode, DitherMethod method,
                int budget) {
    const double decode = decode_seconds(picture);
    Converter converter;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        converter.clear();  // the previous result goes before the next is built
        converter.adopt(Converter::build(
            picture_path(picture),
            {.mode = mode, .mc0 = 2, .mc1 = 5, .max_chars = budget, .dither = method}));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["chars"] = converter.result().n_chars;
    state.counters["x_decode"] = seconds / static_cast<double>(state.iterations()) / decode;
}

// The settings the command line converts with after guessing the mode's colours.
tessel::ConversionSettings guessed_settings(const tessel::SourcePicture& picture, ScreenMode mode,
                                            const tessel::Palette& palette = {}) {
    tessel::ConversionSettings settings;
    settings.mode = mode;
    settings.palette = palette;
    if (mode == ScreenMode::MC) {
        const tessel::McGuess g = Converter::guess_mc_colours(picture, palette);
        settings.bg = g.bg;
        settings.mc0 = g.mc0;
        settings.mc1 = g.mc1;
    } else if (mode == ScreenMode::HI) {
        settings.bg = Converter::guess_hi_colours(picture, palette).bg;
    } else {
        const tessel::EcmGuess g = Converter::guess_ecm_colours(picture, palette);
        settings.bg = g.bg0;
        settings.ecm_bgs = tessel::EcmBackgrounds{g.bg0, g.bg1, g.bg2, g.bg3};
    }
    return settings;
}

void BM_Guess(benchmark::State& state, Picture picture, ScreenMode mode) {
    const double decode = decode_seconds(picture);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(guessed_settings(
            tessel::SourcePicture::load(picture_path(picture),
                                        tessel::SourcePicture::Extras::PaletteIndices,
                                        tessel::Palette()),
            mode));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_decode"] = seconds / static_cast<double>(state.iterations()) / decode;
}

void BM_Run(benchmark::State& state, Picture picture, ScreenMode mode, DitherMethod method,
            int budget) {
    const double decode = decode_seconds(picture);
    double seconds = 0;
    int chars = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tessel::SourcePicture source = tessel::SourcePicture::load(
            picture_path(picture), tessel::SourcePicture::Extras::PaletteIndices,
            tessel::Palette());
        tessel::ConversionSettings settings = guessed_settings(source, mode);
        settings.dither = method;
        settings.max_chars = budget;
        chars = Converter::build(std::move(source), settings).n_chars;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["chars"] = chars;
    state.counters["x_decode"] = seconds / static_cast<double>(state.iterations()) / decode;
}

// Where a Palette case takes its colours from.
enum class PaletteSource { Default, Named, File };
constexpr PaletteSource PALETTE_SOURCES[] = {PaletteSource::Default, PaletteSource::Named,
                                             PaletteSource::File};

// A palette file of colours of its own (neither pepto's nor colodore's), written once.
const fs::path& palette_file() {
    static const fs::path path = [] {
        const fs::path file = fs::temp_directory_path() / "tessel-bench-palette.vpl";
        std::string text = "# VICE Palette file\n";
        const tessel::Palette deekay = *tessel::named_palette("deekay");
        for (int k = 0; k < tessel::c64::COLOURS; ++k) {
            const std::string hex = deekay.hex(k);
            text += hex.substr(1, 2) + " " + hex.substr(3, 2) + " " + hex.substr(5, 2) + " 0\n";
        }
        tessel::write_file_atomic(file, text);
        return file;
    }();
    return path;
}

tessel::Palette palette_of(PaletteSource source) {
    switch (source) {
        case PaletteSource::Named:
            return *tessel::named_palette("colodore");
        case PaletteSource::File:
            return tessel::load_palette_file(palette_file());
        case PaletteSource::Default:
            break;
    }
    return {};
}

// One run as the command line makes it, in the palette: read the palette, decode, guess,
// convert. Returns its seconds.
double palette_run(const Picture& picture, ScreenMode mode, DitherMethod method,
                   PaletteSource source) {
    const auto start = std::chrono::steady_clock::now();
    const tessel::Palette palette = palette_of(source);
    tessel::SourcePicture source_picture = tessel::SourcePicture::load(
        picture_path(picture), tessel::SourcePicture::Extras::PaletteIndices, palette);
    tessel::ConversionSettings settings = guessed_settings(source_picture, mode, palette);
    settings.dither = method;
    benchmark::DoNotOptimize(Converter::build(std::move(source_picture), settings));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The three palettes take turns, each iteration in another order, so that a slow spell of
// the machine hits them alike; the fastest run of each counts.
void BM_Palette(benchmark::State& state, Picture picture, ScreenMode mode, DitherMethod method) {
    decode_seconds(picture);
    std::array<double, 3> fastest{1e9, 1e9, 1e9};
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            fastest[which] = std::min(fastest[which],
                                      palette_run(picture, mode, method, PALETTE_SOURCES[which]));
        }
        ++turn;
    }
    state.counters["default_ms"] = fastest[0] * 1e3;
    state.counters["colodore_x"] = fastest[1] / fastest[0];
    state.counters["file_x"] = fastest[2] / fastest[0];
}

#ifdef __linux__
// Peak resident memory, in MB, of a fresh process that loads and converts the picture.
void BM_PeakMemory(benchmark::State& state, Picture picture, ScreenMode mode) {
    decode_seconds(picture);
    double peak_mb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            Converter converter;
            converter.adopt(
                Converter::build(picture_path(picture), {.mode = mode,
                                                         .mc0 = 2,
                                                         .mc1 = 5,
                                                         .max_chars = 2048,
                                                         .dither = DitherMethod::FloydSteinberg}));
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        peak_mb = usage.ru_maxrss / 1024.0;
    }
    state.counters["peak_MB"] = peak_mb;
}
#endif

// This machine's timings jitter; the fastest of several runs is the steadiest figure.
constexpr int REPETITIONS = 5;
double fastest(const std::vector<double>& runs) {
    return *std::min_element(runs.begin(), runs.end());
}

std::string case_name(const char* kind, const Picture& picture, ScreenMode mode,
                      DitherMethod method, int budget) {
    return std::string(kind) + "/" + picture.name + "/" +
           std::string(tessel::screen_mode_name(mode)) + "/" +
           std::string(tessel::dither_method_name(method)) + "/" + std::to_string(budget);
}

void repeated(benchmark::internal::Benchmark* bench, const Picture& picture) {
    bench->Unit(benchmark::kMillisecond)
        ->Repetitions(REPETITIONS)
        ->ComputeStatistics("min", fastest);
    if (picture.width > 1000) bench->Iterations(1);
}

void register_all() {
    for (const Picture& picture : {SMALL, LARGE}) {
        repeated(benchmark::RegisterBenchmark((std::string("Decode/") + picture.name).c_str(),
                                              BM_DecodePng, picture),
                 picture);
        for (ScreenMode mode : MODES)
            repeated(benchmark::RegisterBenchmark((std::string("Guess/") + picture.name + "/" +
                                                   std::string(tessel::screen_mode_name(mode)))
                                                      .c_str(),
                                                  BM_Guess, picture, mode),
                     picture);
        for (const char* kind : {"Convert", "Run"})
            for (ScreenMode mode : MODES)
                for (DitherMethod method : METHODS)
                    for (int budget : BUDGETS) {
                        const std::string name = case_name(kind, picture, mode, method, budget);
                        repeated(std::string(kind) == "Run"
                                     ? benchmark::RegisterBenchmark(name.c_str(), BM_Run, picture,
                                                                    mode, method, budget)
                                     : benchmark::RegisterBenchmark(name.c_str(), BM_Convert,
                                                                    picture, mode, method, budget),
                                 picture);
                    }
    }
    for (ScreenMode mode : MODES)
        for (DitherMethod method : {DitherMethod::None, DitherMethod::FloydSteinberg}) {
            const std::string name = case_name("Palette", SMALL, mode, method, 256);
            benchmark::RegisterBenchmark(name.c_str(), BM_Palette, SMALL, mode, method)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(40);
        }
#ifdef __linux__
    for (ScreenMode mode : MODES) {
        benchmark::RegisterBenchmark(
            (std::string("PeakMemory/large/") + std::string(tessel::screen_mode_name(mode)))
                .c_str(),
            BM_PeakMemory, LARGE, mode)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
#endif
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
