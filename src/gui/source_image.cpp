// SPDX-License-Identifier: MIT

#include "source_image.h"

#include <QColor>
#include <algorithm>
#include <cmath>

#include "tessel/image_file.h"
#include "thumbnail.h"

namespace tessel::gui {

// Checks a chosen file and makes the small picture shown for it. validate_image turns the result
// of the file check into a message or nothing, while thumbnail_picture takes its dimensions from
// thumbnail_size and samples the decoded picture into them.
std::optional<QString> validate_image(const std::filesystem::path& path) {
    using Kind = ImageFileCheck::Kind;
    const ImageFileCheck check = check_image_file(path);
    switch (check.kind) {
        case Kind::Png:
            return std::nullopt;
        case Kind::NotAnImage:
            return QStringLiteral("Please upload a PNG image.");
        case Kind::Unreadable:
            return QStringLiteral("Could not open image:\n%1")
                .arg(QString::fromStdString(check.detail));
        case Kind::OtherImage: {
            // For another image type the detail holds the format's name, and may be empty; for an
            // unreadable file it holds the error text.
            const QString format = check.detail.empty() ? QStringLiteral("unknown format")
                                                        : QString::fromStdString(check.detail);
            return QStringLiteral("Not a PNG file (this is %1).\nOnly PNG images are supported.")
                .arg(format);
        }
    }
    // Reached only by a kind outside the cases above, so that each path returns a value.
    return QStringLiteral("Please upload a PNG image.");
}

QSize thumbnail_size(int width, int height) {
    // The smaller ratio lets both sides fit. Width and height must be above zero.
    const double scale = std::min(static_cast<double>(Thumbnail::WIDTH) / width,
                                  static_cast<double>(Thumbnail::HEIGHT) / height);
    // A 640x2 picture has scale 0.25, so its height of 0.5 floors to 0 and is raised to 1.
    return {std::max(1, static_cast<int>(std::floor(width * scale))),
            std::max(1, static_cast<int>(std::floor(height * scale)))};
}

QImage thumbnail_picture(const RgbImage& picture) {
    // An empty picture yields a null image and never reaches the divisions in thumbnail_size.
    if (picture.width <= 0 || picture.height <= 0) return {};
    const QSize size = thumbnail_size(picture.width, picture.height);
    QImage thumbnail(size, QImage::Format_RGB32);
    // Each thumbnail pixel takes the picture pixel under its centre.
    const auto source = [](int target, int target_size, int source_size) {
        // From 320 pixels to 160, target 3 reads 3.5 * 320 / 160 = 7; from 80 to 160 it reads
        // 1.75, cut to 1.
        const double centre = (target + 0.5) * source_size / target_size;
        return std::min(source_size - 1, static_cast<int>(centre));
    };
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(thumbnail.scanLine(y));
        const int sy = source(y, size.height(), picture.height);
        for (int x = 0; x < size.width(); ++x) {
            const std::uint8_t* pixel = picture.at(source(x, size.width(), picture.width), sy);
            line[x] = qRgb(pixel[0], pixel[1], pixel[2]);
        }
    }
    return thumbnail;
}

}  // namespace tessel::gui
