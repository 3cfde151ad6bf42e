// SPDX-License-Identifier: MIT

#include "output_layers.h"

#include <algorithm>
#include <utility>

#include "qt_bridge.h"

namespace tessel::gui {

namespace {

// Repaints a converted picture with chosen colour roles in a replacement colour, one requested
// rectangle at a time. Construction decodes each character once into role numbers 0..3. part()
// then walks the blocks a rectangle touches, gets four colours for each from block_colours(), and
// looks up every pixel's role in them, so hiding is decided once per block rather than per pixel.
// any_hidden() works from the mode and the flags alone and needs no picture.
bool hidden_at(const HiddenLayers& hidden, Layer layer) {
    return hidden[static_cast<int>(layer)];
}

// The palette indices of the roles hidden in one block; -1 for none.
std::array<int, 3> hidden_indices(const ConversionResult& result, const ColourInfo& ci,
                                  const HiddenLayers& hidden) {
    // The slots are only a set for block_colours() to search, so their order carries no meaning.
    // An unused slot stays at -1, which must never be a real palette index.
    std::array<int, 3> indices{-1, -1, -1};
    switch (result.mode) {
        case ScreenMode::MC: {
            // A block that does not use colour RAM records 0 as its D800 colour; it is no role
            // then. A used D800 colour is never one of the shared ones.
            const bool d800_used = ci.d800 != ci.bg && ci.d800 != ci.mc0 && ci.d800 != ci.mc1;
            if (hidden_at(hidden, Layer::Mc0)) indices[0] = ci.mc0;
            if (hidden_at(hidden, Layer::Mc1)) indices[1] = ci.mc1;
            // With bg 0, mc0 11, mc1 12 and d800 0 the block counts as not using colour RAM, and
            // slot 2 stays -1. Entering index 0 here would repaint the block's background too.
            if (hidden_at(hidden, Layer::D800) && d800_used) indices[2] = ci.d800;
            break;
        }
        case ScreenMode::HI:
            if (hidden_at(hidden, Layer::HiFg)) indices[0] = ci.fg;
            break;
        case ScreenMode::ECM: {
            constexpr Layer BACKGROUNDS[] = {Layer::EcmBg1, Layer::EcmBg2, Layer::EcmBg3};
            // The range test comes first because it guards the array index: bg_sel 2 reads
            // BACKGROUNDS[1], while bg_sel 0 has no layer and would read before the array.
            if (ci.bg_sel >= 1 && ci.bg_sel <= 3 && hidden_at(hidden, BACKGROUNDS[ci.bg_sel - 1]))
                indices[0] = ci.bg;
            if (hidden_at(hidden, Layer::EcmFg)) indices[1] = ci.fg;
            break;
        }
    }
    return indices;
}

}  // namespace

bool any_hidden(ScreenMode mode, const HiddenLayers& hidden) {
    const auto any_of = [&hidden](std::initializer_list<Layer> layers) {
        return std::any_of(layers.begin(), layers.end(),
                           [&hidden](Layer layer) { return hidden_at(hidden, layer); });
    };
    switch (mode) {
        case ScreenMode::MC:
            return any_of({Layer::Mc0, Layer::Mc1, Layer::D800});
        case ScreenMode::HI:
            return any_of({Layer::HiFg});
        case ScreenMode::ECM:
            return any_of({Layer::EcmFg, Layer::EcmBg1, Layer::EcmBg2, Layer::EcmBg3});
    }
    // Reached only for a mode value that no case names.
    return false;
}

// result must not be null. It is moved into _result, so the body reads the member and not the
// emptied parameter.
LayeredPicture::LayeredPicture(std::shared_ptr<const ConversionResult> result,
                               const HiddenLayers& hidden, QRgb replacement)
    : _result(std::move(result)), _hidden(hidden), _replacement(replacement) {
    // Each character decoded once into roles instead of colours; a block then gives each
    // role its own colour.
    constexpr ColourInfo ROLES{.bg = 0, .fg = 1, .mc0 = 1, .mc1 = 2, .d800 = 3, .bg_sel = 0};
    // Roles are stored in charset order, because part() finds them by the character number in
    // char_map.
    _roles.reserve(_result->charset.size());
    for (const Pattern& pattern : _result->charset)
        _roles.push_back(_result->decode_char(pattern, ROLES));
}

std::array<QRgb, 4> LayeredPicture::block_colours(const ColourInfo& ci) const {
    // Slot 1 serves both MC0 and the foreground, as a result has a single mode. Outside MC, slots
    // 2 and 3 repeat the background so that the palette lookup has an index for them.
    const std::array<int, 4> indices = _result->mode == ScreenMode::MC
                                           ? std::array<int, 4>{ci.bg, ci.mc0, ci.mc1, ci.d800}
                                           : std::array<int, 4>{ci.bg, ci.fg, ci.bg, ci.bg};
    const std::array<int, 3> hidden = hidden_indices(*_result, ci, _hidden);
    std::array<QRgb, 4> colours{};
    for (int role = 0; role < 4; ++role) {
        const int index = indices[role];
        // Matching is by index, not by slot: an ECM block with bg 6 and fg 6 and its foreground
        // hidden gets the replacement in every slot.
        const bool hide = std::find(hidden.begin(), hidden.end(), index) != hidden.end();
        colours[role] = hide ? _replacement : palette_rgb(_result->palette, index);
    }
    return colours;
}

QImage LayeredPicture::part(const QRect& area) const {
    const ConversionResult& r = *_result;
    const QRect inside = area & QRect(QPoint(0, 0), size());
    // The new image's pixels are uninitialised and the loops write only those inside the picture,
    // so an area reaching past the edge is filled with black first.
    QImage picture(area.size(), QImage::Format_RGB32);
    if (inside != area) picture.fill(Qt::black);
    if (inside.isEmpty()) return picture;
    // QRect's bottom() and right() are the last row and column inside, hence <=. With 8-pixel
    // blocks, rows 10 to 20 touch block rows 1 and 2.
    for (int by = inside.top() / BLOCK_SIZE; by <= inside.bottom() / BLOCK_SIZE; ++by) {
        for (int bx = inside.left() / BLOCK_SIZE; bx <= inside.right() / BLOCK_SIZE; ++bx) {
            const int block = by * r.chars_x + bx;
            const std::array<QRgb, 4> colours = block_colours(r.block_ci[block]);
            const IndexBlock& roles = _roles[r.char_map[block]];
            // The block's pixels that fall inside the area.
            const QRect pixels =
                QRect(bx * BLOCK_SIZE, by * BLOCK_SIZE, BLOCK_SIZE, BLOCK_SIZE) & inside;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                // Picture coordinates become image coordinates by subtracting the area's corner.
                // Format_RGB32 holds one QRgb per pixel, which is what the cast relies on.
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y - area.top()));
                const auto& row = roles[y - by * BLOCK_SIZE];
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    line[x - area.left()] = colours[row[x - bx * BLOCK_SIZE]];
            }
        }
    }
    return picture;
}

}  // namespace tessel::gui
