// SPDX-License-Identifier: MIT

#include "tessel/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "large_buffers.h"
#include "tessel/errors.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::FILE* open_file(const fs::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wide_mode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

// What a file of unknown size is read in steps of, at least.
constexpr std::size_t READ_STEP = std::size_t{1} << 16;

// The size of an open file as it stands, read from the start; 0 when unknown.
std::size_t size_guess(std::FILE* file) {
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (std::fseek(file, 0, SEEK_SET) != 0 || size <= 0) {
        std::clearerr(file);
        return 0;
    }
    return static_cast<std::size_t>(size);
}

FileError write_error(const fs::path& path, const std::string& reason) {
    return FileError("Could not write " + path.string() + ": " + reason);
}

// A name beside the target that no other file has; opened exclusively, so a race with
// another writer cannot make two of them share it.
std::pair<fs::path, FilePtr> create_temporary_beside(const fs::path& target) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (int attempt = 0; attempt < 32; ++attempt) {
        std::string name(".");
        name += target.filename().string();
        name += ".tmp-";
        name += std::to_string(rng() % 1'000'000'000);
        const fs::path candidate = dir / name;
        if (std::FILE* file = open_file(candidate, "wbx")) return {candidate, FilePtr(file)};
        if (errno != EEXIST) throw write_error(target, std::strerror(errno));
    }
    throw write_error(target, "no free temporary file name");
}

}  // namespace

std::string as_text_file(std::string_view lines) {
    std::string text;
    text.reserve(lines.size() + 1);
    for (char ch : lines) {
        if (ch == '\n')
            text += LINE_END;
        else
            text += ch;
    }
    text += LINE_END;
    return text;
}

std::vector<std::uint8_t> read_file(const fs::path& path, std::size_t max_bytes) {
    FilePtr file(open_file(path, "rb"));
    if (!file) throw FileError("Could not read " + path.string() + ": " + std::strerror(errno));
    // One buffer of the file's size, read into directly: a buffer grown as the file is read
    // would touch fresh memory of about three times its size, and each new page costs a
    // fault, which for a photo's file is a good part of its decode. The size is only a
    // first guess (a file may change while it is read; a pipe has none): the reading goes
    // on to the true end.
    std::vector<std::uint8_t> bytes =
        large_buffer<std::uint8_t>(std::min(size_guess(file.get()), max_bytes));
    std::size_t filled = 0;
    while (filled < max_bytes) {
        if (filled == bytes.size()) {
            // Full: one more byte tells the end from a file longer than guessed.
            const int next = std::fgetc(file.get());
            if (next == EOF) break;
            bytes.resize(std::min(max_bytes, std::max(2 * bytes.size(), READ_STEP)));
            bytes[filled++] = static_cast<std::uint8_t>(next);
        }
        const std::size_t n =
            std::fread(bytes.data() + filled, 1, bytes.size() - filled, file.get());
        filled += n;
        if (n == 0) break;
    }
    if (std::ferror(file.get()))
        throw FileError("Could not read " + path.string() + ": " + std::strerror(errno));
    bytes.resize(filled);
    return bytes;
}

void write_file_atomic(const fs::path& path, std::span<const std::uint8_t> bytes) {
    auto [temporary, file] = create_temporary_beside(path);
    auto discard = [&temporary = temporary](const std::string& reason) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return reason;
    };
    // An empty span may carry a null pointer, which fwrite must not be given.
    const bool written =
        (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size()) &&
        std::fflush(file.get()) == 0;
    if (!written) {
        std::string reason = std::strerror(errno);
        file.reset();
        throw write_error(path, discard(reason));
    }
    if (std::fclose(file.release()) != 0) throw write_error(path, discard(std::strerror(errno)));
    // A file that is replaced keeps its permissions.
    std::error_code ec;
    const fs::file_status existing = fs::status(path, ec);
    if (!ec && fs::is_regular_file(existing))
        fs::permissions(temporary, existing.permissions(), ec);
    fs::rename(temporary, path, ec);
    if (ec) throw write_error(path, discard(ec.message()));
}

void write_file_atomic(const fs::path& path, std::string_view text) {
    write_file_atomic(path,
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace tessel
