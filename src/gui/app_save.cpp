// SPDX-License-Identifier: MIT

// The save actions: each writes one export of the shown result through the engine, with the
// crop rule and the preferences in force, to a file the user chooses (see save_actions.h).

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "qt_bridge.h"
#include "settings_panel.h"

namespace tessel::gui {

namespace {

// The file name with suffix added when it has none.
QString with_suffix(const QString& file, const QString& suffix) {
    return QFileInfo(file).suffix().isEmpty() ? file + suffix : file;
}

}  // namespace

bool App::_need_conversion() {
    if (shows_result()) return true;
    _dialogs->warning(this, QStringLiteral("Not converted"),
                      QStringLiteral("Please run a conversion first."));
    return false;
}

ExportOptions App::_export_options() const {
    const Preferences& preferences = _state.preferences;
    return {.crop = _crop_rule(),
            .compress_d800 = preferences.compress_d800,
            .syntax = preferences.source_syntax};
}

// The output picture gets the border as the preview shows it.
SaveContext App::_save_context() const {
    std::optional<int> output_border;
    if (_border_size() > 0) output_border = _resolve_border_colour();
    return {converter(),   _export_options(),        _state.preferences.inline_sheet,
            output_border, _resolve_border_colour(), _state.image.stem().string()};
}

void App::_on_save(SaveTarget target) {
    if (!_need_conversion()) return;
    const SaveAction& action = save_action(target);
    const SaveQuestion question = save_question(action, _state.preferences.source_syntax);
    const QString chosen =
        _dialogs->save_file(this, question.title, question.extension.mid(1), question.types,
                            _proposed_save_path(question.name_end));
    if (chosen.isEmpty()) return;
    const std::filesystem::path path = to_path(with_suffix(chosen, question.extension));
    QString note;
    try {
        note = action.write(_save_context(), path);
    } catch (const std::exception& error) {
        _dialogs->error(this, question.error_title, QString::fromUtf8(error.what()));
        return;
    }
    _state.last_save_dir = path.parent_path();
    _state.last_save = target;
    _settings->set_status(QStringLiteral("✔  Saved: %1%2").arg(to_qstring(path.filename()), note));
}

QString App::_proposed_save_path(const QString& name_end) const {
    std::error_code error;
    const std::filesystem::path& last = _state.last_save_dir;
    const bool last_still_there = !last.empty() && std::filesystem::is_directory(last, error);
    const std::filesystem::path folder = last_still_there ? last : _state.image.parent_path();
    return to_qstring(folder / _state.image.stem()) + name_end;
}

}  // namespace tessel::gui
