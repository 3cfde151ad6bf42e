// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <string_view>

namespace tessel {

// One file of assets/, compiled in by the build (see cmake/EmbedAssets.cmake).
struct EmbeddedAsset {
    std::string_view name;  // path relative to assets/, e.g. "icons/play.png"
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedAsset EMBEDDED_ASSETS[];
extern const std::size_t EMBEDDED_ASSET_COUNT;

}  // namespace tessel
