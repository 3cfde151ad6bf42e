// SPDX-License-Identifier: MIT

#include "support/test_support.h"

#include <spng.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "engine/png.h"
#include "tessel/palette.h"

namespace tessel::test {

namespace fs = std::filesystem;

// Supplies the tests with temporary directories, pictures, PNG files and child processes. Pictures
// start as a colour function that make_image evaluates per pixel; the palette and block drawings
// build on it, and write_png encodes the result and stores it. encode_raw_png instead drives the
// encoder directly for other colour types and depths. run_program collects a child's output
// through a pipe, and run_tesselrun uses it for the program under test.
TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 rng(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("tessel-test-" + std::to_string(rng()));
        // The call returns false when the directory already exists, so a name clash leads to
        // another random name and two objects never share a directory.
        if (fs::create_directory(candidate)) {
            _path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    // The overloads with an error code keep a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    // A test may have taken away its own rights to the directory; without them the entries inside
    // could not be removed.
    fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(_path, ignored);
}

RgbImage make_image(int w, int h,
                    const std::function<std::array<std::uint8_t, 3>(int x, int y)>& colour) {
    RgbImage image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            auto rgb = colour(x, y);
            std::copy(rgb.begin(), rgb.end(), image.at(x, y));
        }
    }
    return image;
}

RgbImage make_palette_image(int w, int h, const std::function<int(int x, int y)>& index,
                            const Palette& palette) {
    return make_image(w, h, [&](int x, int y) { return palette.rgb8(index(x, y)); });
}

fs::path draw_blocks(const fs::path& path, int cols, int rows,
                     const std::function<Pattern(int)>& pattern_of,
                     const std::function<int(int)>& bg_of, int fg) {
    return write_png(path, make_palette_image(cols * 8, rows * 8, [&](int x, int y) {
                         const int block = (y / 8) * cols + x / 8;
                         // The leftmost pixel is bit 7 of the row's byte, so 0x80 sets only column
                         // 0 and 0x01 only column 7.
                         const bool set = pattern_of(block)[y % 8] >> (7 - x % 8) & 1;
                         return set ? fg : bg_of(block);
                     }));
}

fs::path write_png(const fs::path& path, const RgbImage& image) {
    write_bytes(path, encode_png(image));
    return path;
}

std::vector<std::uint8_t> encode_raw_png(const RawPng& png) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    if (!ctx) throw std::runtime_error("spng_ctx_new failed");
    // Builds the message, then frees the context before throwing, because no object owns the
    // context.
    auto check = [&](int rc, const char* what) {
        if (rc != 0) {
            std::string msg = std::string(what) + ": " + spng_strerror(rc);
            spng_ctx_free(ctx);
            throw std::runtime_error(msg);
        }
    };
    // Has to be chosen before encoding, so that the finished PNG is kept in memory for
    // spng_get_png_buffer.
    check(spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1), "buffer");
    spng_ihdr ihdr{};
    ihdr.width = png.width;
    ihdr.height = png.height;
    ihdr.bit_depth = static_cast<std::uint8_t>(png.bit_depth);
    ihdr.color_type = static_cast<std::uint8_t>(png.colour_type);
    ihdr.interlace_method = png.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    check(spng_set_ihdr(ctx, &ihdr), "ihdr");
    if (!png.plte.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(png.plte.size());
        for (std::size_t i = 0; i < png.plte.size(); ++i) {
            plte.entries[i].red = png.plte[i][0];
            plte.entries[i].green = png.plte[i][1];
            plte.entries[i].blue = png.plte[i][2];
        }
        check(spng_set_plte(ctx, &plte), "plte");
    }
    if (png.trns) {
        const auto& body = *png.trns;
        spng_trns trns{};
        // Joins two stored bytes into a sample, high byte first: 1 and 2 give 258.
        auto u16 = [&](std::size_t i) {
            return static_cast<std::uint16_t>(body.at(i) << 8 | body.at(i + 1));
        };
        // Greyscale stores one transparent sample and RGB three, at offsets 0, 2 and 4. Otherwise
        // the body is a list of alpha bytes, one per palette entry.
        if (png.colour_type == 0) {
            trns.gray = u16(0);
        } else if (png.colour_type == 2) {
            trns.red = u16(0);
            trns.green = u16(2);
            trns.blue = u16(4);
        } else {
            trns.n_type3_entries = static_cast<std::uint32_t>(body.size());
            std::copy(body.begin(), body.end(), trns.type3_alpha);
        }
        check(spng_set_trns(ctx, &trns), "trns");
    }
    // The raw format passes the samples on as they are stored, and finalizing also writes the
    // closing chunk.
    check(
        spng_encode_image(ctx, png.raw.data(), png.raw.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE),
        "encode");
    std::size_t size = 0;
    int error = 0;
    // The buffer now belongs to the caller, so it is copied and then released with free.
    auto* buffer = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &size, &error));
    check(error, "buffer");
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    spng_ctx_free(ctx);
    return bytes;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // This also catches a file that could not be opened, since writing to a failed stream leaves
    // it failed.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_text(const fs::path& path) {
    auto bytes = read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

RunResult run_program(const fs::path& program, const std::vector<std::string>& args,
                      const fs::path& cwd, bool with_stderr) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Standard output now refers to the pipe, so both original descriptors can be closed
        // before the program starts.
        dup2(pipe_fds[1], STDOUT_FILENO);
        if (with_stderr) dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        // _exit skips the exit handlers and buffered output that the child inherited from the test
        // process. The code 127 is also used below when execv fails.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        std::string name = program.string();
        argv.push_back(name.data());
        // execv wants pointers to writable characters and a null pointer at the end, so the
        // arguments are copied and must stay alive until the call.
        std::vector<std::string> copies = args;
        for (auto& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        _exit(127);
    }
    // While the parent holds a write end open, the read loop would never see the end of the
    // output.
    close(pipe_fds[1]);
    RunResult result;
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waiting: a child that writes more than the pipe holds would
    // block, and waiting first would hang both.
    while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, n);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gets 128 plus its number, as in a shell: signal 6 gives 134.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult run_tesselrun(const std::vector<std::string>& args, const fs::path& cwd) {
    return run_program(TESSELRUN_PATH, args, cwd);
}

std::optional<fs::path> find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        // For the last entry colon is npos, and substr then takes the whole rest.
        const fs::path candidate = fs::path(dirs.substr(0, colon)) / name;
        // Directories can pass the X_OK test too, where it means the right to enter them, so they
        // are ruled out separately.
        if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

fs::path source_dir() {
    return TESSEL_SOURCE_DIR;
}

std::string help_text() {
    return read_text(source_dir() / "tests/cli/fixtures/help.txt");
}

}  // namespace tessel::test
