// SPDX-License-Identifier: MIT

#include "tessel/resources.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "embedded_assets.h"

namespace tessel {

namespace {

// Hands out the files built into the program, each as a fresh copy that the caller may change, as
// player_prg_bytes in the PRG export does when it fills in parameters. The public methods map to
// fixed keys, or for button icons to a checked name, and asset_bytes looks the key up by exact
// match, throwing std::out_of_range when there is none.
std::vector<std::uint8_t> asset_bytes(std::string_view key) {
    const EmbeddedAsset* end = EMBEDDED_ASSETS + EMBEDDED_ASSET_COUNT;
    const EmbeddedAsset* found = std::find_if(
        EMBEDDED_ASSETS, end, [key](const EmbeddedAsset& asset) { return asset.name == key; });
    if (found == end) throw std::out_of_range("no embedded asset named '" + std::string(key) + "'");
    return std::vector<std::uint8_t>(found->data, found->data + found->size);
}

}  // namespace

std::vector<std::uint8_t> Resources::icon_bytes() {
    return asset_bytes("icon.png");
}

std::vector<std::uint8_t> Resources::about_image_bytes() {
    return asset_bytes("about.png");
}

std::vector<std::uint8_t> Resources::button_icon_bytes(std::string_view name) {
    // Only the table's names map to files, so a name can never reach another asset.
    if (std::find(std::begin(BUTTON_ICON_NAMES), std::end(BUTTON_ICON_NAMES), name) ==
        std::end(BUTTON_ICON_NAMES)) {
        throw std::out_of_range("no button icon named '" + std::string(name) + "'");
    }
    // A listed name whose icon was not embedded still throws, from asset_bytes, with the full key
    // in the message.
    return asset_bytes("icons/" + std::string(name) + ".png");
}

std::vector<std::uint8_t> Resources::build_prg_bytes() {
    return asset_bytes("prg_template.prg");
}

std::vector<std::uint8_t> Resources::player_prg_bytes() {
    return asset_bytes("player/multi_player.prg");
}

}  // namespace tessel
