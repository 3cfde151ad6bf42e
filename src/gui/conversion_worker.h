// SPDX-License-Identifier: MIT

#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"
#include "tessel/converter.h"
#include "tessel/settings.h"

namespace tessel::gui {

// The character map and D800 map texts of a result, as the map tabs show them.
struct MapTexts {
    ExportOptions options;  // what they were written with
    std::string char_map;
    std::string d800_map;
    int picture = 0;  // the picture of the set they are of

    // The texts of the converter's result, written with options.
    static MapTexts of(const Converter& converter, const ExportOptions& options);
    // They are what options would write.
    bool written_as(const ExportOptions& options) const;
};

// One conversion on a thread of its own. The worker reads the pictures one at a time, builds
// their set, formats the map texts of the picture shown (so that showing even a large result
// costs the UI thread no formatting) and touches nothing else: no widget, no window state. The
// window learns of its progress by polling progress(), sees it end through finished(), and then
// takes the outcome over.
//
// Destroying a worker that still runs stops the conversion at its next block and waits for
// the thread, so no conversion outlives its window.
class ConversionWorker {
  public:
    struct Progress {
        int done = 0;
        int total = 1;
    };
    // Called on the worker's thread with every progress it publishes, before it goes on.
    using ProgressHook = std::function<void(int done, int total)>;
    // Called on the worker's thread once, when finished() has become true.
    using EndHook = std::function<void()>;

    // How the conversion ended. Exactly one of set, error, cancelled holds.
    struct Outcome {
        std::shared_ptr<const ConversionSet> set;
        MapTexts texts;  // of the whole of the picture shown
        std::exception_ptr error;
        bool cancelled = false;
        // Where the error arose, for the trace: "while reading the picture", "while reading
        // picture 2 of 3", "at block 12 of 40", "while rendering the pictures".
        std::string where;
    };

    // Starts converting the pictures at img_paths together with settings (all copied); the
    // map texts of picture shown are written with text_options, without a crop. hook, if
    // given, sees every progress; ended, if given, hears of the end (however it ended).
    ConversionWorker(std::vector<std::filesystem::path> img_paths, ConversionSettings settings,
                     ExportOptions text_options = {}, ProgressHook hook = {}, EndHook ended = {},
                     int shown = 0);
    ~ConversionWorker();
    ConversionWorker(const ConversionWorker&) = delete;
    ConversionWorker& operator=(const ConversionWorker&) = delete;

    const std::vector<std::filesystem::path>& img_paths() const { return _img_paths; }
    const ConversionSettings& settings() const { return _settings; }

    // Blocks done and blocks in total, as last published; (0, 1) before the first block.
    Progress progress() const;
    // The thread has ended; everything it wrote is visible to the caller.
    bool finished() const { return _finished.load(std::memory_order_acquire); }
    // Asks the conversion to stop at its next block. Returns at once.
    void cancel() { _stop.store(true, std::memory_order_relaxed); }
    // Waits for the thread and hands over how the conversion ended. Once only.
    Outcome take();

  private:
    void run() noexcept;
    void publish(int done, int total);

    const std::vector<std::filesystem::path> _img_paths;
    const ConversionSettings _settings;
    const ExportOptions _text_options;
    const int _shown;
    const ProgressHook _hook;
    const EndHook _ended;
    // (done << 32) | total, one word, so a reader never pairs the done of one update with the
    // total of another.
    std::atomic<std::uint64_t> _progress;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
    Outcome _outcome;     // written by the thread only, read after finished() or join
    std::thread _thread;  // last: started once everything above exists
};

// The error's own message: for the engine's refusals, the complete text a user reads.
std::string error_message(const std::exception_ptr& error);

// The lines written to standard error for a failed conversion: the error's message and
// kind, where it arose and what was being converted.
std::string error_trace(const std::exception_ptr& error, const std::string& where,
                        const std::vector<std::filesystem::path>& img_paths,
                        const ConversionSettings& settings);

}  // namespace tessel::gui
