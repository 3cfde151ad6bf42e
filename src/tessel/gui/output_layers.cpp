/*
 * Redraws a conversion result as a picture in which hidden colour roles show a replacement colour.
 * For each block, layered_output copies the plain palette, overwrites the entries that
 * hidden_indices names for that block, and looks the decoded pixels up in the copy. Hiding
 * therefore works by palette index: a pixel of the block with a hidden index changes whichever
 * role drew it. any_hidden needs only the mode and the flags, and looks at no block.
 */
#include "output_layers.h"

#include <algorithm>

#include "tessel/palette.h"

namespace tessel::gui {

namespace {

bool hidden_at(const HiddenLayers& hidden, Layer layer) {
    return hidden[static_cast<int>(layer)];
}

// The palette indices of the roles hidden in one block; -1 for none.
std::array<int, 3> hidden_indices(const ConversionResult& result, const ColourInfo& ci,
                                   const HiddenLayers& hidden) {
    // A slot left at -1 is skipped by layered_output. Two slots may hold the same index, which is
    // then replaced twice with the same colour.
    std::array<int, 3> indices{-1, -1, -1};
    switch (result.mode) {
    case ScreenMode::MC: {
        // A block that does not use colour RAM records 0 as its D800 colour; it is no role
        // then. A used D800 colour is never one of the shared ones.
        const bool d800_used = ci.d800 != ci.bg && ci.d800 != ci.mc0 && ci.d800 != ci.mc1;
        if (hidden_at(hidden, Layer::Mc0)) indices[0] = ci.mc0;
        if (hidden_at(hidden, Layer::Mc1)) indices[1] = ci.mc1;
        if (hidden_at(hidden, Layer::D800) && d800_used) indices[2] = ci.d800;
        break;
    }
    case ScreenMode::HI:
        if (hidden_at(hidden, Layer::HiFg)) indices[0] = ci.fg;
        break;
    case ScreenMode::ECM: {
        constexpr Layer BACKGROUNDS[] = {Layer::EcmBg1, Layer::EcmBg2, Layer::EcmBg3};
        // The range test must come before the array access: bg_sel 3 reads BACKGROUNDS[2], which
        // is EcmBg3, while bg_sel 0 has no entry and hides nothing.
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
    return false;
}

QImage layered_output(const ConversionResult& result, const HiddenLayers& hidden,
                      QRgb replacement) {
    QImage picture(result.img_w, result.img_h, QImage::Format_RGB32);
    std::array<QRgb, Palette::SIZE> palette{};
    for (int k = 0; k < Palette::SIZE; ++k)
        palette[k] = qRgb(Palette::RGB8[k][0], Palette::RGB8[k][1], Palette::RGB8[k][2]);
    for (int i = 0; i < result.blocks(); ++i) {
        const ColourInfo& ci = result.block_ci[i];
        // A fresh copy for each block, because the same role can have another index in the next
        // block; a replacement must not carry over.
        std::array<QRgb, Palette::SIZE> colours = palette;
        for (int index : hidden_indices(result, ci, hidden))
            if (index >= 0) colours[index] = replacement;
        const IndexBlock block = result.decode_char(result.charset[result.char_map[i]], ci);
        // Blocks are numbered row by row: with chars_x 40, block 41 starts one block from the left
        // and one from the top.
        const int x0 = (i % result.chars_x) * BLOCK_SIZE;
        const int y0 = (i / result.chars_x) * BLOCK_SIZE;
        for (int row = 0; row < BLOCK_SIZE; ++row) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y0 + row)) + x0;
            for (int column = 0; column < BLOCK_SIZE; ++column)
                line[column] = colours[block[row][column]];
        }
    }
    return picture;
}

}  // namespace tessel::gui
