// SPDX-License-Identifier: MIT

// The equivalent command line: the tesselrun command that writes the files of the result
// shown, with the crop and the preferences in force, built from the window's state.

#include <QClipboard>
#include <QGuiApplication>
#include <system_error>

#include "app.h"
#include "charset_group.h"
#include "command_line.h"
#include "picture_list.h"
#include "settings_panel.h"
#include "tessel/editor_exports.h"

namespace tessel::gui {

EditorProject App::_last_saved_project() const {
    if (!shows_result()) return EditorProject::None;
    const ConversionResult& result = *_state.result;
    switch (_state.last_save.value_or(SaveTarget::Prg)) {
        case SaveTarget::CharPadProject:
            return EditorProject::CharPad;
        case SaveTarget::PetmateWorkspace:
            // Unless the workspace was of an earlier result and the one shown cannot be one.
            return petmate_refusal(result.mode, result.n_chars) ? EditorProject::None
                                                                : EditorProject::Petmate;
        default:
            return EditorProject::None;
    }
}

void App::_copy_command_line() {
    if (!_need_conversion()) return;
    const Preferences& preferences = _state.preferences;
    CommandLineInput input{.images = _state.images,
                           .settings = _state.result_settings,
                           .crop = _export_crop(),
                           .compress_d800 = preferences.compress_d800,
                           .syntax = preferences.source_syntax,
                           .project = _last_saved_project(),
                           .prg = _prg_allowed(),
                           .prg_border = std::nullopt,
                           .delay = _pictures->delay(),
                           .charset_file = _settings->charset_group()->file(),
                           .output = {}};
    if (const int border = _resolve_border_colour(); border != _state.result->background())
        input.prg_border = border;
    // The files go where the window saves them: the folder last saved to, else the first
    // picture's.
    std::error_code error;
    const std::filesystem::path& folder = _state.last_save_dir;
    const std::filesystem::path& picture = _naming_picture();
    if (!folder.empty() && folder != picture.parent_path() &&
        std::filesystem::is_directory(folder, error))
        input.output = folder / picture.filename();
    const QString command = QString::fromStdString(command_line(input));
    QGuiApplication::clipboard()->setText(command);
    _settings->set_status(QStringLiteral("📋  Copied: %1").arg(command));
}

}  // namespace tessel::gui
