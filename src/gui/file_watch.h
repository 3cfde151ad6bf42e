// SPDX-License-Identifier: MIT

#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tessel::gui {

// Watches files for another program's saves: written in place, or written elsewhere and
// renamed over them (their folders are watched too, to see that). The events of a save come
// in bursts, and a program that writes several of the files writes them one after another;
// once the files have been still for SETTLE_MS, it reports those whose size or time changed,
// and those that are gone, once each. Watching goes on after a file was replaced or came
// back.
class FileWatch : public QObject {
    Q_OBJECT
  public:
    static constexpr int SETTLE_MS = 300;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches these files from now on, as they are now; none stops watching.
    void watch(const std::vector<std::filesystem::path>& files);
    void watch(const std::filesystem::path& file) { watch(std::vector{file}); }
    // The files as they are now are the ones loaded: a change seen before is not reported.
    void take_as_loaded();
    // Events came in and the files have not yet been still long enough.
    bool settling() const { return _settle.isActive(); }

  signals:
    // The files changed, or gone, since they were loaded or last reported, in watching order.
    void changed(const QStringList& files);
    void disappeared(const QStringList& files);

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Watched {
        std::filesystem::path file;
        std::optional<Stamp> known;  // as last loaded or reported; nothing while it is gone
    };
    static std::optional<Stamp> stamp_of(const std::filesystem::path& file);
    void _on_event();
    void _settled();
    // Watches the files again where a replacement made the watcher drop them.
    void _rewatch();

    QFileSystemWatcher _watcher;
    QTimer _settle;
    std::vector<Watched> _files;
};

}  // namespace tessel::gui
