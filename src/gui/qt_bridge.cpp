// SPDX-License-Identifier: MIT

#include "qt_bridge.h"

#include <QFile>
#include <algorithm>

#include "tessel/palette.h"

namespace tessel::gui {

// Translates between the core's types and Qt's: palette entries to colours, RGB images to QImage,
// and paths to and from QString. Palette indices are clamped, so -1 gives entry 0. An image is
// either copied by to_qimage or shared by wrap_qimage, which keeps its owner alive.
QRgb palette_rgb(const Palette& palette, int index) {
    const Rgb8& rgb = palette.rgb8(std::clamp(index, 0, c64::COLOURS - 1));
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

QColor palette_colour(const Palette& palette, int index) {
    return QColor(palette_rgb(palette, index));
}

QImage to_qimage(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    QImage result(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const std::uint8_t* source = image.at(0, y);
        for (int x = 0; x < image.width; ++x, source += 3)
            line[x] = qRgb(source[0], source[1], source[2]);
    }
    return result;
}

QImage wrap_qimage(const RgbImage& image, std::shared_ptr<const void> owner) {
    if (image.width <= 0 || image.height <= 0) return {};
    using Owner = std::shared_ptr<const void>;
    // The line length is explicit because QImage otherwise expects lines padded to 4 bytes: 5
    // pixels take 15 bytes here, not 16. The heap-held owner is deleted when the last QImage
    // sharing the pixels goes.
    return QImage(
        image.pixels.data(), image.width, image.height, static_cast<qsizetype>(image.width) * 3,
        QImage::Format_RGB888, [](void* held) { delete static_cast<Owner*>(held); },
        new Owner(std::move(owner)));
}

std::filesystem::path to_path(const QString& file_name) {
#if defined(_WIN32)
    // Windows paths are natively wide strings; elsewhere QFile applies the file system's encoding.
    return std::filesystem::path(file_name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(file_name).toStdString());
#endif
}

QString to_qstring(const std::filesystem::path& path) {
#if defined(_WIN32)
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

}  // namespace tessel::gui
