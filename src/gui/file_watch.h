// SPDX-License-Identifier: MIT

#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tessel::gui {

// Watches one file for another program's saves: written in place, or written elsewhere and
// renamed over it (its folder is watched too, to see that). The events of a save come in
// bursts; once the file has been still for SETTLE_MS, it reports a file whose size or time
// changed, or one that is gone, once each. Watching goes on after the file was replaced or
// came back.
class FileWatch : public QObject {
    Q_OBJECT
  public:
    static constexpr int SETTLE_MS = 300;

    explicit FileWatch(QObject* parent = nullptr);

    // Watches this file from now on, as it is now; an empty path stops watching.
    void watch(const std::filesystem::path& file);
    // The file as it is now is the one loaded: a change seen before is not reported.
    void take_as_loaded();
    // Events came in and the file has not yet been still long enough.
    bool settling() const { return _settle.isActive(); }

  signals:
    void changed();
    void disappeared();

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static std::optional<Stamp> stamp_of(const std::filesystem::path& file);
    void _on_event();
    void _settled();
    // Watches the file again where a replacement made the watcher drop it.
    void _rewatch();

    QFileSystemWatcher _watcher;
    QTimer _settle;
    std::filesystem::path _file;
    std::optional<Stamp> _known;  // as last loaded or reported; nothing while it is gone
};

}  // namespace tessel::gui
