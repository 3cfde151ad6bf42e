// SPDX-License-Identifier: MIT

#include "conversion_worker.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>

#if defined(__GNUG__)
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#endif

#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/scaled_picture.h"

namespace tessel::gui {

namespace {

// Runs one conversion on its own thread and describes its errors. The constructor starts the
// thread, run() reads and converts the pictures and fills _outcome, and take() joins the thread
// before moving the outcome out. Meanwhile progress travels as one atomic word, done in the upper
// half and total in the lower, and a stop flag is tested at each publish and around each picture
// read. A cancel leaves the conversion as a Cancelled exception, which run() catches apart from
// errors.
std::uint64_t pack(int done, int total) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(done)) << 32 |
           static_cast<std::uint32_t>(total);
}

// Where in the conversion an error arose, from the pictures read and the progress published
// before it; reading is the picture after those read.
std::string stage(int read, int count, bool reading, ConversionWorker::Progress progress) {
    // read counts finished pictures, so a failure with read at 2 of 5 is in picture 3. Blocks work
    // alike: 12 done of 40 gives "at block 13 of 40". When all are done there is no next block, so
    // that case is settled before the number is formed.
    if (reading)
        return count == 1 ? "while reading the picture"
                          : "while reading picture " + std::to_string(read + 1) + " of " +
                                std::to_string(count);
    if (progress.done == 0) return "before the first block";
    if (progress.done >= progress.total) return "while rendering the pictures";
    return "at block " + std::to_string(progress.done + 1) + " of " +
           std::to_string(progress.total);
}

// The type's name as written in code, e.g. tessel::ConversionError.
std::string type_name(const std::type_info& type) {
#if defined(__GNUG__)
    int status = 0;
    // The demangled name is allocated with malloc, so the pointer releases it with free. If
    // demangling fails, the raw name below serves.
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    if (status == 0 && name) return name.get();
#endif
    return type.name();
}

}  // namespace

MapTexts MapTexts::of(const Converter& converter, const ExportOptions& options) {
    return {options, converter.char_map_text(options), converter.d800_map_text(options)};
}

// Compares the options on which reuse of the texts depends; the picture they belong to is not
// compared, so a caller has to check it separately.
bool MapTexts::written_as(const ExportOptions& other) const {
    return options.crop == other.crop && options.compress_d800 == other.compress_d800 &&
           options.syntax == other.syntax;
}

// An exception_ptr can only be looked into by rethrowing it, and it must not be null.
std::string error_message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

std::string error_trace(const std::exception_ptr& error, const std::string& where,
                        const std::vector<std::filesystem::path>& img_paths,
                        const ConversionSettings& settings) {
    // Stands for whatever does not derive from std::exception: the empty handler below leaves it
    // as it is.
    std::string kind = "an exception of unknown type";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid of the reference gives the type actually thrown, not std::exception.
        kind = type_name(typeid(e));
    } catch (...) {
    }
    std::ostringstream trace;
    trace << "Conversion error: " << error_message(error) << '\n'
          << "  raised as " << kind << " in the conversion worker, " << where << '\n'
          << "  converting ";
    for (std::size_t k = 0; k < img_paths.size(); ++k)
        trace << (k > 0 ? ", " : "") << img_paths[k].string();
    trace << " (" << screen_mode_name(settings.mode) << ", max chars " << settings.max_chars
          << ", dithering " << dither_method_name(settings.dither)
          << (settings.one_to_one ? ", 1:1" : "") << ")\n";
    return trace.str();
}

// run() can begin before the constructor returns, and members are initialised in the order the
// class declares them, so _thread must be declared after everything run() uses. The crop is
// dropped from the text options, so the texts cover the whole picture. Progress starts at 0 of 1,
// which keeps the total above zero before the first publish.
ConversionWorker::ConversionWorker(std::vector<std::filesystem::path> img_paths,
                                   ConversionSettings settings, ExportOptions text_options,
                                   ProgressHook hook, EndHook ended, int shown)
    : _img_paths(std::move(img_paths)),
      _settings(std::move(settings)),
      _text_options{.crop = std::nullopt,
                    .compress_d800 = text_options.compress_d800,
                    .syntax = text_options.syntax},
      _shown(shown),
      _hook(std::move(hook)),
      _ended(std::move(ended)),
      _progress(pack(0, 1)),
      _thread([this] { run(); }) {}

// The join keeps the members alive until run() has left them, and a std::thread destroyed while
// joinable would end the program. Cancelling first shortens the wait.
ConversionWorker::~ConversionWorker() {
    cancel();
    if (_thread.joinable()) _thread.join();
}

ConversionWorker::Progress ConversionWorker::progress() const {
    // One load yields both numbers, so they belong to the same publish.
    const std::uint64_t word = _progress.load(std::memory_order_relaxed);
    return {static_cast<int>(word >> 32), static_cast<int>(word & 0xffff'ffffu)};
}

// Waits for the worker to end, which also makes its writes to _outcome visible here. The outcome
// is moved out, so take it once.
ConversionWorker::Outcome ConversionWorker::take() {
    if (_thread.joinable()) _thread.join();
    return std::move(_outcome);
}

// Called on the worker thread, and so is the hook. The word is stored first, so a hook that asks
// progress() sees the new numbers; the stop test comes last and unwinds the conversion by
// throwing.
void ConversionWorker::publish(int done, int total) {
    _progress.store(pack(done, total), std::memory_order_relaxed);
    if (_hook) _hook(done, total);
    if (_stop.load(std::memory_order_relaxed)) throw Cancelled();
}

// The pictures are read one at a time as the conversion comes to them, so that a cancel is
// seen between any two; a picture that cannot be read names itself in its message.
void ConversionWorker::run() noexcept {
    const int count = static_cast<int>(_img_paths.size());
    // Declared outside the try so that the handler can still tell which picture was being read.
    int read = 0;
    bool reading = false;
    try {
        // Several pictures are named in messages by their paths, as the command line's are.
        std::vector<std::string> names;
        if (count > 1)
            for (const std::filesystem::path& path : _img_paths)
                names.push_back(path.string());
        const PictureSupplier supply = [this, &read, &reading](int k) {
            if (_stop.load(std::memory_order_relaxed)) throw Cancelled();
            // Stays true if the load throws, which is how the handler knows that reading failed.
            reading = true;
            // Scaled as it is decoded, when the settings ask for it.
            ScaledPicture picture = load_scaled_picture(_img_paths[k], _settings.scaling,
                                                        _settings.mode, _settings.palette);
            reading = false;
            read = k + 1;
            // Notices a cancel made during a long load before the picture is handed on.
            if (_stop.load(std::memory_order_relaxed)) throw Cancelled();
            return picture;
        };
        const auto set = std::make_shared<const ConversionSet>(Converter::build_set(
            count, supply, _settings, [this](int done, int total) { publish(done, total); },
            names));
        // An index out of range becomes the nearest picture: 7 of 3 pictures gives 2.
        const int shown = std::clamp(_shown, 0, count - 1);
        Converter view;
        // The pointer adopted refers to one picture but shares ownership of the whole set, so
        // nothing is copied and the set outlives the view.
        view.adopt(std::shared_ptr<const ConversionResult>(set, &set->pictures[shown]));
        _outcome.texts = MapTexts::of(view, _text_options);
        _outcome.texts.picture = shown;
        // Set last, so an outcome with a set also has its texts.
        _outcome.set = set;
    } catch (const Cancelled&) {
        _outcome.cancelled = true;
    } catch (...) {
        _outcome.error = std::current_exception();
        _outcome.where = stage(read, count, reading, progress());
    }
    // Stored after the outcome is filled, with release order: a thread that reads the flag as true
    // with acquire order also sees the outcome.
    _finished.store(true, std::memory_order_release);
    // Still on the worker thread, so the hook must not call take() or destroy the worker, as the
    // thread would then join itself. An exception from it would end the program, run() being
    // noexcept.
    if (_ended) _ended();
}

}  // namespace tessel::gui
