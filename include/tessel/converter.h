#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/c64.h"
#include "tessel/conversion_result.h"
#include "tessel/crop.h"
#include "tessel/image.h"
#include "tessel/scaled_picture.h"
#include "tessel/settings.h"
#include "tessel/source_picture.h"
#include "tessel/source_text.h"

namespace tessel {

// Suggested shared colours, with the number of whole blocks they suit out of total.
struct McGuess {
    int bg = 0, mc0 = 0, mc1 = 0;
    int score = 0, total = 0;
};
struct HiGuess {
    int bg = 0;
    int score = 0, total = 0;
};
struct EcmGuess {
    int bg0 = 0, bg1 = 0, bg2 = 0, bg3 = 0;
    int score = 0, total = 0;
};

// The files of an export.
enum class ExportFormat { Binary, Source };

// How the maps of an export are written.
struct ExportOptions {
    std::optional<CropRect> crop;  // the maps cut to this rectangle, clamped into the grid
    bool compress_d800 = false;    // the D800 map two values to a byte
    SourceSyntax syntax = SourceSyntax::KickAssembler;
};

// Converts pictures into C64 character sets and maps, and holds the last result for the
// exports and views.
//
// A conversion builds a complete ConversionResult (build, pure: it touches no Converter, so
// a worker thread may run it); the Converter takes it over in one move (adopt). convert
// does both. Until a conversion succeeds, and after one fails or is cancelled, the
// Converter holds no result, and every export and view refuses with ConversionError
// "No conversion result.".
//
// A Converter is not safe for concurrent use. The guessers and build keep no state.
class Converter {
  public:
    static constexpr int CHARS_PER_SET = c64::CHARS_PER_SET;
    static constexpr int MAX_CHARSETS = c64::MAX_CHARSETS;
    static constexpr int MAX_CHARS = c64::MAX_CHARS;
    static constexpr int ECM_MAX_CHARS = c64::ECM_MAX_CHARS;

    using EcmBackgrounds = tessel::EcmBackgrounds;
    // Called with (steps done, steps in all): after every block, often while the character
    // set is optimised, and once more, with done == total, after the pictures are rendered.
    // done never falls and total stays the same. It may throw Cancelled to stop the
    // conversion.
    using ProgressCallback = std::function<void(int done, int total)>;

    // ---- Conversion ----

    // Runs one conversion and returns its result. Throws ConversionError for a budget
    // outside 1..MAX_CHARS, a colour outside the palette or an impossible 1:1 conversion,
    // ImageError or FileError when the picture cannot be read, and lets Cancelled through.
    // The picture is taken by value: a caller done with it moves it in, and its memory is
    // given back early. It is scaled as settings.scaling asks (see scale_picture).
    static ConversionResult build(SourcePicture picture, const ConversionSettings& settings,
                                  const ProgressCallback& progress = {});
    // The same from a picture already scaled, so that the colour guesses and the conversion
    // share one scaling. Throws ConversionError unless it was scaled for these settings.
    static ConversionResult build(ScaledPicture picture, const ConversionSettings& settings,
                                  const ProgressCallback& progress = {});
    // The same from a file; the settings are checked before the file is opened.
    static ConversionResult build(const std::filesystem::path& img_path,
                                  const ConversionSettings& settings,
                                  const ProgressCallback& progress = {});

    // Takes over a finished result, replacing the previous one whole.
    void adopt(ConversionResult result);
    void adopt(std::shared_ptr<const ConversionResult> result) noexcept;
    // Forgets the result.
    void clear() noexcept { _result.reset(); }
    bool has_result() const noexcept { return _result != nullptr; }
    // Throws ConversionError "No conversion result." when there is none.
    const ConversionResult& result() const;
    // The result, or null; it stays valid for its holder after the next adopt.
    std::shared_ptr<const ConversionResult> shared_result() const noexcept { return _result; }

    // build, then adopt. The previous result is dropped first, so a failed or cancelled
    // conversion leaves none.
    void convert(const std::filesystem::path& img_path, const ConversionSettings& settings,
                 const ProgressCallback& progress_callback = {});
    void convert(const std::filesystem::path& img_path, ScreenMode mode, int bg, int mc0, int mc1,
                 int max_chars, DitherMethod dither_method,
                 std::optional<EcmBackgrounds> ecm_bgs = std::nullopt, bool inline_sheet = false,
                 bool one_to_one = false, const ProgressCallback& progress_callback = {});

    // The picture as 8-bit RGB; transparency is composited over palette colour alpha_fill.
    static RgbImage load_rgb(const std::filesystem::path& img_path, int alpha_fill = 0);

    // ---- Colour guessing: reads only the picture ----

    static McGuess guess_mc_colours(const SourcePicture& picture);
    static HiGuess guess_hi_colours(const SourcePicture& picture);
    static EcmGuess guess_ecm_colours(const SourcePicture& picture);
    static McGuess guess_mc_colours(const std::filesystem::path& img_path);
    static HiGuess guess_hi_colours(const std::filesystem::path& img_path);
    static EcmGuess guess_ecm_colours(const std::filesystem::path& img_path);

    // ---- Steps of a conversion, public for tests; blocks hold whole numbers 0..255, as
    // pictures give ----

    static std::pair<Pattern, ColourInfo> _process_hi(const RgbBlock& block, int bg,
                                                      DitherMethod method);
    static std::pair<Pattern, ColourInfo> _process_ecm(const RgbBlock& block,
                                                       const EcmBackgrounds& ecm_bgs,
                                                       DitherMethod method);
    static std::pair<Pattern, ColourInfo> _process_mc(const RgbBlock& block, int bg, int mc0,
                                                      int mc1, DitherMethod method);
    static int _best_d800(const RgbBlock& block, std::span<const int> shared);

    // ---- Views of the result (all refuse without one) ----

    // The pattern as the block's colours show it (HI/ECM or MC by the result's mode).
    IndexBlock _decode_char(const Pattern& pattern, const ColourInfo& ci) const;
    // The block whose pattern created the character (block 0 if none is recorded).
    int first_block(int char_number) const;
    RgbImage _render_output() const;
    RgbImage _render_sheet(bool inline_sheet = false,
                           const std::optional<std::set<int>>& only_indices = std::nullopt) const;

    // The crop rule's views: each takes the crop a front end has in force (none for the
    // whole picture) and clamps it into the block grid.
    // The encoded character map of the blocks inside the crop.
    std::vector<int> cropped_char_map(const std::optional<CropRect>& crop) const;
    // The exported D800 values of the blocks inside the crop, then packed when asked.
    std::vector<int> cropped_d800_map(const std::optional<CropRect>& crop, bool compress) const;
    // The reconstructed picture cut to the crop.
    RgbImage cropped_output_img(const std::optional<CropRect>& crop) const;
    // The characters used inside the crop (without ECM selector bits); nothing without a
    // crop, meaning every character.
    std::optional<std::set<int>> cropped_char_indices(const std::optional<CropRect>& crop) const;

    // The text of the character map and D800 map files (as the window's tabs show them):
    // without the final line end.
    std::string char_map_text(const ExportOptions& options = {}) const;
    std::string d800_map_text(const ExportOptions& options = {}) const;

    // ---- Exports: every file written whole or not at all; all refuse without a result ----

    // The whole character set, never cropped.
    void save_charset(const std::filesystem::path& path, ExportFormat format,
                      const ExportOptions& options = {}) const;
    // The encoded character map of the crop: as binary one byte per block, or two
    // (little-endian) when a value written is CHARS_PER_SET or more.
    void save_char_map(const std::filesystem::path& path, ExportFormat format,
                       const ExportOptions& options = {}) const;
    // The exported D800 map of the crop, packed when options.compress_d800 is set.
    void save_d800_map(const std::filesystem::path& path, ExportFormat format,
                       const ExportOptions& options = {}) const;
    // With a border colour (a palette index, clamped), the picture is framed by the C64
    // border (ScreenSpec::BORDER pixels on every side) in that colour.
    void save_output_png(const std::filesystem::path& path,
                         const std::optional<CropRect>& crop = std::nullopt,
                         std::optional<int> border_colour = std::nullopt) const;
    // The sheet of the characters used inside the crop (all without one).
    void save_sheet_png(const std::filesystem::path& path, bool inline_sheet,
                        const std::optional<CropRect>& crop = std::nullopt) const;

    // ---- Binary values and whole-picture files ----

    static std::vector<std::uint8_t> map_to_bytes(std::span<const int> values);
    static int map_entry_size(std::span<const int> values);
    // Two values per byte, the first in the high nibble; an odd tail gets a 0 low nibble.
    static std::vector<int> pack_d800_nibbles(std::span<const int> values);
    std::vector<int> _encoded_char_map() const;
    std::vector<int> _exported_d800_map(bool compress = false) const;
    void save_bin(const std::filesystem::path& path) const;
    // One byte per block: refuses a map with values of CHARS_PER_SET or more.
    void save_map_bin(const std::filesystem::path& path) const;
    void save_d800_bin(const std::filesystem::path& path, bool compress = false) const;

    // ---- KickAssembler source, whole picture ----

    static constexpr int KAS_VALUES_PER_LINE = kick_assembler::VALUES_PER_LINE;
    std::vector<std::string> _kas_header() const;
    static std::string _kas_list(std::string_view var_name, std::span<const int> values,
                                 int values_per_line = KAS_VALUES_PER_LINE);
    std::string get_map_text() const;
    std::string get_d800_text(bool compress = false) const;
    void save_charset_asm(const std::filesystem::path& path) const;
    void save_map_asm(const std::filesystem::path& path) const;

    // ---- C64 executable ----

    // Throws ConversionError when the result cannot be shown by the template's viewer; then
    // nothing is written. The crop is compared as given, without clamping.
    void save_prg(const std::filesystem::path& path, int border_colour = 0,
                  const std::optional<std::vector<int>>& screen_map = std::nullopt,
                  const std::optional<std::vector<int>>& colram_map = std::nullopt,
                  const std::optional<CropRect>& crop = std::nullopt) const;

  private:
    std::shared_ptr<const ConversionResult> _result;
};

}  // namespace tessel
