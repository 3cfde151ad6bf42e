// SPDX-License-Identifier: MIT

#include "file_watch.h"

#include <system_error>

#include "qt_bridge.h"

namespace tessel::gui {

// Turns bursts of file system events into one report per save. An event from a watched file or its
// folder restarts a single-shot timer; when it runs out, the size and time of each file are
// compared with the stamp last known, and the differences go out as signals. The stamps, not the
// events, decide what is reported, so watch() or take_as_loaded() must record them first.
FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    _settle.setSingleShot(true);
    _settle.setInterval(SETTLE_MS);
    connect(&_settle, &QTimer::timeout, this, &FileWatch::_settled);
    connect(&_watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::_on_event);
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::_on_event);
}

void FileWatch::watch(const std::vector<std::filesystem::path>& files) {
    // A pending report belongs to the old list of files and is dropped with it.
    _settle.stop();
    if (const QStringList watched = _watcher.files() + _watcher.directories(); !watched.isEmpty())
        _watcher.removePaths(watched);
    _files.clear();
    QStringList folders;
    for (const std::filesystem::path& file : files) {
        if (file.empty()) continue;
        _files.push_back({file, stamp_of(file)});
        const std::filesystem::path folder = file.parent_path();
        // A bare file name has an empty parent path, so "." stands in for its folder.
        const QString name = to_qstring(folder.empty() ? std::filesystem::path(".") : folder);
        if (!folders.contains(name)) folders << name;
    }
    _rewatch();
    if (!folders.isEmpty()) _watcher.addPaths(folders);
}

void FileWatch::take_as_loaded() {
    for (Watched& watched : _files)
        watched.known = stamp_of(watched.file);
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
    // Starting a running timer begins its interval anew: events at 0, 100 and 250 ms lead to one
    // report at about 550 ms.
    _settle.start();
}

// A file listed twice is reported once.
void FileWatch::_settled() {
    _rewatch();
    QStringList written;
    QStringList gone;
    for (Watched& watched : _files) {
        const std::optional<Stamp> now = stamp_of(watched.file);
        if (now == watched.known) continue;  // another file of the folder, or the same bytes' time
        // The new stamp is stored before anything is reported, so the same state is not reported
        // twice; a file that stays gone compares equal as nullopt.
        watched.known = now;
        QStringList& list = now ? written : gone;
        if (const QString file = to_qstring(watched.file); !list.contains(file)) list << file;
    }
    // Both lists are complete by now, so a slot may call watch() and replace _files without
    // disturbing the loop.
    if (!gone.isEmpty()) emit disappeared(gone);
    if (!written.isEmpty()) emit changed(written);
}

void FileWatch::_rewatch() {
    const QStringList watched = _watcher.files();
    QStringList missing;
    for (const Watched& w : _files) {
        const QString file = to_qstring(w.file);
        // A path that does not exist cannot be watched. Its folder's events lead back here once it
        // reappears.
        if (!watched.contains(file) && !missing.contains(file) && stamp_of(w.file)) missing << file;
    }
    if (!missing.isEmpty()) _watcher.addPaths(missing);
}

}  // namespace tessel::gui
