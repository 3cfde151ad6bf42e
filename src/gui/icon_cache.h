// SPDX-License-Identifier: MIT

#pragma once

#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QPushButton;

namespace tessel::gui {

// Hands out a button icon by name; a null icon means a text-only button.
using IconSource = std::function<QIcon(std::string_view name)>;

// A push button with its text and, unless the icon is null, the icon beside it.
QPushButton* icon_button(const QString& text, const QIcon& icon);

// The button icons, decoded once per name. An icon that cannot be fetched or decoded is
// remembered as a null icon and never tried again; its button then shows its text only.
class IconCache {
  public:
    // Fetches an icon's PNG bytes by name; may throw.
    using Loader = std::function<std::vector<std::uint8_t>(std::string_view name)>;

    explicit IconCache(Loader loader);

    QIcon icon(std::string_view name);

  private:
    Loader _loader;
    std::map<std::string, QIcon, std::less<>> _icons;
};

}  // namespace tessel::gui
