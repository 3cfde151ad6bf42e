// SPDX-License-Identifier: MIT

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/c64.h"
#include "tessel/charset_slots.h"
#include "tessel/palette.h"
#include "tessel/scaling.h"
#include "tessel/tiles.h"

namespace tessel {

// The VIC-II character modes. Their names ("HI", "MC", "ECM") are read and shown only at the
// front ends' edge; the engine works with the enum.
enum class ScreenMode { HI, MC, ECM };

// How a block is quantised ("None", "Floyd-Steinberg", "Atkinson", "Diffuse") and, with
// "Levenshtein", how a substitute character is chosen once the budget is full (its blocks
// are quantised as with "None").
enum class DitherMethod { None, FloydSteinberg, Atkinson, Diffuse, Levenshtein };

struct DitherMethodInfo {
    DitherMethod method;
    std::string_view word;  // the command line's word for it
    std::string_view name;  // the name users know it by
};

// Every method, in the order in which choices and messages list them.
inline constexpr std::array<DitherMethodInfo, 5> DITHER_METHODS{{
    {DitherMethod::None, "none", "None"},
    {DitherMethod::FloydSteinberg, "floyd", "Floyd-Steinberg"},
    {DitherMethod::Atkinson, "atkinson", "Atkinson"},
    {DitherMethod::Diffuse, "diffuse", "Diffuse"},
    {DitherMethod::Levenshtein, "levenshtein", "Levenshtein"},
}};

// The syntax of the source-text exports: an assembler's, or C arrays.
enum class SourceSyntax { KickAssembler, Acme, Tass64, Ca65, C };

struct SourceSyntaxInfo {
    SourceSyntax syntax;
    std::string_view word;       // the command line's word for it
    std::string_view name;       // the name users know it by
    std::string_view extension;  // the customary extension of its source files
};

// Every syntax, in the order in which choices and messages list them.
inline constexpr std::array<SourceSyntaxInfo, 5> SOURCE_SYNTAXES{{
    {SourceSyntax::KickAssembler, "kick", "KickAssembler", ".asm"},
    {SourceSyntax::Acme, "acme", "ACME", ".a"},
    {SourceSyntax::Tass64, "64tass", "64tass", ".s"},
    {SourceSyntax::Ca65, "ca65", "ca65", ".s"},
    {SourceSyntax::C, "c", "C", ".h"},
}};

inline constexpr std::array<ScreenMode, 3> SCREEN_MODES{ScreenMode::HI, ScreenMode::MC,
                                                        ScreenMode::ECM};

std::string_view screen_mode_name(ScreenMode mode);
// The mode of an exact name ("HI", "MC", "ECM"); nothing for any other text.
std::optional<ScreenMode> parse_screen_mode(std::string_view name);

std::string_view dither_method_name(DitherMethod method);
// The method of an exact name ("None", "Floyd-Steinberg", ...); nothing for any other text,
// so a misspelt method is refused rather than taken for "None".
std::optional<DitherMethod> parse_dither_method(std::string_view name);
// The method of a command-line word ("none", "floyd", ...) in any letter case.
std::optional<DitherMethod> parse_dither_word(std::string_view word);

const SourceSyntaxInfo& source_syntax_info(SourceSyntax syntax);
// The syntax of a word ("kick", "acme", "64tass", "ca65", "c") in any letter case.
std::optional<SourceSyntax> parse_source_syntax(std::string_view word);

// The four ECM backgrounds [BG0, BG1, BG2, BG3], palette indices.
using EcmBackgrounds = std::array<int, c64::ECM_BACKGROUNDS>;

// The characters of one full C64 set in a mode: ECM leaves 64 of the 256.
constexpr int set_capacity(ScreenMode mode) {
    return mode == ScreenMode::ECM ? c64::ECM_MAX_CHARS : c64::CHARS_PER_SET;
}

// The character budget a user may ask for: 1..MAX_CHARS characters.
constexpr bool budget_in_range(long long max_chars) {
    return max_chars >= 1 && max_chars <= c64::MAX_CHARS;
}
// The budget a conversion applies: ECM lowers it to ECM_MAX_CHARS.
constexpr int applied_budget(ScreenMode mode, int max_chars) {
    return mode == ScreenMode::ECM && max_chars > c64::ECM_MAX_CHARS ? c64::ECM_MAX_CHARS
                                                                     : max_chars;
}
// "{what} must be between 1 and 2048 (8 C64 charsets of 256) — got {got}." for a budget out
// of range, got as the user gave it.
std::string budget_range_message(std::string_view what, std::string_view got);

// Everything a conversion is asked to do.
struct ConversionSettings {
    ScreenMode mode = ScreenMode::MC;
    int bg = 0;  // in ECM the front ends pass BG0 here
    int mc0 = 0;
    int mc1 = 0;
    int max_chars = c64::CHARS_PER_SET;  // 1..MAX_CHARS; ECM lowers it to ECM_MAX_CHARS
    DitherMethod dither = DitherMethod::None;
    // The four ECM backgrounds; [bg, 0, 0, 0] when not given.
    std::optional<EcmBackgrounds> ecm_bgs = std::nullopt;
    bool inline_sheet = false;  // the sheet as one row of characters
    bool one_to_one = false;    // no character reuse: block i gets character i
    // Over the budget, choose the character set for the least picture error instead of
    // keeping the first characters met (slower; no effect in 1:1 mode).
    bool optimise = false;
    // How the picture is brought to a target size first; by default it is left as it is.
    Scaling scaling = {};
    // What the sixteen colours look like: every colour distance and every picture of the
    // conversion uses it; the exported data stay palette indices.
    Palette palette{};
    // Whether the result holds its pictures: the output pictures (output_img) and the sheet
    // (charset_img, ConversionSet::sheet), which the window shows. Without them the result
    // holds the same data, with those pictures left empty; a front end that only writes
    // data saves their drawing.
    bool draw_pictures = true;
    // Characters loaded as they are, at their slots of the set (max_chars slots): never
    // changed, drawing every block of their pattern, substitutes like any other once the set
    // is full. New characters take the lowest free slots.
    FixedCharacters fixed{};
    // Slots kept empty: no character is put there and no block points there.
    std::vector<SlotRange> reserved{};
    // HI and MC: every character has one colour-RAM colour, shown by every block that draws
    // it; a block of the same pattern in another colour takes a copy of it while there is
    // room.
    bool char_colour = false;
    // The block maps cut into tiles of this size (1x1: none), at most max_tiles distinct ones
    // (0: no limit).
    TileSize tiles{};
    int max_tiles = 0;
};

// Whether a mode can give every character one colour: colour RAM carries it in HI and MC;
// ECM's characters are few and its colours ride on the background selector.
constexpr bool char_colour_possible(ScreenMode mode) {
    return mode != ScreenMode::ECM;
}

}  // namespace tessel
