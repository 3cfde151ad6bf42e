// SPDX-License-Identifier: MIT

// The save actions: each writes an export of the shown result through the engine, with the
// crop rule and the preferences in force, to a file the user chooses (see save_actions.h).
// Of several pictures a save writes what the command line writes for them: a file of each
// picture, numbered, or one file of the shared set.

#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "app.h"
#include "picture_list.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "tessel/picture_files.h"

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
    return {.crop = _export_crop(),
            .compress_d800 = preferences.compress_d800,
            .syntax = preferences.source_syntax};
}

// The output picture gets the border as the preview shows it.
SaveContext App::_save_context() const {
    SaveContext context{.converter = converter(),
                        .options = _export_options(),
                        .inline_sheet = _state.preferences.inline_sheet,
                        .output_border = std::nullopt,
                        .prg_border = _resolve_border_colour(),
                        .set = _state.set,
                        .picture_names = {},
                        .picture_paths = {},
                        .delay = _pictures->delay()};
    if (_border_size() > 0) context.output_border = _resolve_border_colour();
    for (const std::filesystem::path& image : _state.images) {
        context.picture_names.push_back(image.stem().string());
        context.picture_paths.push_back(image.string());
    }
    return context;
}

void App::_on_save(SaveTarget target) {
    if (!_need_conversion()) return;
    const SaveAction& action = save_action(target);
    SaveQuestion question = save_question(action, _state.preferences.source_syntax);
    const bool numbered = _state.several() && action.several == SeveralPictures::EachNumbered;
    if (numbered) question.title += QStringLiteral(" — a file per picture, _00, _01, … added");
    const QString chosen =
        _dialogs->save_file(this, question.title, question.extension.mid(1), question.types,
                            _proposed_save_path(question.name_end));
    if (chosen.isEmpty()) return;
    const std::filesystem::path path = to_path(with_suffix(chosen, question.extension));
    QString saved = to_qstring(path.filename());
    QString note;
    try {
        SaveContext context = _save_context();
        if (!_state.several() || action.several == SeveralPictures::OneOfAny) {
            note = action.write(context, path);
        } else if (action.several == SeveralPictures::OneOfAll) {
            note = action.write_set(context, path);
        } else {
            const std::size_t count = _state.set->pictures.size();
            for (std::size_t k = 0; k < count; ++k) {
                context.converter.adopt(picture_of(_state.set, static_cast<int>(k)));
                const QString picture_note = action.write(context, numbered_file(path, k, count));
                if (note.isEmpty()) note = picture_note;
            }
            saved = QStringLiteral("%1 … %2").arg(
                to_qstring(numbered_file(path, 0, count).filename()),
                to_qstring(numbered_file(path, count - 1, count).filename()));
        }
    } catch (const std::exception& error) {
        _dialogs->error(this, question.error_title, QString::fromUtf8(error.what()));
        return;
    }
    _state.last_save_dir = path.parent_path();
    _state.last_save = target;
    _settings->set_status(QStringLiteral("✔  Saved: %1%2").arg(saved, note));
}

// Named after the first picture, as the command line names its files.
QString App::_proposed_save_path(const QString& name_end) const {
    std::error_code error;
    const std::filesystem::path& last = _state.last_save_dir;
    const bool last_still_there = !last.empty() && std::filesystem::is_directory(last, error);
    const std::filesystem::path& picture = _naming_picture();
    const std::filesystem::path folder = last_still_there ? last : picture.parent_path();
    return to_qstring(folder / picture.stem()) + name_end;
}

}  // namespace tessel::gui
