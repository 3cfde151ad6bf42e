// SPDX-License-Identifier: MIT

#include "tessel/settings.h"

#include <algorithm>

namespace tessel {

namespace {

constexpr std::array<std::string_view, SCREEN_MODES.size()> MODE_NAMES{"HI", "MC", "ECM"};

// MODE_NAMES and the tables of methods and syntaxes are indexed by the enum's value.
constexpr bool in_enum_order(const auto& table, auto value_of) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(value_of(table[i])) != i) return false;
    return true;
}
static_assert(in_enum_order(SCREEN_MODES, [](ScreenMode mode) { return mode; }));
static_assert(in_enum_order(DITHER_METHODS,
                            [](const DitherMethodInfo& info) { return info.method; }));
static_assert(in_enum_order(SOURCE_SYNTAXES,
                            [](const SourceSyntaxInfo& info) { return info.syntax; }));

// The same letters, A-Z read as a-z in word; known is lower case.
bool same_letters(std::string_view word, std::string_view known) {
    return std::equal(word.begin(), word.end(), known.begin(), known.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

}  // namespace

std::string_view screen_mode_name(ScreenMode mode) {
    return MODE_NAMES[static_cast<std::size_t>(mode)];
}

std::optional<ScreenMode> parse_screen_mode(std::string_view name) {
    const auto found = std::find(MODE_NAMES.begin(), MODE_NAMES.end(), name);
    if (found == MODE_NAMES.end()) return std::nullopt;
    return SCREEN_MODES[static_cast<std::size_t>(found - MODE_NAMES.begin())];
}

std::string_view dither_method_name(DitherMethod method) {
    return DITHER_METHODS[static_cast<std::size_t>(method)].name;
}

std::optional<DitherMethod> parse_dither_method(std::string_view name) {
    for (const DitherMethodInfo& info : DITHER_METHODS)
        if (info.name == name) return info.method;
    return std::nullopt;
}

std::optional<DitherMethod> parse_dither_word(std::string_view word) {
    for (const DitherMethodInfo& info : DITHER_METHODS)
        if (same_letters(word, info.word)) return info.method;
    return std::nullopt;
}

const SourceSyntaxInfo& source_syntax_info(SourceSyntax syntax) {
    return SOURCE_SYNTAXES[static_cast<std::size_t>(syntax)];
}

std::optional<SourceSyntax> parse_source_syntax(std::string_view word) {
    for (const SourceSyntaxInfo& info : SOURCE_SYNTAXES)
        if (same_letters(word, info.word)) return info.syntax;
    return std::nullopt;
}

std::string budget_range_message(std::string_view what, std::string_view got) {
    return std::string(what) + " must be between 1 and " + std::to_string(c64::MAX_CHARS) + " (" +
           std::to_string(c64::MAX_CHARSETS) + " C64 charsets of " +
           std::to_string(c64::CHARS_PER_SET) + ") — got " + std::string(got) + ".";
}

}  // namespace tessel
