#include "tessel/settings.h"

#include <algorithm>

namespace tessel {

namespace {

constexpr std::array<std::string_view, SCREEN_MODES.size()> MODE_NAMES{"HI", "MC", "ECM"};
constexpr std::array<std::string_view, DITHER_METHODS.size()> METHOD_NAMES{
    "None", "Floyd-Steinberg", "Atkinson", "Diffuse", "Levenshtein"};

// The name tables are indexed by the enum's value.
template <typename Enum, std::size_t N>
constexpr bool in_enum_order(const std::array<Enum, N>& values) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(values[i]) != i) return false;
    return true;
}
static_assert(in_enum_order(SCREEN_MODES) && in_enum_order(DITHER_METHODS));

constexpr bool syntaxes_in_enum_order() {
    for (std::size_t i = 0; i < SOURCE_SYNTAXES.size(); ++i)
        if (static_cast<std::size_t>(SOURCE_SYNTAXES[i].syntax) != i) return false;
    return true;
}
static_assert(syntaxes_in_enum_order());

template <typename Enum, std::size_t N>
std::optional<Enum> parse(std::string_view name, const std::array<Enum, N>& values,
                          const std::array<std::string_view, N>& names) {
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) return std::nullopt;
    return values[static_cast<std::size_t>(found - names.begin())];
}

}  // namespace

std::string_view screen_mode_name(ScreenMode mode) {
    return MODE_NAMES[static_cast<std::size_t>(mode)];
}

std::optional<ScreenMode> parse_screen_mode(std::string_view name) {
    return parse(name, SCREEN_MODES, MODE_NAMES);
}

std::string_view dither_method_name(DitherMethod method) {
    return METHOD_NAMES[static_cast<std::size_t>(method)];
}

std::optional<DitherMethod> parse_dither_method(std::string_view name) {
    return parse(name, DITHER_METHODS, METHOD_NAMES);
}

const SourceSyntaxInfo& source_syntax_info(SourceSyntax syntax) {
    return SOURCE_SYNTAXES[static_cast<std::size_t>(syntax)];
}

std::optional<SourceSyntax> parse_source_syntax(std::string_view word) {
    const auto same_letters = [word](std::string_view known) {
        return std::equal(word.begin(), word.end(), known.begin(), known.end(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    };
    for (const SourceSyntaxInfo& info : SOURCE_SYNTAXES)
        if (same_letters(info.word)) return info.syntax;
    return std::nullopt;
}

}  // namespace tessel
