// SPDX-License-Identifier: MIT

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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "picture_quality.h"
#include "tessel/converter.h"
#include "tessel/palette.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::bench::fastest_seconds;
using tessel::bench::padded;
using tessel::bench::psnr;
#ifdef __linux__
using tessel::bench::peak_mb;
#endif
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::RgbImage;
using tessel::ScreenMode;

// Both tables walk these lists, and the averages find their rows by the names of these same
// values, so a mode or method added here appears in every table.
const ScreenMode MODES[] = {ScreenMode::MC, ScreenMode::HI};
const DitherMethod METHODS[] = {DitherMethod::None, DitherMethod::FloydSteinberg};
const int BUDGETS[] = {128, 256};
constexpr int UNRESTRICTED = tessel::c64::MAX_CHARS;

// The guessed shared colours of the mode, and the budget and method to use.
ConversionSettings settings_for(const tessel::SourcePicture& picture, ScreenMode mode) {
    // Only the mode and its shared colours are set here. Budget, method and optimise keep their
    // defaults until with() fills them in.
    ConversionSettings s;
    s.mode = mode;
    if (mode == ScreenMode::MC) {
        const auto g = Converter::guess_mc_colours(picture, tessel::Palette());
        s.bg = g.bg;
        s.mc0 = g.mc0;
        s.mc1 = g.mc1;
    } else {
        // Every mode other than MC lands here and gets just a background, so a mode added to MODES
        // that needs more shared colours needs its own branch.
        s.bg = Converter::guess_hi_colours(picture, tessel::Palette()).bg;
    }
    return s;
}

// Takes the settings by value, so the caller's copy stays as guessed and one guess serves every
// method, budget and optimise setting. The compared conversions then differ in nothing but these
// three.
ConversionSettings with(ConversionSettings s, DitherMethod method, int budget, bool optimise) {
    s.dither = method;
    s.max_chars = budget;
    s.optimise = optimise;
    return s;
}

std::string name(DitherMethod method) {
    return std::string(tessel::dither_method_name(method));
}

// One photo in one mode, method and budget. The rows are filled by position in quality(), so the
// order of the fields matters.
struct Row {
    std::string photo, mode, method;
    int budget;
    double without, with, unrestricted;  // unrestricted: NaN for dithered methods
    // optimise_ms is the difference between two separately timed conversions, so jitter can push
    // it slightly below zero.
    double convert_ms, optimise_ms;
};

// The quality table, and the gap that optimisation closes per mode and budget.
void quality(const std::vector<fs::path>& photos) {
    // Rows are collected first and printed later, because the averages go through them again for
    // each combination.
    std::vector<Row> rows;
    for (const fs::path& png : photos) {
        const tessel::SourcePicture picture = tessel::SourcePicture::load(
            png, tessel::SourcePicture::Extras::PaletteIndices, tessel::Palette());
        for (const ScreenMode mode : MODES) {
            // Guessed once per photo and mode, outside the timed work.
            const ConversionSettings colours = settings_for(picture, mode);
            // The reference for every PSNR of this photo and mode. It is padded with the same
            // background the conversions use.
            const RgbImage source = padded(picture.rgb(colours.bg, colours.palette), colours.bg);
            for (const DitherMethod method : METHODS) {
                // NaN marks "not measured". It needs no flag of its own: it turns any sum it
                // enters into NaN, which the printing below tests for.
                double unrestricted = NAN;
                // The figure without a budget does not depend on the budget, so it is computed
                // once here and repeated in each budget's row.
                if (method == DitherMethod::None)
                    unrestricted =
                        psnr(Converter::build(picture, with(colours, method, UNRESTRICTED, false)),
                             source);
                for (int budget : BUDGETS) {
                    // Declared outside the lambdas so that the result of a timed run is still
                    // there for the PSNR, with no extra conversion.
                    ConversionResult without, optimised;
                    const double convert_s = fastest_seconds([&] {
                        without = Converter::build(picture, with(colours, method, budget, false));
                    });
                    // This times the whole conversion with optimisation on, not the optimiser
                    // alone. With 12 ms plain and 20 ms here, the row stores 12 and 8.
                    const double optimised_s = fastest_seconds([&] {
                        optimised = Converter::build(picture, with(colours, method, budget, true));
                    });
                    rows.push_back({png.stem().string(), std::string(screen_mode_name(mode)),
                                    name(method), budget, psnr(without, source),
                                    psnr(optimised, source), unrestricted, convert_s * 1e3,
                                    (optimised_s - convert_s) * 1e3});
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
        // The blank is as wide as the number it replaces, which keeps the timing columns aligned
        // for dithered methods.
        if (std::isnan(r.unrestricted))
            std::printf("%8s", "");
        else
            std::printf("%8.2f", r.unrestricted);
        std::printf(" %9.1f %9.1f\n", r.convert_ms, r.optimise_ms);
    }

    std::printf("\nAverages over %zu photos\n", photos.size());
    std::printf("%-4s %-16s %6s %8s %8s %8s %8s %8s %9s\n", "mode", "method", "budget", "gain",
                "min gain", "max gain", "gap", "closed", "max ms");
    for (const ScreenMode mode_value : MODES) {
        const std::string mode(screen_mode_name(mode_value));
        for (const DitherMethod method_value : METHODS) {
            const std::string method = name(method_value);
            for (int budget : BUDGETS) {
                // The extremes start far outside any real gain, so the first matching row replaces
                // both.
                double gain = 0, gap = 0, least = 1e9, most = -1e9, slowest = 0;
                int n = 0;
                for (const Row& r : rows) {
                    // Each photo adds exactly one row per mode, method and budget, so n ends up as
                    // the number of photos. main() returns early without photos, which keeps the
                    // divisions by n from dividing by zero.
                    if (r.mode != mode || r.method != method || r.budget != budget) continue;
                    gain += r.with - r.without;
                    gap += r.unrestricted - r.without;
                    least = std::min(least, r.with - r.without);
                    most = std::max(most, r.with - r.without);
                    // Adding the two parts back together gives the full time of the optimised
                    // conversion.
                    slowest = std::max(slowest, r.convert_ms + r.optimise_ms);
                    ++n;
                }
                std::printf("%-4s %-16s %6d %+8.2f %+8.2f %+8.2f ", mode.c_str(), method.c_str(),
                            budget, gain / n, least, most);
                // "closed" divides the summed gain by the summed gap, so photos with a large gap
                // weigh more. Gains of 0.5 and 1.0 dB against gaps of 1.0 and 2.0 dB give 1.5 /
                // 3.0, or 50%.
                if (std::isnan(gap))
                    std::printf("%8s %8s", "", "");
                else
                    std::printf("%8.2f %7.0f%%", gap / n, 100.0 * gain / gap);
                std::printf(" %9.1f\n", slowest);
            }
        }
    }
}

// Speed against the PNG decode, and memory, on a large picture.
void large(const fs::path& png) {
    // The baseline includes producing the RGB pixels, but not the palette indices that the
    // conversions below load.
    const double decode_s = fastest_seconds([&] {
        tessel::SourcePicture::load(png, tessel::SourcePicture::Extras::None, tessel::Palette())
            .rgb(0, tessel::Palette());
    });
    // This copy serves only to guess the colours. The timed conversions decode the file again
    // themselves.
    const tessel::SourcePicture picture = tessel::SourcePicture::load(
        png, tessel::SourcePicture::Extras::PaletteIndices, tessel::Palette());
    std::printf("\n%s: PNG decode %.0f ms; conversion time as a multiple of it\n",
                png.filename().string().c_str(), decode_s * 1e3);
    std::printf("%-4s %-16s %6s %7s %9s %9s %8s %8s\n", "mode", "method", "budget", "chars",
                "without", "with", "x_dec", "x_dec+o");
    for (const ScreenMode mode : MODES) {
        const ConversionSettings colours = settings_for(picture, mode);
        for (const DitherMethod method : METHODS) {
            for (int budget : {256, 2048}) {
                ConversionResult optimised;
                // Decoding is part of the timed work but guessing the colours is not. With a 200
                // ms decode, a 500 ms run shows as 2.5 in x_dec.
                const double convert_s = fastest_seconds(
                    [&] {
                        Converter::build(tessel::SourcePicture::load(
                                             png, tessel::SourcePicture::Extras::PaletteIndices,
                                             tessel::Palette()),
                                         with(colours, method, budget, false));
                    },
                    1);
                const double optimised_s = fastest_seconds(
                    [&] {
                        optimised =
                            Converter::build(tessel::SourcePicture::load(
                                                 png, tessel::SourcePicture::Extras::PaletteIndices,
                                                 tessel::Palette()),
                                             with(colours, method, budget, true));
                    },
                    1);
                // The character count comes from the optimised conversion; the plain one's result
                // is dropped.
                std::printf("%-4s %-16s %6d %7d %7.0fms %7.0fms %8.1f %8.1f\n",
                            std::string(screen_mode_name(mode)).c_str(), name(method).c_str(),
                            budget, optimised.n_chars, convert_s * 1e3, optimised_s * 1e3,
                            convert_s / decode_s, optimised_s / decode_s);
            }
        }
    }
#ifdef __linux__
    std::printf("\nPeak memory of a process converting it\n");
    for (const ScreenMode mode : MODES) {
        const ConversionSettings colours = settings_for(picture, mode);
        for (const DitherMethod method : METHODS) {
            const int budget = 2048;
            // Each call measures a process of its own, so the peak of one setting cannot carry
            // over into the next.
            const auto peak = [&](bool optimise) {
                return peak_mb([&] {
                    Converter c;
                    // Building from the path makes the child decode the picture itself, so its
                    // peak covers decoding as well as converting.
                    c.adopt(Converter::build(png, with(colours, method, budget, optimise)));
                });
            };
            const double without = peak(false);
            const double with_option = peak(true);
            // The percentage is the growth over the plain conversion: 100 MB without and 125 MB
            // with gives +25%.
            std::printf("%-4s %-16s %6d  without %6.1f MB  with %6.1f MB  (%+.0f%%)\n",
                        std::string(screen_mode_name(mode)).c_str(), name(method).c_str(), budget,
                        without, with_option, 100.0 * (with_option - without) / without);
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
    const std::vector<fs::path> photos = tessel::bench::png_files(argv[1]);
    // An empty list ends the run with the same exit code as wrong usage, before any table is
    // printed.
    if (photos.empty()) return 2;
    quality(photos);
    if (argc == 3) large(argv[2]);
    return 0;
}
