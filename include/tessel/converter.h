// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tessel/conversion_result.h"
#include "tessel/conversion_set.h"
#include "tessel/crop.h"
#include "tessel/image.h"
#include "tessel/palette.h"
#include "tessel/progress.h"
#include "tessel/scaled_picture.h"
#include "tessel/settings.h"
#include "tessel/source_picture.h"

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
// The guess of one mode's shared colours, of the kind its mode has.
using ColourGuess = std::variant<McGuess, HiGuess, EcmGuess>;

// The colours of the blocks of one picture or several, gathered a picture at a time, for a
// guess of the shared colours over all of them: every picture's blocks count as one
// picture's would, in picture order.
class ColourCensus {
  public:
    // The picture's pixels as their nearest colours of the palette.
    void add(const SourcePicture& picture, const Palette& palette);
    // Appends another census's pictures after this one's.
    void add(const ColourCensus& later);

  private:
    friend class Converter;
    std::vector<std::uint16_t> _block_sets;  // per whole block: bit i set when colour i occurs
    std::array<std::uint64_t, c64::COLOURS> _pixels{};  // pixels of every colour
};

// Several pictures read for one conversion, with their colour census: each file decoded
// once for both the guess and the conversion.
struct CensusedPictures {
    std::vector<ScaledPicture> pictures;  // in the order of the files, without palette indices
    ColourCensus census;
};

// Supplies picture number index (from 0) of a conversion of several, each asked for once
// and in order, made for the conversion's settings; throws as SourcePicture::load does.
using PictureSupplier = std::function<ScaledPicture(int index)>;

// The files of an export.
enum class ExportFormat { Binary, Source };

// How the maps of an export are written.
struct ExportOptions {
    // The maps cut to this rectangle, clamped into the grid.
    std::optional<CropRect> crop = std::nullopt;
    bool compress_d800 = false;  // the D800 map two values to a byte
    SourceSyntax syntax = SourceSyntax::KickAssembler;
};

// Converts pictures into C64 character sets and maps, and holds a result for the exports.
//
// A conversion builds a complete ConversionResult (build, pure: it touches no Converter, so
// a worker thread may run it); a Converter takes it over in one move (adopt). Until it holds
// a result, and after clear, every export and view refuses with ConversionError
// "No conversion result.".
//
// A Converter is not safe for concurrent use. The guessers and build keep no state.
class Converter {
  public:
    // ---- Conversion ----

    // Converts one picture: the set of one (see build_set), returned as a result of its own
    // with the set's sheet as its charset_img. Throws ConversionError for a budget
    // outside 1..MAX_CHARS, a colour outside the palette or an impossible 1:1 conversion,
    // ImageError or FileError when the picture cannot be read, and lets Cancelled through.
    // progress hears of one step per block, often while the character set is optimised, and
    // once more, with done == total, after the pictures are rendered. The picture is taken
    // by value: a caller done with it moves it in, and its memory is given back early. It is
    // scaled as settings.scaling asks (see scale_picture).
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

    // Converts several pictures together into one character set under the settings' budget
    // (see ConversionSet). The characters are collected in picture order, so the first
    // picture converts as it would alone while the set has room; once it is full every later
    // block takes a substitute as in one picture. With optimise the set is chosen for the
    // least error over all pictures. The pictures may differ in size. Throws as build does,
    // the message of a picture's failure starting with its name ("name: ...") when names
    // are given; progress covers all pictures (one step per block of each, scaled so that
    // every picture counts the same) and a Cancelled passes through, leaving no result.
    // Only one decoded picture is kept at a time unless optimising, which needs them all.
    static ConversionSet build_set(int count, const PictureSupplier& supply,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress = {},
                                   std::span<const std::string> names = {});
    // The same from files, read a few at a time on the engine's threads, named by their
    // paths when there are several; of the files that cannot be read, the first is reported
    // as SourcePicture::load reports it.
    static ConversionSet build_set(std::span<const std::filesystem::path> img_paths,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress = {});
    // The same from pictures read before (by load_with_census), each let go once converted.
    static ConversionSet build_set(std::vector<ScaledPicture> pictures,
                                   const ConversionSettings& settings,
                                   const ProgressCallback& progress = {},
                                   std::span<const std::string> names = {});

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

    // The picture as 8-bit RGB; transparency is composited over colour alpha_fill of the
    // palette.
    static RgbImage load_rgb(const std::filesystem::path& img_path, int alpha_fill,
                             const Palette& palette);

    // ---- Colour guessing: reads only the picture, each pixel as its nearest colour of the
    // palette ----

    static McGuess guess_mc_colours(const SourcePicture& picture, const Palette& palette);
    static HiGuess guess_hi_colours(const SourcePicture& picture, const Palette& palette);
    static EcmGuess guess_ecm_colours(const SourcePicture& picture, const Palette& palette);
    // Over every picture of a census.
    static McGuess guess_mc_colours(const ColourCensus& census);
    static HiGuess guess_hi_colours(const ColourCensus& census);
    static EcmGuess guess_ecm_colours(const ColourCensus& census);
    // The guess of both front ends: the shared colours of settings.mode over the census, put
    // into the settings (the background; MC0 and MC1 in MC, both 0 in the other modes; ECM's
    // four backgrounds in ECM). Returns the guess, for the front end's words on it.
    static ColourGuess guess_colours(ConversionSettings& settings, const ColourCensus& census);
    // Several files read as a conversion with these settings takes them, on the engine's
    // threads, with their census (scaled, without the bands, in the palette's colours). A
    // guess over many pictures needs all of them before the first converts: keeping them
    // saves decoding each twice, and the pictures held weigh no more than the output
    // pictures that take their place (only one picture keeps its nearest colours for the
    // conversion). Throws as SourcePicture::load does.
    static CensusedPictures load_with_census(std::span<const std::filesystem::path> img_paths,
                                             const ConversionSettings& settings);
    static McGuess guess_mc_colours(const std::filesystem::path& img_path, const Palette& palette);
    static HiGuess guess_hi_colours(const std::filesystem::path& img_path, const Palette& palette);
    static EcmGuess guess_ecm_colours(const std::filesystem::path& img_path,
                                      const Palette& palette);

    // ---- The crop rule's views (all refuse without a result) ----
    // Each takes the crop a front end has in force (none for the whole picture) and clamps
    // it into the block grid.

    // The encoded character map of the blocks inside the crop.
    std::vector<int> cropped_char_map(const std::optional<CropRect>& crop) const;
    // The exported D800 values of the blocks inside the crop, then packed when asked.
    std::vector<int> cropped_d800_map(const std::optional<CropRect>& crop, bool compress) const;
    // The reconstructed picture cut to the crop.
    RgbImage cropped_output_img(const std::optional<CropRect>& crop) const;
    // The characters used inside the crop (without ECM selector bits); nothing without a
    // crop, meaning every character.
    std::optional<std::set<int>> cropped_char_indices(const std::optional<CropRect>& crop) const;
    // When the character map of the crop takes two bytes per block, what makes it so:
    // "{n} chars spans {sets} charsets"; nothing for one byte per block.
    std::optional<std::string> two_byte_map_note(const std::optional<CropRect>& crop) const;

    // The text of the character map and D800 map files (as the window's tabs show them):
    // without the final line end.
    std::string char_map_text(const ExportOptions& options = {}) const;
    std::string d800_map_text(const ExportOptions& options = {}) const;
    // With one colour per character, the text of the character colours file.
    std::string char_colours_text(const ExportOptions& options = {}) const;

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
    // With one colour per character: the colour-RAM value of every slot of the character set
    // (0 where no block draws one), never cropped. Throws ConversionError for a result
    // without one colour per character.
    void save_char_colours(const std::filesystem::path& path, ExportFormat format,
                           const ExportOptions& options = {}) const;
    // ---- Tiles: a result with tiles; ConversionError "The result has no tiles." otherwise.
    // Written whole, whatever the crop. ----

    // Each tile's screen codes, row by row, tiles in order: one byte per code, two
    // (little-endian) when the character set passes 256 characters.
    void save_tiles(const std::filesystem::path& path, ExportFormat format,
                    const ExportOptions& options = {}) const;
    // Each tile's colour-RAM values in the same order, one byte each.
    void save_tile_colours(const std::filesystem::path& path, ExportFormat format,
                           const ExportOptions& options = {}) const;
    // The tile map, row by row: one byte per entry, two (little-endian) past 256 tiles.
    void save_tile_map(const std::filesystem::path& path, ExportFormat format,
                       const ExportOptions& options = {}) const;
    std::string tiles_text(const ExportOptions& options = {}) const;
    std::string tile_colours_text(const ExportOptions& options = {}) const;
    std::string tile_map_text(const ExportOptions& options = {}) const;

    // With a border colour (a palette index, clamped), the picture is framed by the C64
    // border (ScreenSpec::BORDER pixels on every side) in that colour.
    void save_output_png(const std::filesystem::path& path,
                         const std::optional<CropRect>& crop = std::nullopt,
                         std::optional<int> border_colour = std::nullopt) const;
    // The sheet of the characters used inside the crop (all without one).
    void save_sheet_png(const std::filesystem::path& path, bool inline_sheet,
                        const std::optional<CropRect>& crop = std::nullopt) const;
    // The C64 program: the template's viewer showing the result, the blocks outside the
    // crop blanked in place. Throws ConversionError, writing nothing, unless the result
    // fits_prg (and a smaller picture or a crop has a character to fill the rest with). The
    // crop is compared as given, without clamping.
    void save_prg(const std::filesystem::path& path, int border_colour = 0,
                  const std::optional<CropRect>& crop = std::nullopt) const;

    // The shared character sheet of a conversion of several pictures, written whole or not at
    // all.
    static void save_sheet_png(const ConversionSet& set, const std::filesystem::path& path);

  private:
    std::shared_ptr<const ConversionResult> _result;
};

}  // namespace tessel
