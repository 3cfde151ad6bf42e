// SPDX-License-Identifier: MIT

#include "icon_cache.h"

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <exception>
#include <utility>

namespace tessel::gui {

namespace {

// Makes icon buttons and caches the icons they show. A lookup goes to the map first; on a miss the
// loader's bytes are decoded as PNG, and the outcome is stored under the name, whether it is an
// icon or null.
constexpr QSize ICON_SIZE(18, 18);

}  // namespace

QPushButton* icon_button(const QString& text, const QIcon& icon) {
    auto* button = new QPushButton(text);
    if (!icon.isNull()) {
        button->setIcon(icon);
        button->setIconSize(ICON_SIZE);
    }
    return button;
}

IconCache::IconCache(Loader loader) : _loader(std::move(loader)) {}

QIcon IconCache::icon(std::string_view name) {
    // The map's transparent comparison finds a string_view without building a string.
    if (const auto found = _icons.find(name); found != _icons.end()) return found->second;
    QIcon decoded;
    try {
        const std::vector<std::uint8_t> bytes = _loader(name);
        const QImage image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
        if (!image.isNull()) decoded = QIcon(QPixmap::fromImage(image));
    } catch (const std::exception&) {
        // A missing icon only costs the button its picture.
    }
    // Reached after a failed load too, which is what prevents a second attempt.
    _icons.emplace(std::string(name), decoded);
    return decoded;
}

}  // namespace tessel::gui
