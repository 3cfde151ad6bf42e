// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/image.h"
#include "tessel/palette.h"

namespace tessel::test {

// The default palette, in which the fixtures are drawn.
inline const Palette DEFAULT_PALETTE;

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }

  private:
    std::filesystem::path _path;
};

// A w x h picture whose pixel (x, y) is colour(x, y) as {r, g, b}.
RgbImage make_image(int w, int h,
                    const std::function<std::array<std::uint8_t, 3>(int x, int y)>& colour);
// A picture in palette colours: index(x, y) names the palette colour of pixel (x, y).
RgbImage make_palette_image(int w, int h, const std::function<int(int x, int y)>& index,
                            const Palette& palette = DEFAULT_PALETTE);

// Writes a picture of cols x rows blocks and returns its path: block i shows pattern_of(i)
// (HI bit layout), set bits in palette colour fg and clear bits in colour bg_of(i).
std::filesystem::path draw_blocks(
    const std::filesystem::path& path, int cols, int rows,
    const std::function<Pattern(int)>& pattern_of,
    const std::function<int(int)>& bg_of = [](int) { return 0; }, int fg = 1);

// Writes a plain 8-bit RGB PNG and returns its path.
std::filesystem::path write_png(const std::filesystem::path& path, const RgbImage& image);

// A PNG in any colour type and bit depth. raw holds the packed scanlines as the PNG stores
// them (no filter bytes; 16-bit samples big-endian); plte and trns are written when given.
struct RawPng {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bit_depth = 8;
    int colour_type = 2;
    bool interlaced = false;
    std::vector<std::uint8_t> raw;
    std::vector<std::array<std::uint8_t, 3>> plte;
    std::optional<std::vector<std::uint8_t>> trns;  // chunk body as stored
};
std::vector<std::uint8_t> encode_raw_png(const RawPng& png);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string read_text(const std::filesystem::path& path);

// Runs the real tesselrun binary with args; stdout is captured (stderr is left alone).
struct RunResult {
    int exit_code = -1;
    std::string out;
};
RunResult run_tesselrun(const std::vector<std::string>& args,
                        const std::filesystem::path& cwd = {});
// Runs another program the same way; with_stderr captures its standard error too.
RunResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& cwd = {}, bool with_stderr = false);
// The program's path by the PATH search of a shell; nothing when it isn't installed.
std::optional<std::filesystem::path> find_program(const std::string& name);

// Source tree paths, for fixtures kept in the repository.
std::filesystem::path source_dir();

// The command line's help text, as kept in tests/cli/fixtures/help.txt.
std::string help_text();

}  // namespace tessel::test
