// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"
#include "tessel/converter.h"
#include "tessel/settings.h"

// The status line's messages about colour guesses and finished conversions. Every message
// starts with its symbol and two blanks.

namespace tessel::gui {

// floor(100 * part / total) in whole numbers; 0 when there is nothing to count.
int percent_of(long long part, long long total);

// "💡  BG=… — 12/20 blocks valid (60%)", in the words of the guess's mode.
QString guess_status(const ColourGuess& guess);

// "🎨  Palette: {name} — press Convert to see the result in it."
QString palette_changed_status(const Palette& palette);

// What the window knows when a conversion has ended well.
struct DoneFacts {
    ScreenMode mode = ScreenMode::MC;  // as the conversion was started
    int max_chars = 0;                 // the budget it was started with
    bool unrestricted = false;         // "unrestricted" as it is checked now
    bool fits_c64_screen = false;
    bool prg_allowed = false;
};

// "✔  Done — {w}×{h} — {n} unique char{s} ({max} max{cap_note}).{prg_note}"
QString done_status(const ConversionResult& result, const DoneFacts& facts);
// Of one picture the same; of several, whose facts are all pictures' together,
// "✔  Done — {count} pictures — {n} unique char{s} shared ({max} max{cap_note}).{prg_note}".
QString done_status(const ConversionSet& set, const DoneFacts& facts);

}  // namespace tessel::gui
