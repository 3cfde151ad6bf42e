// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <memory>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/settings.h"

// The output picture with colour layers hidden: each hidden role's pixels painted in a
// replacement colour, to show which pixels a role paints.

namespace tessel::gui {

// The layers that can be hidden, by result mode: MC0, MC1, D800 (MC); FG (HI); FG, BG1,
// BG2, BG3 (ECM). The HI and ECM "FG" are separate settings.
enum class Layer { Mc0, Mc1, D800, HiFg, EcmFg, EcmBg1, EcmBg2, EcmBg3 };
inline constexpr int LAYER_COUNT = 8;

// By Layer: true while that layer is hidden.
using HiddenLayers = std::array<bool, LAYER_COUNT>;

// Whether any layer of this mode is hidden (the other modes' layers do not count).
bool any_hidden(ScreenMode mode, const HiddenLayers& hidden);

// The result's picture rebuilt block by block with hidden roles in a replacement colour,
// made a part at a time, so that showing it costs only what is on screen.
//
// A pixel belongs to a role when its palette index is the role's index in the block's
// colours, so roles that share a colour are hidden together. Blocks on ECM background 0
// keep their background; an MC block whose colour RAM goes unused has no D800 pixels.
class LayeredPicture {
  public:
    LayeredPicture(std::shared_ptr<const ConversionResult> result, const HiddenLayers& hidden,
                   QRgb replacement);

    QSize size() const { return {_result->img_w, _result->img_h}; }
    // The pixels of area, which lies inside the picture.
    QImage part(const QRect& area) const;

  private:
    // The colour each role of the block shows: background, MC0 or foreground, MC1, D800.
    std::array<QRgb, 4> block_colours(const ColourInfo& ci) const;

    std::shared_ptr<const ConversionResult> _result;
    HiddenLayers _hidden;
    QRgb _replacement;
    std::vector<IndexBlock> _roles;  // per character: the role of each pixel, 0..3
};

}  // namespace tessel::gui
