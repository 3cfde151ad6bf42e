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
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessel/blocks.h"
#include "tessel/image.h"

namespace tessel {

// The colours of one block. Which fields are meaningful depends on the mode:
//   HI:  bg (the global background), fg (the block's foreground)
//   ECM: bg (the chosen background), fg, bg_sel (0..3, its position in ecm_bgs)
//   MC:  bg, mc0, mc1 (the shared colours), d800 (the block's colour-RAM colour 0..7, or 0
//        when its encoded pixels do not use it)
struct ColourInfo {
    int bg = 0;
    int fg = 0;
    int mc0 = 0;
    int mc1 = 0;
    int d800 = 0;
    int bg_sel = 0;

    friend bool operator==(const ColourInfo&, const ColourInfo&) = default;
};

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

// A crop rectangle in blocks; all four bounds are inclusive.
struct CropRect {
    int left = 0, right = 0, top = 0, bottom = 0;

    friend bool operator==(const CropRect&, const CropRect&) = default;
};

enum class ScreenMode { HI, MC, ECM };

// "HI", "MC" or "ECM" (exact case); nothing for any other name.
std::optional<ScreenMode> parse_screen_mode(std::string_view name);

class SubstituteSearch;

// Converts a picture into a C64 character set, character map and colour-RAM map, and keeps
// the last result for the exports and views. A Converter is not safe for concurrent use;
// the guessers and load_rgb touch no state and may run at any time.
class Converter {
  public:
    static constexpr int CHARS_PER_SET = 256;
    static constexpr int MAX_CHARSETS = 8;
    static constexpr int MAX_CHARS = CHARS_PER_SET * MAX_CHARSETS;
    // ECM shows only 64 characters: bits 6-7 of a screen code select the background.
    static constexpr int ECM_MAX_CHARS = 64;

    using EcmBackgrounds = std::array<int, 4>;
    using ProgressCallback = std::function<void(int done, int total)>;

    Converter();
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The picture as 8-bit RGB; transparency is composited over palette colour alpha_fill.
    static RgbImage load_rgb(const std::filesystem::path& img_path, int alpha_fill = 0);

    // Runs one conversion and replaces every result below. Throws ConversionError for a
    // budget outside 1..MAX_CHARS or an impossible 1:1 conversion, ImageError or FileError
    // when the picture cannot be read.
    void convert(const std::filesystem::path& img_path, std::string_view mode, int bg, int mc0,
                 int mc1, int max_chars, std::string_view dither_method,
                 std::optional<EcmBackgrounds> ecm_bgs = std::nullopt, bool inline_sheet = false,
                 bool one_to_one = false, const ProgressCallback& progress_callback = {});

    // Colour guessing: reads only the file.
    static McGuess guess_mc_colours(const std::filesystem::path& img_path);
    static HiGuess guess_hi_colours(const std::filesystem::path& img_path);
    static EcmGuess guess_ecm_colours(const std::filesystem::path& img_path);

    // ---- Result of the last conversion (written only by convert) ----
    std::string mode;
    int bg = 0;
    int mc0 = 0;
    int mc1 = 0;
    EcmBackgrounds ecm_bgs{};
    int img_w = 0;  // padded to a multiple of 8
    int img_h = 0;
    int chars_x = 0;
    int chars_y = 0;
    int n_chars = 0;
    RgbImage output_img;
    RgbImage charset_img;

    const std::vector<Pattern>& charset() const { return _charset; }
    const std::vector<int>& char_map() const { return _char_map; }
    const std::vector<ColourInfo>& block_ci() const { return _block_ci; }
    const std::vector<int>& d800_map() const { return _d800_map; }
    // The block whose pattern created the character (block 0 if none is recorded).
    int first_block(int char_number) const;

    // ---- Steps of a conversion, public for the front ends and for tests ----
    static std::pair<Pattern, ColourInfo> _process_hi(const RgbBlock& block, int bg,
                                                      std::string_view method);
    static std::pair<Pattern, ColourInfo> _process_ecm(const RgbBlock& block,
                                                       const EcmBackgrounds& ecm_bgs,
                                                       std::string_view method);
    static std::pair<Pattern, ColourInfo> _process_mc(const RgbBlock& block, int bg, int mc0,
                                                      int mc1, std::string_view method);
    static int _best_d800(const RgbBlock& block, std::span<const int> shared);

    // The pattern as the block's colours show it (HI/ECM or MC by the current mode).
    IndexBlock _decode_char(const Pattern& pattern, const ColourInfo& ci) const;
    // The existing character that looks most like pattern in the colours ci.
    int _closest_visual(const Pattern& pattern, const ColourInfo& ci) const;
    // The existing character with the smallest Levenshtein distance to pattern.
    int _closest_levenshtein(const Pattern& pattern) const;
    // Puts an improved character set for the same blocks in place of the one chosen by
    // convert (see charset_optimiser.h), with the blocks' colours and the D800 map that go
    // with it. The pictures are not rendered anew.
    void _replace_characters(std::vector<Pattern> charset, std::vector<int> char_map,
                             std::vector<int> first_block, std::vector<ColourInfo> block_ci) {
        _charset = std::move(charset);
        _char_map = std::move(char_map);
        _first_block = std::move(first_block);
        _block_ci = std::move(block_ci);
        _d800_map.clear();
        for (const ColourInfo& ci : _block_ci)
            _d800_map.push_back(_screen_mode == ScreenMode::MC ? ci.d800 : ci.fg);
        n_chars = static_cast<int>(_charset.size());
    }
    RgbImage _render_output() const;
    RgbImage _render_sheet(bool inline_sheet = false,
                           const std::optional<std::set<int>>& only_indices = std::nullopt) const;

    // ---- Binary exports ----
    static std::vector<std::uint8_t> map_to_bytes(std::span<const int> values);
    static int map_entry_size(std::span<const int> values);
    // Two values per byte, the first in the high nibble; an odd tail gets a 0 low nibble.
    static std::vector<int> pack_d800_nibbles(std::span<const int> values);
    std::vector<int> _encoded_char_map() const;
    std::vector<int> _exported_d800_map(bool compress = false) const;
    void save_bin(const std::filesystem::path& path) const;
    void save_map_bin(const std::filesystem::path& path) const;
    void save_d800_bin(const std::filesystem::path& path, bool compress = false) const;

    // ---- KickAssembler source exports ----
    static constexpr int KAS_VALUES_PER_LINE = 40;
    std::vector<std::string> _kas_header() const;
    static std::string _kas_list(std::string_view var_name, std::span<const int> values,
                                 int values_per_line = KAS_VALUES_PER_LINE);
    std::string get_map_text() const;
    std::string get_d800_text(bool compress = false) const;
    void save_charset_asm(const std::filesystem::path& path) const;
    void save_map_asm(const std::filesystem::path& path) const;

    // ---- C64 executable export ----
    // Throws ConversionError when the result cannot be shown by the template's viewer; then
    // nothing is written.
    void save_prg(const std::filesystem::path& path, int border_colour = 0,
                  const std::optional<std::vector<int>>& screen_map = std::nullopt,
                  const std::optional<std::vector<int>>& colram_map = std::nullopt,
                  const std::optional<CropRect>& crop = std::nullopt) const;

  private:
    // Reuses, creates or substitutes the character for block number `block`.
    int _choose_character(const Pattern& pattern, const ColourInfo& ci, int block, int max_chars,
                          bool one_to_one, bool by_levenshtein);

    std::vector<Pattern> _charset;
    std::unordered_map<std::uint64_t, int> _charset_map;  // pattern key -> first character
    std::vector<int> _char_map;
    std::vector<ColourInfo> _block_ci;
    std::vector<int> _first_block;  // indexed by character number
    std::vector<int> _d800_map;
    ScreenMode _screen_mode = ScreenMode::HI;
    std::unique_ptr<SubstituteSearch> _search;  // finds substitutes once the budget is full
};

// The eight pattern bytes as one 64-bit key (row 0 in the lowest byte).
std::uint64_t pattern_key(const Pattern& pattern);

}  // namespace tessel
