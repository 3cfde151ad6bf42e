// Colour guessing: suggests a mode's shared colours from the picture alone.

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>

#include "tessel/converter.h"
#include "tessel/palette.h"

namespace tessel {

namespace {

using ColourSet = std::uint16_t;  // bit i set: palette colour i occurs

constexpr ColourSet D800_COLOURS = 0x00FF;  // the colours 0-7 an MC block may add itself

struct PaletteMap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index;  // nearest palette colour of every pixel

    int blocks_x() const { return width / BLOCK_SIZE; }
    int blocks_y() const { return height / BLOCK_SIZE; }
};

// Every pixel to its nearest palette colour, the lowest index winning ties. Transparent
// pixels count as black whatever the user's background.
PaletteMap palette_map(const std::filesystem::path& img_path) {
    const RgbImage image = Converter::load_rgb(img_path, 0);
    PaletteMap map{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size() / 3)};
    for (std::size_t i = 0; i < map.index.size(); ++i) {
        const std::uint8_t* px = &image.pixels[i * 3];
        map.index[i] = static_cast<std::uint8_t>(Palette::nearest(
            {static_cast<float>(px[0]), static_cast<float>(px[1]), static_cast<float>(px[2])}));
    }
    return map;
}

// The colour set of every whole block, in block order; partial blocks at the right and
// bottom edges are ignored.
std::vector<ColourSet> block_colour_sets(const PaletteMap& map) {
    std::vector<ColourSet> sets;
    sets.reserve(static_cast<std::size_t>(map.blocks_x()) * map.blocks_y());
    for (int by = 0; by < map.blocks_y(); ++by) {
        for (int bx = 0; bx < map.blocks_x(); ++bx) {
            ColourSet set = 0;
            for (int r = 0; r < BLOCK_SIZE; ++r) {
                const std::uint8_t* row =
                    &map.index[static_cast<std::size_t>(by * BLOCK_SIZE + r) * map.width +
                               bx * BLOCK_SIZE];
                for (int c = 0; c < BLOCK_SIZE; ++c)
                    set |= static_cast<ColourSet>(1u << row[c]);
            }
            sets.push_back(set);
        }
    }
    return sets;
}

bool mc_validates(ColourSet block, ColourSet triple) {
    const ColourSet extra = block & ~triple;
    return extra == 0 || (std::has_single_bit(extra) && (extra & D800_COLOURS) != 0);
}

}  // namespace

McGuess Converter::guess_mc_colours(const std::filesystem::path& img_path) {
    const std::vector<ColourSet> sets = block_colour_sets(palette_map(img_path));
    McGuess guess;
    guess.total = static_cast<int>(sets.size());

    // Score distinct block sets once each, weighted by how often they occur.
    std::map<ColourSet, int> histogram;
    ColourSet present_set = 0;
    for (ColourSet set : sets) {
        ++histogram[set];
        present_set |= set;
    }
    std::vector<int> present;
    for (int colour = 0; colour < Palette::SIZE; ++colour)
        if (present_set & (1u << colour)) present.push_back(colour);

    bool kept = false;
    auto consider = [&](int b, int m0, int m1) {
        const ColourSet triple = static_cast<ColourSet>(1u << b | 1u << m0 | 1u << m1);
        int score = 0;
        for (const auto& [set, count] : histogram)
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

HiGuess Converter::guess_hi_colours(const std::filesystem::path& img_path) {
    const PaletteMap map = palette_map(img_path);
    std::array<std::uint64_t, Palette::SIZE> pixels{};
    for (std::uint8_t colour : map.index)
        ++pixels[colour];  // partial blocks count here too
    HiGuess guess;
    guess.bg = static_cast<int>(std::max_element(pixels.begin(), pixels.end()) - pixels.begin());
    const std::vector<ColourSet> sets = block_colour_sets(map);
    guess.total = static_cast<int>(sets.size());
    guess.score = static_cast<int>(std::count_if(
        sets.begin(), sets.end(), [](ColourSet set) { return std::popcount(set) <= 2; }));
    return guess;
}

EcmGuess Converter::guess_ecm_colours(const std::filesystem::path& img_path) {
    const std::vector<ColourSet> sets = block_colour_sets(palette_map(img_path));
    std::array<int, Palette::SIZE> blocks_with{};
    std::vector<int> first_met;  // colours in the order first met; ascending within a block
    for (ColourSet set : sets) {
        for (int colour = 0; colour < Palette::SIZE; ++colour) {
            if (!(set & (1u << colour))) continue;
            if (blocks_with[colour]++ == 0) first_met.push_back(colour);
        }
    }
    std::stable_sort(first_met.begin(), first_met.end(),
                     [&](int a, int b) { return blocks_with[a] > blocks_with[b]; });

    std::array<int, 4> backgrounds{};
    for (int i = 0; i < 4; ++i) {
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

}  // namespace tessel
