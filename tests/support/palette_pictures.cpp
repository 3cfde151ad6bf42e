// SPDX-License-Identifier: MIT

#include "support/palette_pictures.h"

namespace tessel::test {

namespace {

// Builds repeatable test pictures as functions from a pixel to a palette index. The choices come
// from a hash of coordinates and seed: hashing x / 8 and y / 8 gives one answer for a whole 8 x 8
// block, hashing x and y one per pixel. The returned functions hold copies of their arguments, so
// they outlive the call.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t seed) {
    std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

// The list must not be empty, since the hash is reduced modulo its size.
int pick(const std::vector<int>& from, std::uint32_t h) {
    return from[h % from.size()];
}

}  // namespace

PalettePicture hi_picture(int bg, std::vector<int> fg_colours, std::uint32_t seed) {
    return [=](int x, int y) {
        const int block = mix(x / 8, y / 8, seed) % 35;
        const int fg = pick(fg_colours, mix(x / 8, y / 8, seed + 1));
        // Block 0 passes both tests and becomes background because this one comes first.
        if (block % 5 == 0) return bg;
        if (block % 7 == 0) return fg;
        return mix(x, y, seed) & 1 ? fg : bg;
    };
}

PalettePicture mc_picture(int bg, int mc0, int mc1, std::vector<int> own_colours,
                          std::uint32_t seed) {
    return [=](int x, int y) {
        const bool has_own = mix(x / 8, y / 8, seed) % 2 == 0;
        const int own = pick(own_colours, mix(x / 8, y / 8, seed + 1));
        const std::vector<int> colours =
            has_own ? std::vector<int>{bg, mc0, mc1, own} : std::vector<int>{bg, mc0, mc1};
        // Halving x gives both pixels of a pair the same colour.
        return pick(colours, mix(x / 2, y, seed + 2));
    };
}

PalettePicture ecm_picture(EcmBackgrounds bgs, std::vector<int> fg_colours, int blocks_per_row,
                           std::uint32_t seed) {
    return [=](int x, int y) {
        const int block = (y / 8) * blocks_per_row + x / 8;
        const int bg = bgs[mix(x / 8, y / 8, seed) % 4];
        const int fg = pick(fg_colours, mix(x / 8, y / 8, seed + 1));
        if (block >= 3 && (block - 3) % 11 == 0) return bg;
        return mix(x, y, seed) & 1 ? fg : bg;
    };
}

}  // namespace tessel::test
