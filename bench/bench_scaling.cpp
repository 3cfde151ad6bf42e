// SPDX-License-Identifier: MIT

// The scaling step on real photographs: the picture it gives against scaling with a common
// tool first, and its cost on a large photo.
//
//   tessel_scaling PHOTO_DIR [LARGE_PNG]
//
// PHOTO_DIR holds PNG photographs of any size and proportions (bench/fetch_photos.sh puts
// some in build/photos/scaling). Each is fitted into 320x200 in HI, MC and ECM with the
// guessed colours, with "None" and "Floyd-Steinberg", three ways:
//   tessel  -fit fit: scaled by the engine (linear light, MC pixels the average of their
//           pair), then converted;
//   tool    scaled first by ImageMagick to the same size (Lanczos on the sRGB values, as
//           common tools do), then converted with -fit none;
//   left    MC only: scaled by the engine to the full width, then converted with -fit none,
//           so that each MC pixel shows the left pixel of its pair.
// Each figure is the PSNR of the output picture, without the bands, against the photo scaled
// to the same size in linear light (ImageMagick, Lanczos); "scaled" columns give it for the
// scaled picture before the conversion. Each conversion guesses its colours from its own
// scaled picture, as the command line does; since a small change in the picture can change
// the guess, "same" gives tessel with the colours guessed for tool, and "left" MC's left
// pixels with the colours guessed for tessel. Needs ImageMagick's convert.
//
// LARGE_PNG (a 4000x3000 photo, say) is run whole per mode as the command line runs
// `-fit fit` (decode, scale, guess the colours, convert), timed against decoding it; then
// the peak memory of a process that only decodes it against one that runs it whole.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/parallel.h"
#include "tessel/converter.h"
#include "tessel/scaled_picture.h"
#include "tessel/source_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::bench::fastest_seconds;
using tessel::bench::TIMING_RUNS;
#ifdef __linux__
using tessel::bench::peak_mb;
#endif
using tessel::ConversionResult;
using tessel::ConversionSettings;
using tessel::Converter;
using tessel::DitherMethod;
using tessel::FitMode;
using tessel::RgbImage;
using tessel::ScaledPicture;
using tessel::Scaling;
using tessel::ScreenMode;
using tessel::SourcePicture;

const ScreenMode MODES[] = {ScreenMode::HI, ScreenMode::MC, ScreenMode::ECM};
const DitherMethod METHODS[] = {DitherMethod::None, DitherMethod::FloydSteinberg};
const Scaling FIT{FitMode::Fit};  // 320x200, square pixels, smooth
constexpr int LARGE_RUNS = 5;     // the large photo's timings are the fastest of these

// ImageMagick's scalings of a photo, made once per size in a scratch folder.
class Magick {
  public:
    Magick()
        : _dir(fs::temp_directory_path() /
               ("tessel-scaling-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(_dir);
    }
    ~Magick() { fs::remove_all(_dir); }

    // In linear light: the reference.
    RgbImage reference(const fs::path& photo, int w, int h) {
        return Converter::load_rgb(
            scaled(photo, w, h, "-colorspace RGB -filter Lanczos", "-colorspace sRGB", "ref"), 0,
            tessel::Palette());
    }
    // On the sRGB values, as a common tool scales.
    fs::path tool(const fs::path& photo, int w, int h) {
        return scaled(photo, w, h, "-filter Lanczos", "", "tool");
    }

  private:
    fs::path scaled(const fs::path& photo, int w, int h, const std::string& before,
                    const std::string& after, const std::string& kind) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        const fs::path out = _dir / (photo.stem().string() + "_" + kind + "_" + size + ".png");
        if (fs::exists(out)) return out;
        const std::string command = "convert '" + photo.string() + "' " + before + " -resize " +
                                    size + "! " + after + " -strip 'PNG24:" + out.string() + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            std::exit(2);
        }
        return out;
    }

    fs::path _dir;
};

// The PSNR of the reference's size of picture, from (left, top), against the reference.
double psnr(const RgbImage& picture, int left, int top, const RgbImage& reference) {
    double sum = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const double d =
                    static_cast<double>(picture.at(left + x, top + y)[ch]) - reference.at(x, y)[ch];
                sum += d * d;
            }
    const double mse = sum / (3.0 * reference.width * reference.height);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The settings of a run with the mode's guessed colours, as the command line guesses them.
ConversionSettings guessed(const SourcePicture& picture, ScreenMode mode, DitherMethod method,
                           const Scaling& scaling) {
    ConversionSettings s;
    s.mode = mode;
    s.dither = method;
    s.scaling = scaling;
    if (mode == ScreenMode::MC) {
        const auto g = Converter::guess_mc_colours(picture, tessel::Palette());
        s.bg = g.bg;
        s.mc0 = g.mc0;
        s.mc1 = g.mc1;
    } else if (mode == ScreenMode::HI) {
        s.bg = Converter::guess_hi_colours(picture, tessel::Palette()).bg;
    } else {
        const auto g = Converter::guess_ecm_colours(picture, tessel::Palette());
        s.bg = g.bg0;
        s.ecm_bgs = tessel::EcmBackgrounds{g.bg0, g.bg1, g.bg2, g.bg3};
    }
    return s;
}

std::string name(ScreenMode mode) {
    return std::string(tessel::screen_mode_name(mode));
}
std::string name(DitherMethod method) {
    return std::string(tessel::dither_method_name(method));
}

struct Row {
    std::string photo, size, mode, method;
    double tessel, tool;                // each with the colours guessed on its own scaled picture
    double same;                        // tessel with the colours guessed for tool
    double left;                        // MC: left pixels with tessel's colours; NaN in other modes
    double tessel_scaled, tool_scaled;  // the scaled pictures, before the conversion
    double left_scaled;                 // MC: the full width's left pixels doubled; else NaN
};

// The picture as MC shows it unscaled: the left pixel of each pair for both.
RgbImage left_pixels(RgbImage image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 1; x < image.width; x += 2)
            std::copy_n(image.at(x - 1, y), 3, image.at(x, y));
    return image;
}

void quality(const std::vector<fs::path>& photos) {
    Magick magick;
    std::vector<Row> rows;
    for (const fs::path& photo : photos) {
        const SourcePicture source =
            SourcePicture::load(photo, SourcePicture::Extras::None, tessel::Palette());
        const std::string size =
            std::to_string(source.width()) + "x" + std::to_string(source.height());
        // The full-width scaling of HI, which MC with -fit none reads the left pixels of.
        const ScaledPicture full = scale_picture(source, FIT, ScreenMode::HI);
        const RgbImage full_reference =
            magick.reference(photo, full.content.width(), full.content.height());
        const double left_scaled =
            psnr(left_pixels(full.content.rgb(0, tessel::Palette())), 0, 0, full_reference);
        for (const ScreenMode mode : MODES) {
            const ScaledPicture scaled = scale_picture(source, FIT, mode);
            const int w = scaled.content.width(), h = scaled.content.height();
            const RgbImage reference = magick.reference(photo, w, h);
            const SourcePicture tool = SourcePicture::load(
                magick.tool(photo, w, h), SourcePicture::Extras::PaletteIndices, tessel::Palette());
            const auto ours_psnr = [&](const ConversionSettings& settings) {
                return psnr(Converter::build(scaled, settings).output_img, scaled.left, scaled.top,
                            reference);
            };
            for (const DitherMethod method : METHODS) {
                const ConversionSettings ours = guessed(scaled.content, mode, method, FIT);
                ConversionSettings theirs = guessed(tool, mode, method, Scaling{});
                Row row{photo.stem().string(),
                        size,
                        name(mode),
                        name(method),
                        ours_psnr(ours),
                        psnr(Converter::build(tool, theirs).output_img, 0, 0, reference),
                        NAN,
                        NAN,
                        psnr(scaled.content.rgb(0, tessel::Palette()), 0, 0, reference),
                        psnr(tool.rgb(0, tessel::Palette()), 0, 0, reference),
                        mode == ScreenMode::MC ? left_scaled : NAN};
                theirs.scaling = FIT;
                row.same = ours_psnr(theirs);
                if (mode == ScreenMode::MC) {
                    ConversionSettings lefts = ours;
                    lefts.scaling = Scaling{};
                    row.left = psnr(Converter::build(full.content, lefts).output_img, 0, 0,
                                    full_reference);
                }
                rows.push_back(row);
            }
        }
    }

    std::printf("\nPSNR in dB against the photo scaled in linear light, fitted into 320x200\n");
    std::printf("%-24s %-10s %-4s %-16s %7s %7s %6s %7s %6s %7s %6s %8s %8s\n", "photo", "size",
                "mode", "method", "tessel", "tool", "diff", "same", "diff", "left", "gain",
                "scaled t", "scaled o");
    for (const Row& r : rows) {
        std::printf("%-24s %-10s %-4s %-16s %7.2f %7.2f %+6.2f %7.2f %+6.2f ", r.photo.c_str(),
                    r.size.c_str(), r.mode.c_str(), r.method.c_str(), r.tessel, r.tool,
                    r.tessel - r.tool, r.same, r.same - r.tool);
        if (std::isnan(r.left))
            std::printf("%7s %6s", "", "");
        else
            std::printf("%7.2f %+6.2f", r.left, r.tessel - r.left);
        std::printf(" %8.2f %8.2f\n", r.tessel_scaled, r.tool_scaled);
    }

    std::printf(
        "\nAverages over %zu photos. diff: tessel - tool, each with its own colours; "
        "same: with tool's colours;\ngain: averaged MC pairs - left pixels, with the same "
        "colours; scaled: the scaled pictures before\nthe conversion (t tessel, o tool, l "
        "MC's left pixels)\n",
        photos.size());
    std::printf("%-4s %-16s %7s %7s %7s %9s %7s %9s %7s %9s %8s %8s %8s\n", "mode", "method",
                "tessel", "tool", "diff", "min diff", "same", "min same", "gain", "min gain",
                "scaled t", "scaled o", "scaled l");
    for (const ScreenMode mode_value : MODES) {
        for (const DitherMethod method_value : METHODS) {
            double tessel = 0, tool = 0, same = 0, gain = 0, scaled_t = 0, scaled_o = 0;
            double scaled_l = 0;
            double least = 1e9, least_same = 1e9, least_gain = 1e9;
            int n = 0;
            for (const Row& r : rows) {
                if (r.mode != name(mode_value) || r.method != name(method_value)) continue;
                tessel += r.tessel;
                tool += r.tool;
                same += r.same - r.tool;
                gain += r.tessel - r.left;
                scaled_t += r.tessel_scaled;
                scaled_o += r.tool_scaled;
                scaled_l += r.left_scaled;
                least = std::min(least, r.tessel - r.tool);
                least_same = std::min(least_same, r.same - r.tool);
                least_gain = std::min(least_gain, r.tessel - r.left);
                ++n;
            }
            std::printf("%-4s %-16s %7.2f %7.2f %+7.2f %+9.2f %+7.2f %+9.2f ",
                        name(mode_value).c_str(), name(method_value).c_str(), tessel / n, tool / n,
                        (tessel - tool) / n, least, same / n, least_same);
            if (std::isnan(gain))
                std::printf("%7s %9s", "", "");
            else
                std::printf("%+7.2f %+9.2f", gain / n, least_gain);
            std::printf(" %8.2f %8.2f", scaled_t / n, scaled_o / n);
            if (std::isnan(scaled_l))
                std::printf("\n");
            else
                std::printf(" %8.2f\n", scaled_l / n);
        }
    }
}

// A whole run of `-fit fit` with the guessed colours, as the command line does it.
ConversionResult run(const fs::path& png, ScreenMode mode) {
    ScaledPicture scaled = load_scaled_picture(png, FIT, mode, tessel::Palette());
    const ConversionSettings settings = guessed(scaled.content, mode, DitherMethod::None, FIT);
    return Converter::build(std::move(scaled), settings);
}

// The fastest wall time and the least processor time (all threads) of runs of work.
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;

    void add(const std::function<void()>& work) {
#ifdef __linux__
        const double cpu_start = tessel::bench::process_cpu_seconds();
#endif
        wall = std::min(wall, fastest_seconds(work, 1));
#ifdef __linux__
        cpu = std::min(cpu, tessel::bench::process_cpu_seconds() - cpu_start);
#endif
    }
};

void large(const fs::path& png) {
    const auto decode = [&] {
        SourcePicture::load(png, SourcePicture::Extras::None, tessel::Palette());
    };
    const SourcePicture picture =
        SourcePicture::load(png, SourcePicture::Extras::None, tessel::Palette());
    std::printf(
        "\n%s (%dx%d), -fit fit to 320x200 with the guessed colours: wall time (the "
        "fastest of %d)\nand processor time (all threads, the least), and each over "
        "decoding the PNG\n",
        png.filename().string().c_str(), picture.width(), picture.height(), LARGE_RUNS);
    std::printf("%-4s %-6s %8s %8s %8s %8s %8s %8s %8s\n", "mode", "time", "decode", "scale",
                "x_decode", "run", "x_decode", "1 thread", "x_decode");
    for (const ScreenMode mode : MODES) {
        // Taking turns, so that a slow spell of the machine hits all alike. On one thread the
        // scaling cannot follow the decoder: it waits for the whole picture.
        Timing decoding, scaling, running, serial;
        for (int i = 0; i < LARGE_RUNS; ++i) {
            decoding.add(decode);
            scaling.add([&] { scale_picture(picture, FIT, mode); });
            running.add([&] { run(png, mode); });
            tessel::parallel::set_thread_count(1);
            serial.add([&] { run(png, mode); });
            tessel::parallel::set_thread_count(0);
        }
        for (const bool wall : {true, false}) {
            const auto ms = [&](const Timing& t) { return (wall ? t.wall : t.cpu) * 1e3; };
            std::printf("%-4s %-6s %6.0fms %6.0fms %8.2f %6.0fms %8.2f %6.0fms %8.2f\n",
                        name(mode).c_str(), wall ? "wall" : "cpu", ms(decoding), ms(scaling),
                        ms(scaling) / ms(decoding), ms(running), ms(running) / ms(decoding),
                        ms(serial), ms(serial) / ms(decoding));
        }
    }
#ifdef __linux__
    const double decoding = peak_mb(decode);
    std::printf("\nPeak memory: decoding %.1f MB\n", decoding);
    for (const ScreenMode mode : MODES) {
        const double whole = peak_mb([&] { run(png, mode); });
        std::printf("%-4s whole run %.1f MB (%+.1f%%)\n", name(mode).c_str(), whole,
                    100.0 * (whole - decoding) / decoding);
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
    if (photos.empty()) return 2;
    quality(photos);
    if (argc == 3) large(argv[2]);
    return 0;
}
