// SPDX-License-Identifier: MIT

#include "status_text.h"

#include <algorithm>
#include <variant>

#include "tessel/c64.h"
#include "tessel/palette.h"

namespace tessel::gui {

// Composes the status line's sentences. A colour guess goes through guess_status to the status_of
// overload for its mode; a finished conversion goes through done_status, which writes the opening
// and lets budget_and_program add the budget, tile and export notes. The percentage is cut, not
// rounded, so 199 of 200 gives 99 and 100 appears only when every block fits.
int percent_of(long long part, long long total) {
    return total > 0 ? static_cast<int>(100 * part / total) : 0;
}

namespace {

QString status_of(const McGuess& guess) {
    return QStringLiteral("💡  BG=%1 MC0=%2 MC1=%3 — %4/%5 blocks valid (%6%)")
        .arg(guess.bg)
        .arg(guess.mc0)
        .arg(guess.mc1)
        .arg(guess.score)
        .arg(guess.total)
        .arg(percent_of(guess.score, guess.total));
}

QString status_of(const HiGuess& guess) {
    // With 990 of 1000 blocks fitting, the tail speaks of the other 10; when all fit it is empty
    // and the sentence ends after the percentage.
    const int remainder = guess.total - guess.score;
    const QString tail =
        remainder > 0
            ? QStringLiteral("; the other %1 have more than 2 colours and will lose detail")
                  .arg(remainder)
            : QString();
    // The background indexes the name table, so it must be a valid palette index. The name is
    // passed with its length and needs no terminating zero.
    return QStringLiteral("💡  BG=%1 (%2) — image fits Hi Res in %3/%4 blocks (%5%)%6.")
        .arg(guess.bg)
        .arg(QString::fromUtf8(Palette::NAMES[guess.bg].data(),
                               static_cast<qsizetype>(Palette::NAMES[guess.bg].size())))
        .arg(guess.score)
        .arg(guess.total)
        .arg(percent_of(guess.score, guess.total))
        .arg(tail);
}

QString status_of(const EcmGuess& guess) {
    return QStringLiteral("?  BG0=%1 BG1=%2 BG2=%3 BG3=%4 — %5/%6 blocks valid (%7%)")
        .arg(guess.bg0)
        .arg(guess.bg1)
        .arg(guess.bg2)
        .arg(guess.bg3)
        .arg(guess.score)
        .arg(guess.total)
        .arg(percent_of(guess.score, guess.total));
}

}  // namespace

QString guess_status(const ColourGuess& guess) {
    // The overload is picked at compile time for each alternative of the variant, so a new kind of
    // guess needs its own status_of before this builds.
    return std::visit([](const auto& mode_guess) { return status_of(mode_guess); }, guess);
}

QString palette_changed_status(const Palette& palette) {
    return QStringLiteral("🎨  Palette: %1 — press Convert to see the result in it.")
        .arg(QString::fromStdString(palette.name()));
}

namespace {

// " — 87 tiles of 2×2" with tiles, else nothing.
QString tile_note(const TileSet& tiles) {
    // Without tiles the note is empty and the done sentence closes up around it.
    if (!tiles.size.on()) return {};
    return QStringLiteral(" — %1 tile%2 of %3×%4")
        .arg(tiles.count())
        .arg(tiles.count() == 1 ? QString() : QStringLiteral("s"))
        .arg(tiles.size.width)
        .arg(tiles.size.height);
}

// " ({max} max{cap_note}){tile_note}.{prg_note}", the end of every done status.
QString budget_and_program(const DoneFacts& facts, const TileSet& tiles) {
    const bool ecm = facts.mode == ScreenMode::ECM;
    // The number shown is the budget that applies in this mode, which may differ from the one
    // requested.
    const int applied_max = applied_budget(facts.mode, facts.max_chars);
    // Both notes can appear together, as " — ECM cap, unrestricted".
    QString cap_note = ecm ? QStringLiteral(" — ECM cap") : QString();
    if (facts.unrestricted) cap_note += QStringLiteral(", unrestricted");
    QString prg_note;
    if (!facts.prg_allowed) {
        // Size is tested first, so a picture that is too large and also has too many characters
        // reports only its size. A refused export that does fit the screen is put down to the
        // character count, so the caller's two flags must agree with that.
        prg_note = !facts.fits_c64_screen
                       ? QStringLiteral("  ⚠ larger than %1×%2, C64 executable export unavailable.")
                             .arg(c64::SCREEN_WIDTH)
                             .arg(c64::SCREEN_HEIGHT)
                       : QStringLiteral(
                             "  ⚠ over %1 chars, C64 executable export unavailable "
                             "(other exports are fine).")
                             .arg(c64::CHARS_PER_SET);
    }
    // The three notes go in with one call, which fills their places in a single pass and does not
    // search the inserted text for further place markers.
    return QStringLiteral(" (%1 max%2)%3.%4")
        .arg(applied_max)
        .arg(cap_note, tile_note(tiles), prg_note);
}

QString plural_s(int count) {
    return count == 1 ? QString() : QStringLiteral("s");
}

}  // namespace

QString done_status(const ConversionResult& result, const DoneFacts& facts) {
    return QStringLiteral("✔  Done — %1×%2 — %3 unique char%4")
               .arg(result.img_w)
               .arg(result.img_h)
               .arg(result.n_chars)
               .arg(plural_s(result.n_chars)) +
           budget_and_program(facts, result.tiles);
}

QString done_status(const ConversionSet& set, const DoneFacts& facts) {
    // A set of one reads like a single conversion, with the picture's dimensions. The set must not
    // be empty, since both paths read its first picture.
    if (set.pictures.size() == 1) return done_status(set.pictures.front(), facts);
    return QStringLiteral("✔  Done — %1 pictures — %2 unique char%3 shared")
               .arg(set.pictures.size())
               .arg(set.n_chars())
               .arg(plural_s(set.n_chars())) +
           budget_and_program(facts, set.pictures.front().tiles);
}

}  // namespace tessel::gui
