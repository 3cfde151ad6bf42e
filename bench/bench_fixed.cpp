// SPDX-License-Identifier: MIT

// What fitting into a game's character set costs on real photographs.
//
//   tessel_fixed PHOTO_DIR
//
// PHOTO_DIR holds 320x200 PNG photographs (bench/fetch_photos.sh makes them). Each is
// converted in MC and HI with its guessed colours at 256 slots: plainly; with slots 0-63
// reserved (192 left for the picture); with one colour per character; and map-only onto a
// full set of 256 fixed characters, those of the plain conversion of the next photograph
// (a second screen reusing the characters in memory). The table gives the PSNR of each
// output against the padded source picture, and the time of the map-only conversion
// against the plain one, both the fastest of a few runs in the same process.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tessel/converter.h"
#include "tessel/palette.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::RgbImage;
using tessel::ScreenMode;
using tessel::bench::fastest_seconds;

constexpr int SET = tessel::c64::CHARS_PER_SET;

double psnr(const RgbImage& output, const RgbImage& source) {
    double sum = 0;
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        const double d = static_cast<double>(output.pixels[i]) - source.pixels[i];
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(source.pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

ConversionSettings guessed(const tessel::SourcePicture& picture, ScreenMode mode) {
    ConversionSettings s;
    s.mode = mode;
    if (mode == ScreenMode::MC) {
        const auto g = Converter::guess_mc_colours(picture, tessel::Palette());
        s.bg = g.bg;
        s.mc0 = g.mc0;
        s.mc1 = g.mc1;
    } else {
        s.bg = Converter::guess_hi_colours(picture, tessel::Palette()).bg;
    }
    s.max_chars = SET;
    return s;
}

tessel::SourcePicture load(const fs::path& png) {
    return tessel::SourcePicture::load(png, tessel::SourcePicture::Extras::PaletteIndices,
                                       tessel::Palette());
}

// The 256 characters of a plain conversion, padded with blank ones to a full set.
std::vector<tessel::Pattern> full_set(const tessel::SourcePicture& picture, ScreenMode mode) {
    std::vector<tessel::Pattern> set = Converter::build(picture, guessed(picture, mode)).charset;
    set.resize(SET);
    return set;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PHOTO_DIR\n", argv[0]);
        return 2;
    }
    const std::vector<fs::path> photos = tessel::bench::png_files(argv[1]);
    if (photos.empty()) return 1;
    std::printf(
        "PSNR in dB at 256 slots, guessed colours, no dithering; map-only onto the\n"
        "256 characters of the next photograph; time of map-only / plain\n\n");
    std::printf("%-14s %-3s %7s %9s %9s %9s %7s\n", "photo", "", "plain", "res 0-63", "char-col",
                "map-only", "time x");
    double sums[4] = {};
    double time_ratio_sum = 0, worst_ratio = 0;
    int rows = 0;
    for (std::size_t k = 0; k < photos.size(); ++k) {
        const tessel::SourcePicture picture = load(photos[k]);
        const tessel::SourcePicture next = load(photos[(k + 1) % photos.size()]);
        for (const ScreenMode mode : {ScreenMode::MC, ScreenMode::HI}) {
            const ConversionSettings plain = guessed(picture, mode);
            ConversionSettings reserved = plain;
            reserved.reserved = {{0, 63}};
            ConversionSettings char_colour = plain;
            char_colour.char_colour = true;
            ConversionSettings map_only = plain;
            map_only.fixed = {full_set(next, mode), 0};
            const RgbImage source = picture.rgb(plain.bg, plain.palette);
            ConversionResult plain_r, map_only_r;
            const double plain_s =
                fastest_seconds([&] { plain_r = Converter::build(picture, plain); });
            const double map_only_s =
                fastest_seconds([&] { map_only_r = Converter::build(picture, map_only); });
            const double values[4] = {
                psnr(plain_r.output_img, source),
                psnr(Converter::build(picture, reserved).output_img, source),
                psnr(Converter::build(picture, char_colour).output_img, source),
                psnr(map_only_r.output_img, source)};
            const double ratio = map_only_s / plain_s;
            std::printf("%-14s %-3s %7.2f %9.2f %9.2f %9.2f %7.2f\n", photos[k].stem().c_str(),
                        std::string(tessel::screen_mode_name(mode)).c_str(), values[0], values[1],
                        values[2], values[3], ratio);
            for (int v = 0; v < 4; ++v)
                sums[v] += values[v];
            time_ratio_sum += ratio;
            worst_ratio = std::max(worst_ratio, ratio);
            ++rows;
        }
    }
    std::printf("%-18s %7.2f %9.2f %9.2f %9.2f %7.2f\n", "mean", sums[0] / rows, sums[1] / rows,
                sums[2] / rows, sums[3] / rows, time_ratio_sum / rows);
    std::printf(
        "\nagainst plain: reserve 0-63 %+.2f dB, char-colour %+.2f dB, map-only %+.2f dB;"
        " map-only time %.2fx on average, %.2fx at worst (target: at most 1.5x)\n",
        (sums[1] - sums[0]) / rows, (sums[2] - sums[0]) / rows, (sums[3] - sums[0]) / rows,
        time_ratio_sum / rows, worst_ratio);
    return 0;
}
