// SPDX-License-Identifier: MIT

// Colour guessing: suggests a mode's shared colours from the picture alone.

#include <algorithm>
#include <bit>
#include <limits>

#include "nearest_colour.h"
#include "palette_census.h"
#include "parallel.h"
#include "picture_reading.h"
#include "tessel/converter.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

using ColourSet = std::uint16_t;  // bit i set: palette colour i occurs
static_assert(std::numeric_limits<ColourSet>::digits >= c64::COLOURS);

constexpr ColourSet D800_COLOURS = (1u << c64::COLOUR_RAM_COLOURS) - 1;  // an MC block's own
constexpr int PIXELS_PER_BAND = 16384;  // a piece of the palette map for one thread

// Every pixel to its nearest colour of the palette, the lowest index winning ties, counted
// (a picture decoded with this palette's colours has them counted already). Transparent
// pixels count as black (colour 0) whatever the user's background. Bands of whole block
// rows are mapped and counted on the engine's threads, each band's map let go once counted.
PaletteCensus count_palette_colours(const SourcePicture& picture, const Palette& palette) {
    const int width = picture.width(), height = picture.height();
    PaletteCensus census = empty_census(width, height);
    const int band = std::max(1, PIXELS_PER_BAND / std::max(width, 1) / BLOCK_SIZE) * BLOCK_SIZE;
    const int bands = (height + band - 1) / band;
    std::vector<std::array<std::uint64_t, c64::COLOURS>> band_pixels(bands);
    const std::shared_ptr<const NearestColour> table = NearestColour::of(palette.colours());
    parallel::for_each_piece(bands, 1, [&](int first_band, int end_band) {
        for (int b = first_band; b < end_band; ++b) {
            const int first_row = b * band, rows = std::min(band, height - first_row);
            std::vector<std::uint8_t> indices(static_cast<std::size_t>(rows) * width);
            std::vector<std::uint8_t> rgb(indices.size() * 3);
            picture.rgb_rows(0, first_row, rows, rgb, palette);
            table->of_pixels(rgb, indices);
            count_palette_rows(indices, width, first_row, first_row + rows, census.block_sets,
                               band_pixels[b]);
        }
    });
    for (const auto& counts : band_pixels)
        for (int colour = 0; colour < c64::COLOURS; ++colour)
            census.pixels[colour] += counts[colour];
    return census;
}

// The distinct colour sets with the number of blocks of each.
std::vector<std::pair<ColourSet, int>> histogram(std::vector<ColourSet> sets) {
    std::sort(sets.begin(), sets.end());
    std::vector<std::pair<ColourSet, int>> counted;
    for (ColourSet set : sets) {
        if (counted.empty() || counted.back().first != set)
            counted.emplace_back(set, 1);
        else
            ++counted.back().second;
    }
    return counted;
}

bool mc_validates(ColourSet block, ColourSet triple) {
    const ColourSet extra = block & ~triple;
    // At most one colour more (a single bit, tested without a population count, which
    // CPUs without POPCNT call a library routine for), and one colour RAM can take.
    return extra == 0 || ((extra & (extra - 1)) == 0 && (extra & D800_COLOURS) != 0);
}

}  // namespace

void ColourCensus::add(const SourcePicture& picture, const Palette& palette) {
    const PaletteCensus* counted = picture.palette_census(palette);
    const PaletteCensus worked_out =
        counted ? PaletteCensus{} : count_palette_colours(picture, palette);
    const PaletteCensus& census = counted ? *counted : worked_out;
    for (int colour = 0; colour < c64::COLOURS; ++colour)
        _pixels[colour] += census.pixels[colour];
    _block_sets.insert(_block_sets.end(), census.block_sets.begin(), census.block_sets.end());
}

void ColourCensus::add(const ColourCensus& later) {
    _block_sets.insert(_block_sets.end(), later._block_sets.begin(), later._block_sets.end());
    for (int colour = 0; colour < c64::COLOURS; ++colour)
        _pixels[colour] += later._pixels[colour];
}

McGuess Converter::guess_mc_colours(const SourcePicture& picture, const Palette& palette) {
    ColourCensus census;
    census.add(picture, palette);
    return guess_mc_colours(census);
}

HiGuess Converter::guess_hi_colours(const SourcePicture& picture, const Palette& palette) {
    ColourCensus census;
    census.add(picture, palette);
    return guess_hi_colours(census);
}

EcmGuess Converter::guess_ecm_colours(const SourcePicture& picture, const Palette& palette) {
    ColourCensus census;
    census.add(picture, palette);
    return guess_ecm_colours(census);
}

CensusedPictures Converter::load_with_census(std::span<const std::filesystem::path> img_paths,
                                             const ConversionSettings& settings) {
    // Each picture's census on its own, then joined in order: the same census as one
    // picture at a time.
    std::vector<ColourCensus> each(img_paths.size());
    // An MC conversion works its blocks' nearest colours out itself: it needs only their census.
    const SourcePicture::Extras extras = settings.mode == ScreenMode::MC
                                             ? SourcePicture::Extras::PaletteCensus
                                             : SourcePicture::Extras::PaletteIndices;
    CensusedPictures read{read_pictures(img_paths, settings, extras,
                                        [&](int k, ScaledPicture& picture) {
                                            each[k].add(picture.content, settings.palette);
                                            // Of several pictures, a conversion works the
                                            // nearest colours out a block at a time: kept,
                                            // they would outweigh the output pictures.
                                            if (img_paths.size() > 1)
                                                picture.content.drop_palette_indices();
                                        }),
                          {}};
    for (const ColourCensus& part : each)
        read.census.add(part);
    return read;
}

ColourGuess Converter::guess_colours(ConversionSettings& settings, const ColourCensus& census) {
    if (settings.mode == ScreenMode::MC) {
        const McGuess guess = guess_mc_colours(census);
        settings.bg = guess.bg;
        settings.mc0 = guess.mc0;
        settings.mc1 = guess.mc1;
        return guess;
    }
    settings.mc0 = 0;
    settings.mc1 = 0;
    if (settings.mode == ScreenMode::HI) {
        const HiGuess guess = guess_hi_colours(census);
        settings.bg = guess.bg;
        return guess;
    }
    const EcmGuess guess = guess_ecm_colours(census);
    settings.bg = guess.bg0;
    settings.ecm_bgs = EcmBackgrounds{guess.bg0, guess.bg1, guess.bg2, guess.bg3};
    return guess;
}

McGuess Converter::guess_mc_colours(const ColourCensus& census) {
    const std::vector<ColourSet>& sets = census._block_sets;
    McGuess guess;
    guess.total = static_cast<int>(sets.size());

    // Score distinct block sets once each, weighted by how often they occur.
    const auto counted = histogram(sets);
    ColourSet present_set = 0;
    for (const auto& [set, count] : counted)
        present_set |= set;
    std::vector<int> present;
    for (int colour = 0; colour < c64::COLOURS; ++colour)
        if (present_set & (1u << colour)) present.push_back(colour);

    bool kept = false;
    auto consider = [&](int b, int m0, int m1) {
        const ColourSet triple = static_cast<ColourSet>(1u << b | 1u << m0 | 1u << m1);
        int score = 0;
        for (const auto& [set, count] : counted)
            if (mc_validates(set, triple)) score += count;
        if (!kept || score > guess.score) {
            kept = true;
            guess.bg = b;
            guess.mc0 = m0;
            guess.mc1 = m1;
            guess.score = score;
        }
    };
    // Sizes 1, 2, 3, each in lexicographic order; the first best candidate is kept.
    const int n = static_cast<int>(present.size());
    for (int i = 0; i < n; ++i)
        consider(present[i], present[i], present[i]);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            consider(present[i], present[j], present[j]);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
                consider(present[i], present[j], present[k]);
    return guess;
}

HiGuess Converter::guess_hi_colours(const ColourCensus& census) {
    const auto& pixels = census._pixels;
    HiGuess guess;
    guess.bg = static_cast<int>(std::max_element(pixels.begin(), pixels.end()) - pixels.begin());
    const std::vector<ColourSet>& sets = census._block_sets;
    guess.total = static_cast<int>(sets.size());
    guess.score = static_cast<int>(std::count_if(
        sets.begin(), sets.end(), [](ColourSet set) { return std::popcount(set) <= 2; }));
    return guess;
}

EcmGuess Converter::guess_ecm_colours(const ColourCensus& census) {
    const std::vector<ColourSet>& sets = census._block_sets;
    std::array<int, c64::COLOURS> blocks_with{};
    std::vector<int> first_met;  // colours in the order first met; ascending within a block
    for (ColourSet set : sets) {
        for (int colour = 0; colour < c64::COLOURS; ++colour) {
            if (!(set & (1u << colour))) continue;
            if (blocks_with[colour]++ == 0) first_met.push_back(colour);
        }
    }
    std::stable_sort(first_met.begin(), first_met.end(),
                     [&](int a, int b) { return blocks_with[a] > blocks_with[b]; });

    EcmBackgrounds backgrounds{};
    for (int i = 0; i < c64::ECM_BACKGROUNDS; ++i) {
        if (i < static_cast<int>(first_met.size()))
            backgrounds[i] = first_met[i];
        else if (i > 0)
            backgrounds[i] = backgrounds[i - 1];  // repeat the last one taken
    }
    ColourSet background_set = 0;
    for (int colour : backgrounds)
        background_set |= static_cast<ColourSet>(1u << colour);

    EcmGuess guess{backgrounds[0],
                   backgrounds[1],
                   backgrounds[2],
                   backgrounds[3],
                   0,
                   static_cast<int>(sets.size())};
    guess.score = static_cast<int>(std::count_if(sets.begin(), sets.end(), [&](ColourSet set) {
        return std::popcount(static_cast<ColourSet>(set & ~background_set)) <= 1;
    }));
    return guess;
}

McGuess Converter::guess_mc_colours(const std::filesystem::path& img_path, const Palette& palette) {
    return guess_mc_colours(
        SourcePicture::load(img_path, SourcePicture::Extras::PaletteIndices, palette), palette);
}

HiGuess Converter::guess_hi_colours(const std::filesystem::path& img_path, const Palette& palette) {
    return guess_hi_colours(
        SourcePicture::load(img_path, SourcePicture::Extras::PaletteIndices, palette), palette);
}

EcmGuess Converter::guess_ecm_colours(const std::filesystem::path& img_path,
                                      const Palette& palette) {
    return guess_ecm_colours(
        SourcePicture::load(img_path, SourcePicture::Extras::PaletteIndices, palette), palette);
}

}  // namespace tessel
