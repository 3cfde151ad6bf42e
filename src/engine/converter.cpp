// SPDX-License-Identifier: MIT

// The conversion pipeline: check the settings, then for each picture in turn pad it to
// whole blocks, process every block and choose its character from the one collection all
// pictures share; optimise the character set over all pictures when asked; render the
// pictures. One picture is the set of one. The result is built whole and only then handed
// to a Converter.

#include "tessel/converter.h"

#include <algorithm>
#include <string>

#include "block_pass.h"
#include "charset_optimiser.h"
#include "conversion_set_assembly.h"
#include "nearest_colour.h"
#include "picture_messages.h"
#include "picture_reading.h"
#include "tessel/errors.h"
#include "tessel/palette.h"
#include "tile_cutting.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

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
    if (settings.char_colour && !char_colour_possible(r.mode))
        throw ConversionError("One colour per character works in HI and MC modes only.");
    r.char_colour = settings.char_colour;
    r.charset_slots = plan_slots(r.max_chars, settings.fixed, settings.reserved);
    check_tiles(settings.tiles, settings.max_tiles);
    return r;
}

// A length in pixels rounded up to whole blocks, in pixels.
int rounded_up_to_blocks(int pixels) {
    return (pixels + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
}

// HI and ECM: every pixel's nearest palette colour, framed and padded as padded_picture
// frames and pads the picture, when the picture's own serve: the picture's own when it needs
// neither, else a framed copy made in storage. They are over black, so a transparent
// picture's serve only on a black background. Otherwise empty: the blocks work theirs out.
std::span<const std::uint8_t> padded_nearest_colours(const ScaledPicture& picture,
                                                     const ConversionResult& r,
                                                     std::vector<std::uint8_t>& storage) {
    const SourcePicture& content = picture.content;
    const std::span<const std::uint8_t> nearest = content.palette_indices(r.palette);
    const int fill = r.background();
    if (r.mode == ScreenMode::MC || nearest.empty() || (content.transparent() && fill != 0))
        return {};
    const int width = content.width(), height = content.height();
    const int w = rounded_up_to_blocks(picture.width), h = rounded_up_to_blocks(picture.height);
    if (!content.transparent() && width == w && height == h) return nearest;
    // The bands' and the padding's nearest is the fill colour, or an earlier colour of the
    // same RGB value.
    std::uint8_t padding = 0;
    NearestColour::of(r.palette.colours())->of_pixels(r.palette.rgb8(fill), std::span(&padding, 1));
    storage.assign(static_cast<std::size_t>(w) * h, padding);
    for (int y = 0; y < height; ++y)
        std::copy_n(&nearest[static_cast<std::size_t>(y) * width], width,
                    &storage[static_cast<std::size_t>(y + picture.top) * w + picture.left]);
    return storage;
}

// The picture over the fill colour (BG0 in ECM, else the background), in its bands of the
// fill colour, grown to whole blocks with the fill colour on the right and below; sets the
// result's geometry. The pixels are taken from the picture, which keeps the rest.
RgbImage padded_picture(ScaledPicture& picture, ConversionResult& r) {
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

// "1:1 conversion needs one character per block — " and what does not fit.
ConversionError one_to_one_error(const std::string& what) {
    return ConversionError("1:1 conversion needs one character per block — " + what + ".");
}

// " but only F of the N slots are free": what a set with fixed or reserved slots has left.
std::string free_slots_text(const ConversionResult& r) {
    const int free = r.charset_slots.count(SlotUse::Free);
    return " but only " + std::to_string(free) + " of the " + std::to_string(r.max_chars) +
           " slots are free";
}

// 1:1 mode, new characters past the free slots: this picture needs `own` of them, and
// with the pictures before it `total`.
ConversionError one_to_one_shortfall(const ConversionResult& r, int own, int total) {
    if (own == total || own > r.charset_slots.count(SlotUse::Free))
        return one_to_one_error("this image needs " + std::to_string(own) + " new characters" +
                                free_slots_text(r));
    return one_to_one_error("with the pictures before it this one makes " + std::to_string(total) +
                            " new characters" + free_slots_text(r));
}

// In 1:1 mode every block has a character of its own: blocks_before blocks of the earlier
// pictures already hold theirs. With fixed characters, which may draw some of the blocks,
// it is known only once the blocks are processed (see one_to_one_shortfall).
void check_one_to_one(const ConversionResult& r, int blocks_before) {
    if (!r.one_to_one || r.charset_slots.count(SlotUse::Fixed) > 0) return;
    if (r.charset_slots.planned()) {
        const int free = r.charset_slots.count(SlotUse::Free);
        if (blocks_before + r.blocks() > free)
            throw one_to_one_shortfall(r, r.blocks(), blocks_before + r.blocks());
        return;
    }
    if (r.blocks() > r.max_chars)
        throw ConversionError("1:1 conversion needs one character per block — this image has " +
                              std::to_string(r.blocks()) + " blocks (" + std::to_string(r.chars_x) +
                              "×" + std::to_string(r.chars_y) + ") but max chars is " +
                              std::to_string(r.max_chars) + ".");
    if (blocks_before + r.blocks() > r.max_chars)
        throw ConversionError(
            "1:1 conversion needs one character per block — with the pictures "
            "before it this one makes " +
            std::to_string(blocks_before + r.blocks()) + " blocks but max chars is " +
            std::to_string(r.max_chars) + ".");
}

// The steps of a conversion's progress. Every picture counts the same number of steps: one
// per block when it is the only one (its size is known once it is read), else
// PICTURE_STEPS, as the sizes of later pictures are not known yet. With optimisation
// OPTIMISE_STEPS_PER_BLOCK times as many steps follow, for the optimiser's share of the time.
class ProgressPlan {
  public:
    ProgressPlan(int pictures, bool optimising, const ProgressCallback& progress)
        : _pictures(pictures), _optimising(optimising), _progress(progress) {}

    // Picture k, of this many blocks, is about to be processed: the progress of its blocks.
    ProgressCallback picture(int k, int blocks) {
        if (!_progress) return {};
        if (_pictures == 1) _picture_steps = blocks;
        return [this, k](int done, int total) {
            _progress(k * _picture_steps +
                          static_cast<int>(static_cast<long long>(_picture_steps) * done / total),
                      _total());
        };
    }
    // The optimiser's own steps, scaled into those that follow the blocks.
    ProgressCallback optimiser() const {
        if (!_progress) return {};
        return [this](int done, int total) {
            const long long share = _total() - _block_steps();
            _progress(_block_steps() + static_cast<int>(share * done / std::max(total, 1)),
                      _total());
        };
    }
    void finished() const {
        if (_progress) _progress(_total(), _total());
    }

  private:
    static constexpr int PICTURE_STEPS = 1000;
    static constexpr int OPTIMISE_STEPS_PER_BLOCK = 4;

    int _block_steps() const { return _pictures * _picture_steps; }
    int _total() const { return _block_steps() * (_optimising ? 1 + OPTIMISE_STEPS_PER_BLOCK : 1); }

    const int _pictures;
    const bool _optimising;
    const ProgressCallback& _progress;
    int _picture_steps = PICTURE_STEPS;
};

// The characters the optimiser may work with, numbered from 0: the fixed ones first, in slot
// order (it leaves them as they are), then the new ones. Reserved slots take no part.
struct CompactCharacters {
    std::vector<int> slot_of;    // per number: its slot
    std::vector<int> number_of;  // per slot: its number, or -1
    int fixed = 0;
};

CompactCharacters compact_characters(const CharsetSlots& slots) {
    CompactCharacters compact;
    compact.number_of.assign(static_cast<std::size_t>(slots.size()), -1);
    for (const SlotUse use : {SlotUse::Fixed, SlotUse::New})
        for (int slot = 0; slot < slots.size(); ++slot)
            if (slots.is(slot, use)) {
                compact.number_of[static_cast<std::size_t>(slot)] =
                    static_cast<int>(compact.slot_of.size());
                compact.slot_of.push_back(slot);
            }
    compact.fixed = slots.count(SlotUse::Fixed);
    return compact;
}

// Over the budget, a character set chosen for the least error over all pictures replaces
// the first-come one (see charset_optimiser.h), and the maps, block colours and origins
// follow it: its new characters take the lowest slots that are neither fixed nor reserved.
// Otherwise everything stays as it is.
void optimise_characters(ConversionSet& set, std::span<const KeptPicture> kept,
                         std::vector<Pattern>& charset, CharsetSlots& slots,
                         std::vector<CharacterOrigin>& origins, const ProgressCallback& progress) {
    const ConversionResult& any = set.pictures.front();
    const CompactCharacters compact = compact_characters(slots);
    const bool renumbered = slots.planned();
    std::vector<Pattern> characters;
    for (int slot : compact.slot_of)
        characters.push_back(charset[static_cast<std::size_t>(slot)]);
    std::vector<std::vector<int>> maps(kept.size());
    std::vector<CharsetPicture> pictures;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const ConversionResult& r = set.pictures[k];
        if (renumbered)
            for (int slot : r.char_map)
                maps[k].push_back(compact.number_of[static_cast<std::size_t>(slot)]);
        pictures.push_back({kept[k].image.pixels, r.chars_x, r.chars_y, r.block_ci,
                            kept[k].block_patterns, renumbered ? maps[k] : r.char_map});
    }
    CharsetProblem problem;
    problem.mode = any.mode;
    problem.pictures = pictures;
    problem.charset = characters;
    problem.budget = any.max_chars - slots.count(SlotUse::Reserved);
    problem.fixed = compact.fixed;
    problem.shapes = shapes_for(any.dither);
    problem.palette = any.palette;
    std::optional<OptimisedCharset> better = optimise_charset(problem, progress);
    if (!better) return;
    // The fixed characters keep their slots; the new ones are placed afresh.
    std::vector<int> slot_of(better->charset.size());
    for (int slot = 0; slot < slots.size(); ++slot)
        if (slots.is(slot, SlotUse::New)) {
            slots.set(slot, SlotUse::Free);
            charset[static_cast<std::size_t>(slot)] = Pattern{};
            origins[static_cast<std::size_t>(slot)] = CharacterOrigin{-1, 0};
        }
    for (std::size_t number = 0; number < better->charset.size(); ++number) {
        const bool fixed = static_cast<int>(number) < compact.fixed;
        const int slot = fixed ? compact.slot_of[number] : slots.next_free();
        slot_of[number] = slot;
        if (!fixed) slots.set(slot, SlotUse::New);
        charset[static_cast<std::size_t>(slot)] = better->charset[number];
        origins[static_cast<std::size_t>(slot)] = better->first_use[number];
    }
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        ConversionResult& r = set.pictures[k];
        r.char_map = std::move(better->char_maps[k]);
        for (int& character : r.char_map)
            character = slot_of[static_cast<std::size_t>(character)];
        r.block_ci = std::move(better->block_ci[k]);
        for (int i = 0; i < r.blocks(); ++i)
            r.d800_map[i] = colour_ram_colour(r.mode, r.block_ci[i]);
    }
}

// The pictures converted together into one character set: see Converter::build_set.
ConversionSet convert(int count, const PictureSupplier& supply, const ConversionSettings& settings,
                      const ProgressCallback& progress, std::span<const std::string> names) {
    const ConversionResult start = start_result(settings);
    if (count < 1) throw ConversionError("No pictures to convert.");
    // In 1:1 mode every block has its own character: nothing to optimise. With one colour
    // per character the optimiser, which keeps every block's colours, has nothing to work on.
    const bool optimising = settings.optimise && !start.one_to_one && !start.char_colour;
    // The tile budget weighs every block against its own pattern, and says what it costs
    // against the source.
    const bool tile_budget = settings.tiles.on() && settings.max_tiles > 0;
    const bool keeping = optimising || tile_budget;
    ProgressPlan plan(count, optimising, progress);
    CharacterCollection characters(
        start.mode, {start.charset_slots, settings.fixed, start.one_to_one, start.char_colour},
        start.dither, start.palette);
    ConversionSet set;
    set.pictures.reserve(static_cast<std::size_t>(count));
    std::vector<KeptPicture> kept;
    int blocks_before = 0;
    for (int k = 0; k < count; ++k) {
        const std::string name = k < static_cast<int>(names.size()) ? names[k] : "";
        ConversionResult r = start;
        ScaledPicture picture = supply(k);
        if (!picture.made_for(settings))
            throw ConversionError(
                named(name, "The picture was scaled for other settings than the conversion's."));
        std::vector<std::uint8_t> framed_nearest;
        const std::span<const std::uint8_t> nearest =
            padded_nearest_colours(picture, r, framed_nearest);
        RgbImage image = padded_picture(picture, r);
        // Only the nearest colours may still be needed of the picture: its own, unframed.
        if (nearest.empty() || !framed_nearest.empty()) picture = ScaledPicture{};
        try {
            check_one_to_one(r, blocks_before);
        } catch (const ConversionError& e) {
            throw ConversionError(named(name, e.what()));
        }
        blocks_before += r.blocks();
        const int free_before = characters.free_slots();
        std::vector<Pattern> patterns =
            process_picture_blocks(r, image, nearest, characters, k, plan.picture(k, r.blocks()));
        if (const int missing = characters.shortfall()) {
            const int own = free_before - characters.free_slots() + missing;
            const int total =
                start.charset_slots.count(SlotUse::Free) - characters.free_slots() + missing;
            throw ConversionError(named(name, one_to_one_shortfall(r, own, total).what()));
        }
        if (keeping) {
            kept.push_back({std::move(image), std::move(patterns)});
        } else if (settings.draw_pictures) {
            // Every character the picture draws exists by now: its picture can be made at
            // once, drawn over the padded source's memory.
            r.charset = characters.charset();
            r.output_img = r.render_output(std::move(image));
        }
        set.pictures.push_back(std::move(r));
    }
    std::vector<Pattern> charset = characters.charset();
    CharsetSlots slots = characters.slots();
    set.origins = characters.origins();
    if (optimising) optimise_characters(set, kept, charset, slots, set.origins, plan.optimiser());
    FinishedCharset finished{std::move(charset), std::move(slots), characters.colours()};
    cut_tiles(set, finished, settings.tiles, settings.max_tiles, kept);
    if (keeping) {
        kept.clear();
        if (settings.draw_pictures) {
            // The tile budget drew the pictures when it replaced tiles.
            for (ConversionResult& r : set.pictures) {
                if (!r.output_img.pixels.empty()) continue;
                r.charset = finished.charset;
                r.output_img = r.render_output();
            }
        }
    }
    finish_set(set, std::move(finished));
    if (settings.draw_pictures) set.sheet = shared_sheet(set, start.inline_sheet);
    plan.finished();
    return set;
}

// A supplier of the one picture given.
PictureSupplier only(ScaledPicture& picture) {
    return [&picture](int) { return std::move(picture); };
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
    return only_picture(convert(1, only(picture), settings, progress, {}));
}

ConversionResult Converter::build(const fs::path& img_path, const ConversionSettings& settings,
                                  const ProgressCallback& progress) {
    start_result(settings);  // a refused budget is reported before the file is read
    return build(load_scaled_picture(img_path, settings.scaling, settings.mode, settings.palette),
                 settings, progress);
}

ConversionSet Converter::build_set(int count, const PictureSupplier& supply,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> names) {
    return convert(count, supply, settings, progress, names);
}

ConversionSet Converter::build_set(std::span<const fs::path> img_paths,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress) {
    start_result(settings);          // a refused budget is reported before any file is read
    std::vector<std::string> names;  // one picture is named in no message, as by build
    if (img_paths.size() > 1)
        for (const fs::path& path : img_paths)
            names.push_back(path.string());
    return convert(static_cast<int>(img_paths.size()), batch_reader(img_paths, settings), settings,
                   progress, names);
}

ConversionSet Converter::build_set(std::vector<ScaledPicture> pictures,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress,
                                   std::span<const std::string> names) {
    // Moved out, each picture's memory goes with its conversion.
    const PictureSupplier supply = [&pictures](int k) { return std::move(pictures[k]); };
    return convert(static_cast<int>(pictures.size()), supply, settings, progress, names);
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
    return SourcePicture::load(img_path, SourcePicture::Extras::None, palette)
        .rgb(alpha_fill, palette);
}

}  // namespace tessel
