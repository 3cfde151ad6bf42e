// SPDX-License-Identifier: MIT

// The picture list: the pictures a conversion converts together into one character set, in
// conversion order, and the one the window shows of them. A change of the list makes the
// result go (it was of other pictures or another order) but keeps the crop, and converts
// again when "Convert automatically" is ticked. Selecting a picture, by hand or by "Play",
// changes only what is shown.

#include <QTabWidget>
#include <algorithm>
#include <iterator>

#include "app.h"
#include "picture_list.h"
#include "qt_bridge.h"
#include "settings_panel.h"
#include "thumbnail.h"

namespace tessel::gui {

namespace {

const QString IMAGE_FILES_TITLE = QStringLiteral("Add PNG images");
const QString LIST_CHANGED_CANCELLED =
    QStringLiteral("ℹ  Conversion cancelled — the picture list changed.");

QString base_name(const std::filesystem::path& path) {
    return to_qstring(path.filename());
}

// "ℹ  Added 2 pictures; 5 in the list.", as the list's changes are told.
QString list_status(const QString& what, std::size_t count) {
    return QStringLiteral("ℹ  %1; %2 in the list.").arg(what).arg(count);
}

}  // namespace

void App::_open_pictures(const std::vector<std::filesystem::path>& paths) {
    _state.images = paths;
    _state.crop.reset();
    _thumbnails.clear();  // a file opened again is read again
    _pictures_changed(0, QString(),
                      QStringLiteral("ℹ  Conversion cancelled — a new image was loaded."));
}

void App::_add_pictures() {
    const QStringList chosen =
        _dialogs->open_files(this, IMAGE_FILES_TITLE,
                             {{QStringLiteral("PNG files"), QStringLiteral("*.png")},
                              {QStringLiteral("All files"), QStringLiteral("*.*")}});
    if (chosen.isEmpty()) return;
    std::vector<std::filesystem::path> added;
    for (const QString& file : chosen)
        added.push_back(to_path(file));
    if (!_check_pictures(added)) return;
    if (_state.images.empty()) return _open_pictures(added);
    const int first_added = static_cast<int>(_state.images.size());
    _state.images.insert(_state.images.end(), added.begin(), added.end());
    _pictures_changed(
        first_added,
        list_status(added.size() == 1 ? QStringLiteral("Added %1").arg(base_name(added.front()))
                                      : QStringLiteral("Added %1 pictures").arg(added.size()),
                    _state.images.size()),
        LIST_CHANGED_CANCELLED);
}

void App::_remove_picture(int row) {
    const int count = static_cast<int>(_state.images.size());
    if (count < 2 || row < 0 || row >= count) return;  // the only picture stays
    const std::filesystem::path removed = _state.images[static_cast<std::size_t>(row)];
    _state.images.erase(_state.images.begin() + row);
    _pictures_changed(
        std::min(row, count - 2),
        list_status(QStringLiteral("Removed %1").arg(base_name(removed)), _state.images.size()),
        LIST_CHANGED_CANCELLED);
}

void App::_move_picture(int row, int step) {
    const int count = static_cast<int>(_state.images.size());
    const int to = row + step;
    if (row < 0 || row >= count || to < 0 || to >= count || step == 0) return;
    std::swap(_state.images[static_cast<std::size_t>(row)],
              _state.images[static_cast<std::size_t>(to)]);
    _pictures_changed(to,
                      QStringLiteral("ℹ  %1 is picture %2 of %3 now.")
                          .arg(base_name(_state.images[static_cast<std::size_t>(to)]))
                          .arg(to + 1)
                          .arg(count),
                      LIST_CHANGED_CANCELLED);
}

void App::_pictures_changed(int selected, const QString& status, const QString& cancelled) {
    const bool was_converting = _cancel_conversion();
    _state.selected = selected;
    _state.set.reset();
    _state.result.reset();
    std::erase_if(_thumbnails, [this](const auto& entry) {
        return std::find(_state.images.begin(), _state.images.end(), entry.first) ==
               _state.images.end();
    });
    _file_watch.watch(_state.images);
    _settings->set_status(was_converting ? cancelled : status);
    _clear_output_preview();
    _show_crop();
    _sync_export_buttons();
    _show_picture_list();
    _show_selected_picture();
    if (_settings->auto_convert()) _convert_again();
}

void App::_show_picture_list() {
    QList<PictureList::Entry> entries;
    for (const std::filesystem::path& image : _state.images)
        entries.append({base_name(image), to_qstring(image), _thumbnail_of(image)});
    _pictures->show_pictures(entries, _state.selected);
}

// A picture whose thumbnail cannot be read leaves the last one shown.
void App::_show_selected_picture() {
    _settings->set_file_name(base_name(_state.image()));
    if (const QImage thumbnail = _thumbnail_of(_state.image()); !thumbnail.isNull())
        _settings->thumbnail()->set_picture(thumbnail);
}

void App::_select_picture(int row) {
    if (row < 0 || row >= static_cast<int>(_state.images.size()) || row == _state.selected) return;
    _state.selected = row;
    _pictures->select(row);
    _show_selected_picture();
    if (!_state.set) return;
    _state.result = picture_of(_state.set, row);
    _hide_tooltip();
    _show_crop();
    _sync_border_toggle();
    _refresh_output_canvas();
    _refresh_tabs();
}

void App::_play_step() {
    const int count = static_cast<int>(_state.images.size());
    if (count > 1) _select_picture((_state.selected + 1) % count);
}

}  // namespace tessel::gui
