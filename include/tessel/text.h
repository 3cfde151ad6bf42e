// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

// Plain ASCII text, as options and palette files are read: white space and letter case.

namespace tessel {

// Space, tab, the line ends, form feed and vertical tab.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without white space at either end.
constexpr std::string_view strip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with its ASCII letters in lower case; every other byte as it is.
inline std::string ascii_lower(std::string text) {
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}

inline std::string ascii_upper(std::string text) {
    for (char& c : text)
        c = ascii_upper(c);
    return text;
}

// Whether typed is the lower-case word known, with its ASCII letters in any letter case.
constexpr bool same_letters(std::string_view typed, std::string_view known) {
    if (typed.size() != known.size()) return false;
    for (std::size_t i = 0; i < typed.size(); ++i)
        if (ascii_lower(typed[i]) != known[i]) return false;
    return true;
}

}  // namespace tessel
