// SPDX-License-Identifier: MIT
// A set of pictures sharing one character set: what each picture's result holds of the
// shared set, and the shared sheet.

#include "conversion_set_assembly.h"

#include <algorithm>

#include "character_sheet.h"

namespace tessel {

namespace {

// Per character, the block that stands for it in picture number `picture`'s own views: the
// one that made it, else the first that draws it, else block 0.
std::vector<int> first_blocks_in(const ConversionResult& r,
                                 std::span<const CharacterOrigin> origins, int picture) {
    std::vector<int> first(origins.size(), -1);
    for (std::size_t c = 0; c < origins.size(); ++c)
        if (origins[c].picture == picture) first[c] = origins[c].block;
    for (int i = 0; i < r.blocks(); ++i)
        if (first[r.char_map[i]] < 0) first[r.char_map[i]] = i;
    for (int& block : first)
        block = std::max(block, 0);
    return first;
}

// Slots no block made a character in (fixed ones, and those left empty) take the first block
// that draws them, else block 0 of the first picture.
void fill_origins(ConversionSet& set) {
    std::vector<CharacterOrigin>& origins = set.origins;
    for (int k = 0; k < static_cast<int>(set.pictures.size()); ++k) {
        const ConversionResult& r = set.pictures[k];
        for (int i = 0; i < r.blocks(); ++i) {
            CharacterOrigin& origin = origins[static_cast<std::size_t>(r.char_map[i])];
            if (origin.picture < 0) origin = {k, i};
        }
    }
    for (CharacterOrigin& origin : origins)
        if (origin.picture < 0) origin = {0, 0};
}

}  // namespace

void finish_set(ConversionSet& set, FinishedCharset finished) {
    const std::size_t span = static_cast<std::size_t>(finished.slots.span());
    finished.charset.resize(span);
    set.origins.resize(span);
    fill_origins(set);
    const bool char_colour = set.pictures.front().char_colour;
    if (char_colour) finished.colours.resize(span);
    for (int k = 0; k < static_cast<int>(set.pictures.size()); ++k) {
        ConversionResult& r = set.pictures[k];
        r.charset = finished.charset;
        r.n_chars = static_cast<int>(span);
        r.charset_slots = finished.slots;
        if (char_colour) r.char_colours = finished.colours;
        r.first_block = first_blocks_in(r, set.origins, k);
    }
}

RgbImage shared_sheet(const ConversionSet& set, bool inline_sheet) {
    std::vector<ColourInfo> colours;
    colours.reserve(set.origins.size());
    for (const CharacterOrigin& origin : set.origins)
        colours.push_back(set.pictures[origin.picture].block_ci[origin.block]);
    const ConversionResult& any = set.pictures.front();
    return draw_character_sheet(any.mode, any.palette, any.charset, colours, inline_sheet);
}

RgbImage ConversionSet::render_sheet(bool inline_sheet) const {
    return shared_sheet(*this, inline_sheet);
}

ConversionResult only_picture(ConversionSet&& set) {
    ConversionResult r = std::move(set.pictures.front());
    r.charset_img = std::move(set.sheet);
    return r;
}

}  // namespace tessel
