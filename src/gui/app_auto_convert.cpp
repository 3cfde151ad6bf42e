// SPDX-License-Identifier: MIT

// Converting automatically: every change of what a conversion reads restarts one short
// single-shot timer, so a burst of changes (a colour combo scrolled, a number typed) gives one
// conversion, started once the settings have been still. A conversion still running belongs
// to settings that are gone: it stops at the change, so the new one has the processor.

#include <stdexcept>

#include "app.h"
#include "charset_group.h"
#include "settings_panel.h"

namespace tessel::gui {

void App::_on_settings_changed() {
    if (!_settings->auto_convert() || _state.images.empty()) return;
    if (_cancel_conversion()) _settings->set_status(QStringLiteral("⏳  Converting…"));
    _auto_timer.start();
}

void App::_auto_convert() {
    if (!_settings->auto_convert() || _state.images.empty()) return;
    try {
        (void)_settings->character_budget();
    } catch (const std::invalid_argument&) {
        return;
    }
    if (!_settings->charset_group()->reserved()) return;  // ranges half typed
    _convert_again();
}

void App::_convert_again() {
    _auto_timer.stop();
    _cancel_conversion();
    _convert();
}

}  // namespace tessel::gui
