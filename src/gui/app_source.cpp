// SPDX-License-Identifier: MIT

// The window's source image: opening, checking, the thumbnail, reloading, and the colour
// guesses made from it.

#include <QCoreApplication>
#include <exception>

#include "app.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "source_image.h"
#include "status_text.h"
#include "tessel/scaled_picture.h"
#include "thumbnail.h"

namespace tessel::gui {

namespace {

const QString INVALID_IMAGE = QStringLiteral("Invalid image");

// The file's name without its folders, as the file label and messages show it.
QString base_name(const std::filesystem::path& path) {
    return to_qstring(path.filename());
}

}  // namespace

void App::_open_image() {
    const QString chosen =
        _dialogs->open_file(this, QStringLiteral("Open PNG image"),
                            {{QStringLiteral("PNG files"), QStringLiteral("*.png")},
                             {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (!chosen.isEmpty()) _load_image_path(to_path(chosen));
}

void App::_load_image_path(const std::filesystem::path& path) {
    if (const std::optional<QString> error = validate_image(path)) {
        _dialogs->error(this, INVALID_IMAGE, *error);
        return;
    }
    // A conversion still running belongs to the previous picture: it is stopped, and its
    // result is never shown for this one.
    const bool cancelled = _cancel_conversion();
    _state.image = path;
    _file_watch.watch(path);
    _state.result.reset();
    _state.crop.reset();
    _settings->set_file_name(base_name(path));
    _settings->set_status(cancelled
                              ? QStringLiteral("ℹ  Conversion cancelled — a new image was loaded.")
                              : QString());
    _clear_output_preview();
    _show_crop();
    _sync_export_buttons();
    _show_thumbnail(path);
    if (_settings->auto_convert()) _convert_again();
}

void App::_show_thumbnail(const std::filesystem::path& path) {
    try {
        const RgbImage picture = Converter::load_rgb(
            path, _settings->colour(ColourSetting::Background), _state.preferences.palette);
        _settings->thumbnail()->set_picture(thumbnail_picture(picture));
    } catch (const std::exception&) {
        // The thumbnail keeps what it showed; the conversion will report what is wrong.
    }
}

bool App::_need_image(const QString& text) {
    if (!_state.image.empty()) return true;
    _dialogs->warning(this, QStringLiteral("No image"), text);
    return false;
}

// A reload re-reads a file that may have changed on disk since it was opened; with a
// result, it converts again at once.
void App::_refresh_source() {
    if (!_need_image(QStringLiteral("No image loaded yet. Use Open PNG… first."))) return;
    if (const std::optional<QString> error = validate_image(_state.image)) {
        _dialogs->error(this, INVALID_IMAGE, *error);
        return;
    }
    _reread_source();
}

void App::_reread_source() {
    _file_watch.take_as_loaded();
    _show_thumbnail(_state.image);
    _settings->set_status(QStringLiteral("↺  Reloaded: %1").arg(base_name(_state.image)));
    if (shows_result() || _converting() || _settings->auto_convert()) _convert_again();
}

void App::_on_file_changed() {
    if (!_state.preferences.reload_on_change) return;
    if (const std::optional<QString> error = validate_image(_state.image)) {
        _settings->set_status(QStringLiteral("⚠  %1 changed and cannot be read: %2")
                                  .arg(base_name(_state.image), error->section('\n', 0, 0)));
        return;
    }
    _reread_source();
}

void App::_on_file_gone() {
    if (!_state.preferences.reload_on_change) return;
    _settings->set_status(QStringLiteral("⚠  %1 is no longer on disk; the picture stays as loaded.")
                              .arg(base_name(_state.image)));
}

// ---- Colour guesses ----
// They run on the UI thread, also while a conversion runs: the guessers read only the file.
// They look at the picture as the conversion will take it: scaled, without the bands.

void App::_guess_colours(ScreenMode mode) {
    if (!_need_image(QStringLiteral("Please open an image first."))) return;
    _settings->set_status(QStringLiteral("🔍  Analysing colours…"));
    // Show the message before the window stops responding; no input is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString message;
    try {
        const Palette& palette = _state.preferences.palette;
        const ScaledPicture scaled = load_scaled_picture(_state.image, _scaling(), mode, palette);
        ColourCensus census;
        census.add(scaled.content, palette);
        ConversionSettings guessed;
        guessed.mode = mode;
        const ColourGuess guess = Converter::guess_colours(guessed, census);
        _settings->set_mode_colours(guessed);
        message = guess_status(guess);
    } catch (const std::exception& error) {
        _dialogs->error(this, QStringLiteral("Guess failed"), QString::fromUtf8(error.what()));
        _settings->set_status(QStringLiteral("✘  Colour guess failed."));
        return;
    }
    _settings->set_status(message);
}

}  // namespace tessel::gui
