// SPDX-License-Identifier: MIT

#pragma once

// Helpers shared by the benchmarks that drive the window.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>
#include <chrono>

namespace tessel::bench {

inline double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Platforms without window placement say so for every move of a tooltip or dialog; nothing
// else is held back.
inline void hold_back_placement_messages() {
    static const QtMessageHandler next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (text.contains(QLatin1String("This plugin does not support"))) return;
            if (next != nullptr) next(type, context, text);
        });
}

}  // namespace tessel::bench
