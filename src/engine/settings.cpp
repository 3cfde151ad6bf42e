// SPDX-License-Identifier: MIT

#include "tessel/settings.h"

#include <algorithm>

#include "tessel/choice_table.h"

namespace tessel {

namespace {

// Sized by SCREEN_MODES: a name too many does not compile, but a missing one would be left as an
// empty string. The assertion below checks the modes' order, not that of these names.
constexpr std::array<std::string_view, SCREEN_MODES.size()> MODE_NAMES{"HI", "MC", "ECM"};

// MODE_NAMES and the tables of methods and syntaxes are indexed by the enum's value.
static_assert(in_enum_order(SCREEN_MODES));
static_assert(in_enum_order(DITHER_METHODS, &DitherMethodInfo::method));
static_assert(in_enum_order(SOURCE_SYNTAXES, &SourceSyntaxInfo::syntax));

}  // namespace

std::string_view screen_mode_name(ScreenMode mode) {
    return MODE_NAMES[static_cast<std::size_t>(mode)];
}

// The match is exact, case included, so "mc" gives nullopt.
std::optional<ScreenMode> parse_screen_mode(std::string_view name) {
    const auto found = std::find(MODE_NAMES.begin(), MODE_NAMES.end(), name);
    if (found == MODE_NAMES.end()) return std::nullopt;
    // The name's position doubles as the mode's index: "MC" is found at 1 and gives
    // SCREEN_MODES[1].
    return SCREEN_MODES[static_cast<std::size_t>(found - MODE_NAMES.begin())];
}

std::string_view dither_method_name(DitherMethod method) {
    return DITHER_METHODS[static_cast<std::size_t>(method)].name;
}

// Takes the exact names that dither_method_name returns; parse_dither_word looks words up through
// find_word instead.
std::optional<DitherMethod> parse_dither_method(std::string_view name) {
    for (const DitherMethodInfo& info : DITHER_METHODS)
        if (info.name == name) return info.method;
    return std::nullopt;
}

std::optional<DitherMethod> parse_dither_word(std::string_view word) {
    // A null pointer from find_word means no entry matched, and becomes nullopt.
    if (const DitherMethodInfo* info = find_word(DITHER_METHODS, word)) return info->method;
    return std::nullopt;
}

const SourceSyntaxInfo& source_syntax_info(SourceSyntax syntax) {
    return SOURCE_SYNTAXES[static_cast<std::size_t>(syntax)];
}

std::optional<SourceSyntax> parse_source_syntax(std::string_view word) {
    if (const SourceSyntaxInfo* info = find_word(SOURCE_SYNTAXES, word)) return info->syntax;
    return std::nullopt;
}

// Only builds the text; the range test is the caller's. The rejected value comes as text, so input
// that is no number can be quoted too.
std::string budget_range_message(std::string_view what, std::string_view got) {
    return std::string(what) + " must be between 1 and " + std::to_string(c64::MAX_CHARS) + " (" +
           std::to_string(c64::MAX_CHARSETS) + " C64 charsets of " +
           std::to_string(c64::CHARS_PER_SET) + ") — got " + std::string(got) + ".";
}

}  // namespace tessel
