// SPDX-License-Identifier: MIT

#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <memory>

#include "tessel/image.h"
#include "tessel/palette.h"

// Conversions between the engine's types and the toolkit's.

namespace tessel::gui {

// The colour a palette entry is painted in, in the palette's colours; an index outside the
// palette is pulled to the nearest entry.
QRgb palette_rgb(const Palette& palette, int index);
QColor palette_colour(const Palette& palette, int index);

// The picture as a QImage of its own (Format_RGB32, the format QPainter draws fastest).
QImage to_qimage(const RgbImage& image);

// The picture as a QImage that reads the pixels where they are, without a copy. owner holds
// them: it is kept alive for as long as the QImage or any copy of it lives.
QImage wrap_qimage(const RgbImage& image, std::shared_ptr<const void> owner);

// File names: the toolkit's strings and the engine's paths, in the system's file name
// encoding, so that blanks and non-ASCII letters survive both ways.
std::filesystem::path to_path(const QString& file_name);
QString to_qstring(const std::filesystem::path& path);

}  // namespace tessel::gui
