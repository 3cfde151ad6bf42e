// SPDX-License-Identifier: MIT

#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <optional>

#include "tessel/image.h"

// The source picture as the window first meets it: is the file a PNG, and its thumbnail.

namespace tessel::gui {

// Why the file cannot be a source picture, in the user's words; nothing for a readable PNG.
// Reads only the file's first bytes.
std::optional<QString> validate_image(const std::filesystem::path& path);

// The thumbnail's size for a picture: scaled by one factor to fit 160x100, enlarged or
// reduced, at least 1x1.
QSize thumbnail_size(int width, int height);

// The picture scaled to thumbnail_size by nearest-neighbour sampling.
QImage thumbnail_picture(const RgbImage& picture);

}  // namespace tessel::gui
