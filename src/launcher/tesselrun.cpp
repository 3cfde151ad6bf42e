// SPDX-License-Identifier: MIT

// The program's entry point: with arguments it runs the command line, without any it opens
// the desktop window from the GUI module, which is loaded at run time so that the command
// line works on systems without the GUI toolkit.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "gui/gui_module.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#endif
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace {

namespace fs = std::filesystem;

// ---- Windows console ----
// A program started by a double click gets a console of its own, which stays hidden while
// the window runs. A console shared with a terminal is never touched.

#if defined(_WIN32)
bool _owns_console() {
    DWORD processes[8];
    const DWORD attached = GetConsoleProcessList(processes, 8);
    return attached == 1;  // 0: the call failed, 2 or more: started from a terminal
}
#endif

void _console_window(bool show) {
#if defined(_WIN32)
    if (!_owns_console()) return;
    if (HWND window = GetConsoleWindow()) ShowWindow(window, show ? 5 : 0);
#else
    (void)show;
#endif
}

// ---- GUI module ----

// The directory of this executable, with symbolic links resolved; empty when unknown.
fs::path executable_directory() {
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer).parent_path();
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
    char resolved[PATH_MAX];
    if (!realpath(buffer.c_str(), resolved)) return {};
    return fs::path(resolved).parent_path();
#elif defined(__linux__)
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path();
#else
    return {};
#endif
}

// The module's file: beside the executable (the build tree, a program folder), else in the
// installed layout's private library folder, TESSEL_GUI_MODULE_INSTALL_DIR relative to the
// executable's folder (bin/ -> lib/<project>/). Both are absolute paths made from the
// executable's resolved directory alone; empty when neither holds the module.
fs::path find_gui_module(const fs::path& directory) {
    const fs::path candidates[] = {
        directory / tessel::gui::MODULE_FILE_NAME,
        (directory / TESSEL_GUI_MODULE_INSTALL_DIR / tessel::gui::MODULE_FILE_NAME)
            .lexically_normal(),
    };
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return {};
}

// The module's entry point, or nothing when the module or its toolkit cannot be loaded. The
// module is loaded by absolute path, found from the executable's own directory only: neither
// the current directory nor a library search path can put another module in its place. It
// stays loaded for the rest of the run.
std::optional<tessel::gui::EntryPoint> load_gui_module() {
    const fs::path directory = executable_directory();
    if (directory.empty() || !directory.is_absolute()) return std::nullopt;
    const fs::path module = find_gui_module(directory);
    if (module.empty()) return std::nullopt;
#if defined(_WIN32)
    // The altered search path finds the module's own libraries beside it.
    HMODULE handle = LoadLibraryExW(module.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!handle) return std::nullopt;
    FARPROC symbol = GetProcAddress(handle, tessel::gui::ENTRY_POINT_NAME);
    if (!symbol) return std::nullopt;
    return reinterpret_cast<tessel::gui::EntryPoint>(reinterpret_cast<void*>(symbol));
#else
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    void* symbol = dlsym(handle, tessel::gui::ENTRY_POINT_NAME);
    if (!symbol) return std::nullopt;
    return reinterpret_cast<tessel::gui::EntryPoint>(symbol);
#endif
}

int run(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-psn_")) args.emplace_back(arg);
    }

    if (!args.empty()) return tessel::cli::run(args);

    _console_window(false);
    const std::optional<tessel::gui::EntryPoint> gui_main = load_gui_module();
    const bool gui_available = gui_main.has_value();
    if (!gui_available) {
        _console_window(true);
        std::cout << "Error: " << tessel::gui::TOOLKIT_NAME
                  << " is not available. Install it or use command-line mode (-h for help)."
                  << std::endl;
        return 1;
    }
    char* gui_argv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    return (*gui_main)(argc > 0 ? 1 : 0, gui_argv);
}

}  // namespace

#if defined(_WIN32)
// The messages are UTF-8 ("…", "×", "—"); the console gets its own code page back at exit,
// since a console shared with a terminal outlives the program.
class Utf8Console {
  public:
    Utf8Console() : _previous(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }
    ~Utf8Console() {
        if (_previous != 0) SetConsoleOutputCP(_previous);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

  private:
    UINT _previous;
};
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
    const Utf8Console utf8_console;
#endif
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cout << "Error: " << e.what() << std::endl;
        return 1;
    }
}
