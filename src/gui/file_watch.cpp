// SPDX-License-Identifier: MIT

#include "file_watch.h"

#include <system_error>

#include "qt_bridge.h"

namespace tessel::gui {

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    _settle.setSingleShot(true);
    _settle.setInterval(SETTLE_MS);
    connect(&_settle, &QTimer::timeout, this, &FileWatch::_settled);
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::_on_event);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::_on_event);
}

void FileWatch::watch(const std::filesystem::path& file) {
    _settle.stop();
    if (const QStringList watched = _watcher.files() + _watcher.directories(); !watched.isEmpty())
        _watcher.removePaths(watched);
    _file = file;
    _known = file.empty() ? std::nullopt : stamp_of(file);
    if (file.empty()) return;
    _rewatch();
    const std::filesystem::path folder = file.parent_path();
    _watcher.addPath(to_qstring(folder.empty() ? std::filesystem::path(".") : folder));
}

void FileWatch::take_as_loaded() {
    _known = stamp_of(_file);
}

std::optional<FileWatch::Stamp> FileWatch::stamp_of(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return Stamp{size, time};
}

void FileWatch::_on_event() {
    _rewatch();
    _settle.start();
}

void FileWatch::_settled() {
    _rewatch();
    const std::optional<Stamp> now = stamp_of(_file);
    if (now == _known) return;  // another file of the folder, or the same bytes' time
    const bool gone = !now;
    _known = now;
    if (gone)
        emit disappeared();
    else
        emit changed();
}

void FileWatch::_rewatch() {
    const QString file = to_qstring(_file);
    if (!_file.empty() && !_watcher.files().contains(file) && stamp_of(_file))
        _watcher.addPath(file);
}

}  // namespace tessel::gui
