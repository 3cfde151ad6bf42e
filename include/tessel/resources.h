// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessel {

// The pictures and the C64 programs compiled into the program. Every call returns a
// fresh copy of the asset's file bytes.
class Resources {
  public:
    static std::vector<std::uint8_t> icon_bytes();         // PNG, 128x128 RGB
    static std::vector<std::uint8_t> about_image_bytes();  // PNG, 640x400 RGB
    // PNG, 18x18 RGBA; throws std::out_of_range naming the key for an unknown name.
    static std::vector<std::uint8_t> button_icon_bytes(std::string_view name);
    static std::vector<std::uint8_t> build_prg_bytes();  // the 4560-byte .prg template
    // The multi-picture player as assembled from assets/player/multi_player.s, a .prg
    // loading at $0801.
    static std::vector<std::uint8_t> player_prg_bytes();

    // The button icon names, in table order.
    static constexpr std::string_view BUTTON_ICON_NAMES[] = {
        "play",    "bulb", "gear", "info",   "joystick", "save", "folder",
        "refresh", "crop", "copy", "remove", "up",       "down",
    };
};

}  // namespace tessel
