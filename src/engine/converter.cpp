// The conversion pipeline: check the settings, pad the picture to whole blocks, process
// every block and choose its character, optimise the character set when asked, render the
// pictures. The result is built whole and only then handed to a Converter.

#include "tessel/converter.h"

#include <algorithm>
#include <string>

#include "block_pass.h"
#include "charset_optimiser.h"
#include "tessel/errors.h"
#include "tessel/palette.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

std::string one_to_one_message(int total, int chars_x, int chars_y, int max_chars) {
    return "1:1 conversion needs one character per block — this image has " +
           std::to_string(total) + " blocks (" + std::to_string(chars_x) + "×" +
           std::to_string(chars_y) + ") but max chars is " + std::to_string(max_chars) + ".";
}

// ---- The steps ----

// A result that holds the checked settings, ready to be filled.
ConversionResult start_result(const ConversionSettings& settings) {
    if (!budget_in_range(settings.max_chars))
        throw ConversionError(
            budget_range_message("Max chars", std::to_string(settings.max_chars)));
    ConversionResult r;
    r.mode = settings.mode;
    r.bg = settings.bg;
    r.mc0 = settings.mc0;
    r.mc1 = settings.mc1;
    r.ecm_bgs = settings.ecm_bgs.value_or(EcmBackgrounds{settings.bg, 0, 0, 0});
    r.dither = settings.dither;
    r.max_chars = applied_budget(r.mode, settings.max_chars);
    r.one_to_one = settings.one_to_one;
    r.inline_sheet = settings.inline_sheet;
    Palette::check_index("The background", r.bg);
    Palette::check_index("MC0", r.mc0);
    Palette::check_index("MC1", r.mc1);
    for (int colour : r.ecm_bgs)
        Palette::check_index("An ECM background", colour);
    return r;
}

// A length in pixels rounded up to whole blocks, in pixels.
int rounded_up_to_blocks(int pixels) {
    return (pixels + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
}

// HI and ECM: every pixel's nearest palette colour, padded as padded_picture pads the
// picture, when the picture's own serve. They are over black, so a transparent picture's
// serve only on a black background. Otherwise empty: the blocks work theirs out.
std::vector<std::uint8_t> padded_nearest_colours(const SourcePicture& picture,
                                                 const ConversionResult& r) {
    const std::span<const std::uint8_t> nearest = picture.palette_indices();
    const int fill = r.background();
    if (r.mode == ScreenMode::MC || nearest.empty() || (picture.transparent() && fill != 0))
        return {};
    const int width = picture.width(), height = picture.height();
    const int w = rounded_up_to_blocks(width), h = rounded_up_to_blocks(height);
    // A palette colour is its own nearest: the padding's are the fill colour.
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(w) * h,
                                     static_cast<std::uint8_t>(fill));
    for (int y = 0; y < height; ++y)
        std::copy_n(&nearest[static_cast<std::size_t>(y) * width], width,
                    &padded[static_cast<std::size_t>(y) * w]);
    return padded;
}

// The picture over the fill colour (BG0 in ECM, else the background), grown to whole blocks
// with the fill colour on the right and below; sets the result's geometry.
RgbImage padded_picture(SourcePicture picture, ConversionResult& r) {
    const int fill = r.background();
    RgbImage image = std::move(picture).rgb(fill);
    const int w = rounded_up_to_blocks(image.width);
    const int h = rounded_up_to_blocks(image.height);
    r.img_w = w;
    r.img_h = h;
    r.chars_x = w / BLOCK_SIZE;
    r.chars_y = h / BLOCK_SIZE;
    if (w == image.width && h == image.height) return image;
    RgbImage padded(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy_n(Palette::RGB8[fill].begin(), 3, padded.at(x, y));
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.at(0, y), image.width * 3, padded.at(0, y));
    return padded;
}

void check_one_to_one(const ConversionResult& r) {
    if (r.one_to_one && r.blocks() > r.max_chars)
        throw ConversionError(one_to_one_message(r.blocks(), r.chars_x, r.chars_y, r.max_chars));
}

// The steps of a conversion's progress: one per block, and with optimisation
// OPTIMISE_STEPS_PER_BLOCK more per block, for the optimiser's share of the time.
constexpr int OPTIMISE_STEPS_PER_BLOCK = 4;

struct ProgressSteps {
    int blocks = 0;
    int total = 0;
};

ProgressSteps progress_steps(const ConversionResult& r, bool optimising) {
    return {r.blocks(), r.blocks() * (optimising ? 1 + OPTIMISE_STEPS_PER_BLOCK : 1)};
}

// Over the budget, a character set chosen for the least error against the padded picture
// replaces the first-come one (see charset_optimiser.h); otherwise the result stays as it is.
void optimise_characters(ConversionResult& r, const RgbImage& image,
                         std::span<const Pattern> block_patterns, const ProgressCallback& progress,
                         const ProgressSteps& steps) {
    CharsetProblem problem;
    problem.mode = r.mode;
    problem.picture = image.pixels;
    problem.chars_x = r.chars_x;
    problem.chars_y = r.chars_y;
    problem.block_ci = r.block_ci;
    problem.block_patterns = block_patterns;
    problem.charset = r.charset;
    problem.char_map = r.char_map;
    problem.budget = r.max_chars;
    problem.shapes = shapes_for(r.dither);
    const ProgressCallback optimiser_progress = [&](int done, int total) {
        // The optimiser's own steps, scaled into those that follow the blocks.
        const long long share = static_cast<long long>(steps.total - steps.blocks);
        progress(steps.blocks + static_cast<int>(share * done / std::max(total, 1)), steps.total);
    };
    std::optional<OptimisedCharset> better =
        optimise_charset(problem, progress ? optimiser_progress : ProgressCallback{});
    if (!better) return;
    r.charset = std::move(better->charset);
    r.char_map = std::move(better->char_map);
    r.first_block = std::move(better->first_block);
    r.block_ci = std::move(better->block_ci);
    for (int i = 0; i < r.blocks(); ++i)
        r.d800_map[i] = colour_ram_colour(r.mode, r.block_ci[i]);
    r.n_chars = static_cast<int>(r.charset.size());
}

void render_pictures(ConversionResult& r) {
    r.output_img = r.render_output();
    r.charset_img = r.render_sheet(r.inline_sheet);
}

}  // namespace

ConversionResult Converter::build(SourcePicture picture, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    ConversionResult result = start_result(settings);
    const std::vector<std::uint8_t> nearest = padded_nearest_colours(picture, result);
    const RgbImage image = padded_picture(std::move(picture), result);
    check_one_to_one(result);
    // In 1:1 mode every block has its own character: nothing to optimise.
    const bool optimising = settings.optimise && !result.one_to_one;
    const ProgressSteps steps = progress_steps(result, optimising);
    const std::vector<Pattern> block_patterns =
        process_blocks_in_order(result, image, nearest, progress, steps.total);
    if (optimising) optimise_characters(result, image, block_patterns, progress, steps);
    render_pictures(result);
    if (progress) progress(steps.total, steps.total);
    return result;
}

ConversionResult Converter::build(const fs::path& img_path, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    start_result(settings);  // a refused budget is reported before the file is read
    return build(SourcePicture::load(img_path), settings, progress);
}

void Converter::adopt(ConversionResult result) {
    _result = std::make_shared<const ConversionResult>(std::move(result));
}

void Converter::adopt(std::shared_ptr<const ConversionResult> result) noexcept {
    _result = std::move(result);
}

const ConversionResult& Converter::result() const {
    if (!_result) throw ConversionError("No conversion result.");
    return *_result;
}

RgbImage Converter::load_rgb(const fs::path& img_path, int alpha_fill) {
    Palette::check_index("The fill colour", alpha_fill);
    return SourcePicture::load(img_path, SourcePicture::Extras::None).rgb(alpha_fill);
}

}  // namespace tessel
