// SPDX-License-Identifier: MIT

// Fixed characters: loading their file, and reading it again when another program saves it,
// as the picture's own file is.

#include <QLabel>

#include "app.h"
#include "charset_group.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "tessel/character_file.h"

namespace tessel::gui {

namespace {

const QString FIXED_CHARACTERS = QStringLiteral("Fixed characters");

// Why a file of characters cannot be loaded, naming it as the window does: by its name.
QString file_error_text(const CharacterFileError& error) {
    const QString name = to_qstring(std::filesystem::path(error.path).filename());
    if (error.kind == CharacterFileError::Kind::Unreadable)
        return QStringLiteral("Cannot read %1: %2").arg(name, QString::fromStdString(error.reason));
    return QStringLiteral("%1 holds %2 bytes, not a whole number of 8-byte characters.")
        .arg(name)
        .arg(error.bytes);
}

}  // namespace

void App::_load_fixed_characters() {
    const QString path = _dialogs->open_file(
        this, QStringLiteral("Load fixed characters"),
        {{QStringLiteral("Character sets"), QStringLiteral("*.64c *.bin *.chr *.raw")},
         {QStringLiteral("All files"), QStringLiteral("*")}});
    if (!path.isEmpty()) _load_fixed_characters_path(to_path(path));
}

void App::_load_fixed_characters_path(const std::filesystem::path& path) {
    CharsetGroup* charset = _settings->charset_group();
    try {
        charset->load(path);
    } catch (const CharacterFileError& error) {
        _dialogs->error(this, FIXED_CHARACTERS, file_error_text(error));
        return;
    }
    _settings->set_status(QStringLiteral("✔  Loaded: %1").arg(charset->loaded_line()->text()));
}

void App::_on_fixed_file_changed() {
    if (!_state.preferences.reload_on_change) return;
    CharsetGroup* charset = _settings->charset_group();
    const std::filesystem::path file = charset->file();
    try {
        charset->load(file);  // converts again when converting automatically
    } catch (const CharacterFileError& error) {
        _settings->set_status(QStringLiteral("⚠  %1 changed and cannot be read: %2")
                                  .arg(to_qstring(file.filename()), file_error_text(error)));
        return;
    }
    _settings->set_status(QStringLiteral("↺  Reloaded: %1").arg(to_qstring(file.filename())));
    // As for the picture: a result shown, or a conversion running, is made again.
    if (!_settings->auto_convert() && (shows_result() || _converting())) _convert_again();
}

void App::_on_fixed_file_gone() {
    if (!_state.preferences.reload_on_change) return;
    _settings->set_status(
        QStringLiteral("⚠  %1 is no longer on disk; the fixed characters stay as loaded.")
            .arg(to_qstring(_settings->charset_group()->file().filename())));
}

}  // namespace tessel::gui
