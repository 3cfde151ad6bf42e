// SPDX-License-Identifier: MIT

// The window's source pictures: opening, checking, the thumbnails, reloading, and the colour
// guesses made from them.

#include <QCoreApplication>
#include <exception>

#include "app.h"
#include "picture_list.h"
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

std::vector<std::filesystem::path> paths_of(const QStringList& files) {
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files)
        paths.push_back(to_path(file));
    return paths;
}

// "a.png, b.png": the files' names.
QString base_names(const QStringList& files) {
    QStringList names;
    for (const QString& file : files)
        names << base_name(to_path(file));
    return names.join(QStringLiteral(", "));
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
    if (_check_pictures({path})) _open_pictures({path});
}

bool App::_check_pictures(const std::vector<std::filesystem::path>& paths) {
    QStringList reasons;
    for (const std::filesystem::path& path : paths) {
        const std::optional<QString> error = validate_image(path);
        if (!error) continue;
        reasons << (paths.size() == 1 ? *error
                                      : QStringLiteral("%1\n%2").arg(to_qstring(path), *error));
    }
    if (reasons.isEmpty()) return true;
    _dialogs->error(this, INVALID_IMAGE, reasons.join(QStringLiteral("\n\n")));
    return false;
}

void App::_show_thumbnail(const std::filesystem::path& path) {
    try {
        const RgbImage picture = Converter::load_rgb(
            path, _settings->colour(ColourSetting::Background), _state.preferences.palette);
        _thumbnails[path] = thumbnail_picture(picture);
    } catch (const std::exception&) {
        return;  // the thumbnail keeps what it showed; the conversion will report what is wrong
    }
    const QImage& thumbnail = _thumbnails[path];
    for (std::size_t k = 0; k < _state.images.size(); ++k)
        if (_state.images[k] == path) _pictures->show_thumbnail(static_cast<int>(k), thumbnail);
    if (path == _state.image()) _settings->thumbnail()->set_picture(thumbnail);
}

QImage App::_thumbnail_of(const std::filesystem::path& path) {
    if (_thumbnails.count(path) == 0) _show_thumbnail(path);
    const auto found = _thumbnails.find(path);
    return found != _thumbnails.end() ? found->second : QImage();
}

bool App::_need_image(const QString& text) {
    if (!_state.images.empty()) return true;
    _dialogs->warning(this, QStringLiteral("No image"), text);
    return false;
}

// A reload re-reads files that may have changed on disk since they were opened; with a
// result, it converts again at once.
void App::_refresh_source() {
    if (!_need_image(QStringLiteral("No image loaded yet. Use Open PNG… first."))) return;
    if (!_check_pictures(_state.images)) return;
    QStringList files;
    for (const std::filesystem::path& image : _state.images)
        if (!files.contains(to_qstring(image))) files << to_qstring(image);
    _reread_source(files);
}

void App::_reread_source(const QStringList& files) {
    _file_watch.take_as_loaded();
    for (const QString& file : files)
        _show_thumbnail(to_path(file));
    _settings->set_status(files.size() == 1
                              ? QStringLiteral("↺  Reloaded: %1").arg(base_names(files))
                              : QStringLiteral("↺  Reloaded %1 pictures.").arg(files.size()));
    if (shows_result() || _converting() || _settings->auto_convert()) _convert_again();
}

void App::_on_file_changed(const QStringList& files) {
    if (!_state.preferences.reload_on_change) return;
    for (const std::filesystem::path& path : paths_of(files)) {
        if (const std::optional<QString> error = validate_image(path)) {
            _settings->set_status(QStringLiteral("⚠  %1 changed and cannot be read: %2")
                                      .arg(base_name(path), error->section('\n', 0, 0)));
            return;
        }
    }
    _reread_source(files);
}

void App::_on_file_gone(const QStringList& files) {
    if (!_state.preferences.reload_on_change) return;
    _settings->set_status(
        files.size() == 1
            ? QStringLiteral("⚠  %1 is no longer on disk; the picture stays as loaded.")
                  .arg(base_names(files))
            : QStringLiteral("⚠  %1 are no longer on disk; the pictures stay as loaded.")
                  .arg(base_names(files)));
}

// ---- Colour guesses ----
// They run on the UI thread, also while a conversion runs: the guessers read only the files.
// They look at the pictures as the conversion will take them: scaled, without the bands, all
// of them together.

void App::_guess_colours(ScreenMode mode) {
    if (!_need_image(QStringLiteral("Please open an image first."))) return;
    _settings->set_status(QStringLiteral("🔍  Analysing colours…"));
    // Show the message before the window stops responding; no input is taken meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString message;
    try {
        const Palette& palette = _state.preferences.palette;
        ColourCensus census;
        for (const std::filesystem::path& image : _state.images)
            census.add(load_scaled_picture(image, _scaling(), mode, palette).content, palette);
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
