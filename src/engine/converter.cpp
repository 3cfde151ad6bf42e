// SPDX-License-Identifier: MIT

// The conversion pipeline: check the settings, pad the picture to whole blocks, process
// every block and choose its character, optimise the character set when asked, render the
// pictures. The result is built whole and only then handed to a Converter.

#include "tessel/converter.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

#include "block_pass.h"
#include "charset_optimiser.h"
#include "parallel.h"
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
    r.palette = settings.palette;
    Palette::check_index("The background", r.bg);
    Palette::check_index("MC0", r.mc0);
    Palette::check_index("MC1", r.mc1);
    for (int colour : r.ecm_bgs)
        Palette::check_index("An ECM background", colour);
    check_scaling(settings.scaling);
    return r;
}

// A length in pixels rounded up to whole blocks, in pixels.
int rounded_up_to_blocks(int pixels) {
    return (pixels + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
}

// HI and ECM: every pixel's nearest palette colour, framed and padded as padded_picture
// frames and pads the picture, when the picture's own serve. They are over black, so a
// transparent picture's serve only on a black background. Otherwise empty: the blocks work
// theirs out.
std::vector<std::uint8_t> padded_nearest_colours(const ScaledPicture& picture,
                                                 const ConversionResult& r) {
    const SourcePicture& content = picture.content;
    const std::span<const std::uint8_t> nearest = content.palette_indices(r.palette);
    const int fill = r.background();
    if (r.mode == ScreenMode::MC || nearest.empty() || (content.transparent() && fill != 0))
        return {};
    const int width = content.width(), height = content.height();
    const int w = rounded_up_to_blocks(picture.width), h = rounded_up_to_blocks(picture.height);
    // The bands' and the padding's nearest is the fill colour, or an earlier colour of the
    // same RGB value.
    std::uint8_t padding = 0;
    r.palette.nearest_of_pixels(r.palette.rgb8(fill), std::span(&padding, 1));
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(w) * h, padding);
    for (int y = 0; y < height; ++y)
        std::copy_n(&nearest[static_cast<std::size_t>(y) * width], width,
                    &padded[static_cast<std::size_t>(y + picture.top) * w + picture.left]);
    return padded;
}

// The picture over the fill colour (BG0 in ECM, else the background), in its bands of the
// fill colour, grown to whole blocks with the fill colour on the right and below; sets the
// result's geometry.
RgbImage padded_picture(ScaledPicture picture, ConversionResult& r) {
    const int fill = r.background();
    RgbImage image = std::move(picture.content).rgb(fill, r.palette);
    const int w = rounded_up_to_blocks(picture.width);
    const int h = rounded_up_to_blocks(picture.height);
    r.img_w = w;
    r.img_h = h;
    r.chars_x = w / BLOCK_SIZE;
    r.chars_y = h / BLOCK_SIZE;
    if (w == image.width && h == image.height) return image;
    RgbImage padded(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy_n(r.palette.rgb8(fill).begin(), 3, padded.at(x, y));
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.at(0, y), image.width * 3, padded.at(picture.left, y + picture.top));
    return padded;
}

void check_one_to_one(const ConversionResult& r) {
    if (r.one_to_one && r.blocks() > r.max_chars)
        throw ConversionError(one_to_one_message(r.blocks(), r.chars_x, r.chars_y, r.max_chars));
}

// Several pictures in 1:1 mode: blocks_before blocks of the earlier pictures already hold
// characters of their own.
void check_one_to_one(const ConversionResult& r, int blocks_before) {
    check_one_to_one(r);
    if (r.one_to_one && blocks_before + r.blocks() > r.max_chars)
        throw ConversionError(
            "1:1 conversion needs one character per block — with the pictures "
            "before it this one makes " +
            std::to_string(blocks_before + r.blocks()) + " blocks but max chars is " +
            std::to_string(r.max_chars) + ".");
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
    problem.palette = r.palette;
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

// ---- Several pictures ----

// What the optimiser needs of one picture of a set, kept until all are converted.
struct PictureForOptimiser {
    RgbImage image;
    std::vector<Pattern> block_patterns;
};

// The pictures of a set as one picture for the optimiser: stacked when they are equally
// wide, else every block in one column, so the blocks are numbered in picture order.
RgbImage joined_picture(std::span<const PictureForOptimiser> parts, int& chars_x, int& chars_y) {
    const bool same_width = std::all_of(parts.begin(), parts.end(), [&](const auto& p) {
        return p.image.width == parts.front().image.width;
    });
    int blocks = 0;
    for (const auto& p : parts)
        blocks += p.image.width / BLOCK_SIZE * (p.image.height / BLOCK_SIZE);
    chars_x = same_width ? parts.front().image.width / BLOCK_SIZE : 1;
    chars_y = blocks / chars_x;
    RgbImage joined(chars_x * BLOCK_SIZE, chars_y * BLOCK_SIZE);
    int block = 0;
    for (const auto& p : parts) {
        const int part_x = p.image.width / BLOCK_SIZE;
        const int part_blocks = part_x * (p.image.height / BLOCK_SIZE);
        for (int i = 0; i < part_blocks; ++i, ++block)
            for (int row = 0; row < BLOCK_SIZE; ++row)
                std::copy_n(
                    p.image.at(i % part_x * BLOCK_SIZE, i / part_x * BLOCK_SIZE + row),
                    BLOCK_SIZE * 3,
                    joined.at(block % chars_x * BLOCK_SIZE, block / chars_x * BLOCK_SIZE + row));
    }
    return joined;
}

// optimise_characters over every picture of the set together; the pictures' maps and the
// set's character origins follow the chosen set.
void optimise_set(ConversionSet& set, std::span<const PictureForOptimiser> parts,
                  std::vector<Pattern>& charset, const ProgressCallback& progress,
                  const ProgressSteps& steps) {
    ConversionResult joined = set.pictures.front();
    joined.charset = charset;
    joined.block_ci.clear();
    joined.char_map.clear();
    joined.d800_map.clear();
    std::vector<Pattern> block_patterns;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const ConversionResult& r = set.pictures[k];
        joined.block_ci.insert(joined.block_ci.end(), r.block_ci.begin(), r.block_ci.end());
        joined.char_map.insert(joined.char_map.end(), r.char_map.begin(), r.char_map.end());
        joined.d800_map.insert(joined.d800_map.end(), r.d800_map.begin(), r.d800_map.end());
        block_patterns.insert(block_patterns.end(), parts[k].block_patterns.begin(),
                              parts[k].block_patterns.end());
    }
    const RgbImage image = joined_picture(parts, joined.chars_x, joined.chars_y);
    joined.img_w = image.width;
    joined.img_h = image.height;
    joined.first_block.clear();
    optimise_characters(joined, image, block_patterns, progress, steps);
    if (joined.first_block.empty()) return;  // nothing better found
    // Back into the pictures, block for block.
    std::vector<std::pair<int, int>> where;  // joined block -> (picture, block)
    for (std::size_t k = 0; k < parts.size(); ++k)
        for (int i = 0; i < set.pictures[k].blocks(); ++i)
            where.emplace_back(static_cast<int>(k), i);
    std::size_t block = 0;
    for (ConversionResult& r : set.pictures)
        for (int i = 0; i < r.blocks(); ++i, ++block) {
            r.char_map[i] = joined.char_map[block];
            r.block_ci[i] = joined.block_ci[block];
            r.d800_map[i] = joined.d800_map[block];
        }
    charset = std::move(joined.charset);
    set.origins.clear();
    for (int first : joined.first_block)
        set.origins.push_back({where[first].first, where[first].second});
}

// Per picture, the block that stands for each character in its own views.
std::vector<int> first_blocks_in(const ConversionResult& r,
                                 std::span<const ConversionSet::Origin> origins, int picture) {
    std::vector<int> first(origins.size(), -1);
    for (std::size_t c = 0; c < origins.size(); ++c)
        if (origins[c].picture == picture) first[c] = origins[c].block;
    for (int i = 0; i < r.blocks(); ++i)
        if (first[r.char_map[i]] < 0) first[r.char_map[i]] = i;
    for (int& block : first)
        block = std::max(block, 0);
    return first;
}

// The shared sheet: each character in the colours of its creating block.
RgbImage shared_sheet(const ConversionSet& set, bool inline_sheet) {
    // A result whose every character was created by a block of its own.
    ConversionResult lookup = set.pictures.front();
    lookup.block_ci.clear();
    lookup.first_block.clear();
    for (const ConversionSet::Origin& origin : set.origins) {
        lookup.first_block.push_back(static_cast<int>(lookup.block_ci.size()));
        lookup.block_ci.push_back(set.pictures[origin.picture].block_ci[origin.block]);
    }
    return lookup.render_sheet(inline_sheet);
}

std::string named(std::span<const std::string> names, int picture, const std::string& message) {
    return picture < static_cast<int>(names.size()) && !names[picture].empty()
               ? names[picture] + ": " + message
               : message;
}

// Picture k's share of a set's progress: every picture counts PICTURE_STEPS steps.
constexpr int PICTURE_STEPS = 1000;

// Pictures read ahead of a conversion of several, per thread: enough to keep every core busy,
// few enough to see a cancel soon.
constexpr int READ_BATCH_PER_THREAD = 4;

// The files read as a conversion with these settings takes them, on every core, each picture
// handed to then(index, picture) on the thread that read it. The threads stay for all of
// them: memory freed by a thread is reused by it, where a new thread per picture would
// fault it in again and decode far slower. Of several files that cannot be read, the first
// in order is reported, as when reading one at a time.
template <typename Then>
std::vector<ScaledPicture> read_pictures(std::span<const fs::path> paths,
                                         const ConversionSettings& settings,
                                         SourcePicture::Extras extras, const Then& then) {
    const int count = static_cast<int>(paths.size());
    std::vector<ScaledPicture> pictures(paths.size());
    std::vector<std::exception_ptr> errors(paths.size());
    std::atomic<int> first_error{count};  // no later picture needs reading
    parallel::for_each_piece(count, 1, [&](int first, int end) {
        for (int k = first; k < std::min(end, first_error.load()); ++k) {
            try {
                pictures[k] =
                    settings.scaling.fit != FitMode::None
                        ? load_scaled_picture(paths[k], settings.scaling, settings.mode,
                                              settings.palette)
                        : scale_picture(SourcePicture::load(paths[k], extras, settings.palette),
                                        settings.scaling, settings.mode);
                then(k, pictures[k]);
            } catch (...) {
                errors[k] = std::current_exception();
                for (int known = first_error; k < known;)
                    if (first_error.compare_exchange_weak(known, k)) break;
            }
        }
    });
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
    return pictures;
}

}  // namespace

ConversionResult Converter::build(SourcePicture picture, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    start_result(settings);  // refused settings are reported before the picture is scaled
    return build(scale_picture(std::move(picture), settings.scaling, settings.mode), settings,
                 progress);
}

ConversionResult Converter::build(ScaledPicture picture, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    ConversionResult result = start_result(settings);
    if (!picture.made_for(settings))
        throw ConversionError("The picture was scaled for other settings than the conversion's.");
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

ConversionSet Converter::build_set(int count, const PictureSupplier& supply,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> names) {
    const ConversionResult start = start_result(settings);
    if (count < 1) throw ConversionError("No pictures to convert.");
    const bool optimising = settings.optimise && !start.one_to_one;
    const int block_steps = count * PICTURE_STEPS;
    const ProgressSteps steps{block_steps,
                              block_steps * (optimising ? 1 + OPTIMISE_STEPS_PER_BLOCK : 1)};
    CharacterCollection characters(start.mode, start.max_chars, start.one_to_one, start.dither,
                                   start.palette);
    ConversionSet set;
    set.pictures.reserve(static_cast<std::size_t>(count));
    std::vector<PictureForOptimiser> kept;
    int blocks_before = 0;
    for (int k = 0; k < count; ++k) {
        ConversionResult r = start;
        ScaledPicture picture = supply(k);
        if (!picture.made_for(settings))
            throw ConversionError(named(
                names, k, "The picture was scaled for other settings than the conversion's."));
        const std::vector<std::uint8_t> nearest = padded_nearest_colours(picture, r);
        RgbImage image = padded_picture(std::move(picture), r);
        try {
            check_one_to_one(r, blocks_before);
        } catch (const ConversionError& e) {
            throw ConversionError(named(names, k, e.what()));
        }
        blocks_before += r.blocks();
        const ProgressCallback picture_progress = [&, k](int done, int total) {
            progress(k * PICTURE_STEPS +
                         static_cast<int>(static_cast<long long>(PICTURE_STEPS) * done / total),
                     steps.total);
        };
        std::vector<Pattern> patterns = process_picture_blocks(
            r, image, nearest, characters, k, progress ? picture_progress : ProgressCallback{});
        if (optimising) {
            kept.push_back({std::move(image), std::move(patterns)});
        } else {
            // Every character the picture draws exists by now: its picture can be made at
            // once, drawn over the decoded source's memory.
            r.charset = characters.charset();
            r.output_img = r.render_output(std::move(image));
        }
        set.pictures.push_back(std::move(r));
    }
    std::vector<Pattern> charset = characters.charset();
    for (const CharacterCollection::Origin& origin : characters.origins())
        set.origins.push_back({origin.picture, origin.block});
    if (optimising) optimise_set(set, kept, charset, progress, steps);
    for (int k = 0; k < count; ++k) {
        ConversionResult& r = set.pictures[k];
        r.charset = charset;
        r.n_chars = static_cast<int>(charset.size());
        r.first_block = first_blocks_in(r, set.origins, k);
        if (optimising) r.output_img = r.render_output();
    }
    set.sheet = shared_sheet(set, start.inline_sheet);
    if (progress) progress(steps.total, steps.total);
    return set;
}

ConversionSet Converter::build_set(std::span<const fs::path> img_paths,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress) {
    start_result(settings);  // a refused budget is reported before any file is read
    const int count = static_cast<int>(img_paths.size());
    // MC works its colours out block by block: the nearest colours would go unread.
    const auto extras = settings.mode == ScreenMode::MC ? SourcePicture::Extras::None
                                                        : SourcePicture::Extras::PaletteIndices;
    // A run of many pictures waits on decoding more than on converting: they are read a
    // batch at a time on every core, and a cancel is seen between pictures.
    const int batch = READ_BATCH_PER_THREAD * parallel::thread_count();
    std::vector<ScaledPicture> batch_read;
    int batch_start = 0;
    const PictureSupplier supply = [&](int k) {
        if (k == batch_start + static_cast<int>(batch_read.size())) {
            batch_start = k;
            batch_read = read_pictures(img_paths.subspan(k, std::min(batch, count - k)), settings,
                                       extras, [](int, ScaledPicture&) {});
        }
        return std::move(batch_read[k - batch_start]);
    };
    std::vector<std::string> names;
    for (const fs::path& path : img_paths)
        names.push_back(path.string());
    return build_set(count, supply, settings, progress, names);
}

CensusedPictures Converter::load_with_census(std::span<const fs::path> img_paths,
                                             const ConversionSettings& settings) {
    // Each picture's census on its own, then joined in order: the same census as one
    // picture at a time.
    std::vector<ColourCensus> each(img_paths.size());
    CensusedPictures read{read_pictures(img_paths, settings, SourcePicture::Extras::PaletteIndices,
                                        [&](int k, ScaledPicture& picture) {
                                            each[k].add(picture.content, settings.palette);
                                            // A conversion works its nearest colours out a block at
                                            // a time; kept, they would outweigh the output picture.
                                            picture.content.drop_palette_indices();
                                        }),
                          {}};
    for (const ColourCensus& part : each)
        read.census.add(part);
    return read;
}

ConversionSet Converter::build_set(std::vector<ScaledPicture> pictures,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> names) {
    // Moved out, each picture's memory goes with its conversion.
    const PictureSupplier supply = [&pictures](int k) { return std::move(pictures[k]); };
    return build_set(static_cast<int>(pictures.size()), supply, settings, progress, names);
}

ConversionResult Converter::build(const fs::path& img_path, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    start_result(settings);  // a refused budget is reported before the file is read
    return build(load_scaled_picture(img_path, settings.scaling, settings.mode, settings.palette),
                 settings, progress);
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

RgbImage Converter::load_rgb(const fs::path& img_path, int alpha_fill, const Palette& palette) {
    Palette::check_index("The fill colour", alpha_fill);
    return SourcePicture::load(img_path, SourcePicture::Extras::None).rgb(alpha_fill, palette);
}

}  // namespace tessel
