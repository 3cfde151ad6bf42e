// Reading the command line: option values, their checks in a fixed order and the messages
// of their failures.

#include "cli_arguments.h"

#include <algorithm>
#include <array>
#include <limits>

#include "tessel/image_file.h"

namespace tessel::cli {

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view strip(std::string_view text) {
    while (!text.empty() && is_white_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_white_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal integer as typed: white space around it and a sign are allowed.
struct Integer {
    long long value = 0;  // saturated far beyond every range checked here
    std::string text;     // canonical decimal form, for messages ("+007" gives "7")
};

std::optional<Integer> parse_integer(std::string_view typed) {
    std::string_view text = strip(typed);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    constexpr long long LIMIT = 1LL << 40;
    long long magnitude = 0;
    for (char c : text)
        magnitude = std::min(LIMIT, magnitude * 10 + (c - '0'));
    std::string canonical(negative && text != "0" ? "-" : "");
    canonical += text;
    return Integer{negative ? -magnitude : magnitude, std::move(canonical)};
}

int to_int(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// "L,R,T,B": exactly four integers, white space around each allowed.
std::optional<CropRect> parse_crop(std::string_view text) {
    std::vector<int> values;
    while (true) {
        const std::size_t comma = text.find(',');
        const auto piece = parse_integer(text.substr(0, comma));
        if (!piece) return std::nullopt;
        values.push_back(to_int(piece->value));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (values.size() != 4) return std::nullopt;
    return CropRect{values[0], values[1], values[2], values[3]};
}

// The path without the extension of its last component. Dots that begin the component
// don't count, so ".hidden" and "out/..cfg" keep their names.
std::string output_prefix(const std::string& path) {
#ifdef _WIN32
    const std::size_t separator = path.find_last_of("/\\");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    const std::size_t name = path.find_first_not_of('.', start);
    if (name == std::string::npos) return path;
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > name ? path.substr(0, dot) : path;
}

// "{option} must be one of: a, b, c" for the words of a table, in its order.
template <typename Info, std::size_t N>
std::string one_of_message(std::string_view option, const std::array<Info, N>& table) {
    std::string words;
    for (const Info& info : table)
        words += (words.empty() ? "" : ", ") + std::string(info.word);
    return std::string(option) + " must be one of: " + words;
}

ReadSettings failed(ReadSettings read, std::string error) {
    read.error = std::move(error);
    return read;
}

}  // namespace

std::optional<std::string> Arguments::value(std::string_view option) const {
    const auto found = std::find(_args.begin(), _args.end(), option);
    if (found == _args.end() || std::next(found) == _args.end() || std::next(found)->empty())
        return std::nullopt;
    return *std::next(found);
}

std::string Arguments::value_or(std::string_view option, std::string_view fallback) const {
    return value(option).value_or(std::string(fallback));
}

bool Arguments::has(std::string_view word) const {
    return std::find(_args.begin(), _args.end(), word) != _args.end();
}

std::optional<std::string> input_problem(const std::filesystem::path& path) {
    const ImageFileCheck check = check_image_file(path);
    switch (check.kind) {
        case ImageFileCheck::Kind::Png:
            return std::nullopt;
        case ImageFileCheck::Kind::Unreadable:
            return "Could not open image: " + check.detail;
        case ImageFileCheck::Kind::OtherImage:
            return "not a PNG file (this is " +
                   (check.detail.empty() ? "unknown format" : check.detail) +
                   ") - only PNG input is supported.";
        case ImageFileCheck::Kind::NotAnImage:
            break;
    }
    return "this file is not an image - only PNG input is supported.";
}

ReadSettings read_settings(const Arguments& args) {
    ReadSettings read;
    RunSettings s;
    ConversionSettings& conversion = s.conversion;
    const auto input = args.value("-i");
    if (!input) {
        read.help_after_error = true;
        return failed(std::move(read), "-i <input.png> is required.");
    }
    s.input = *input;
    if (auto problem = input_problem(s.input)) return failed(std::move(read), std::move(*problem));

    const std::string mode = upper(args.value_or("-s", "MC"));
    const auto screen_mode = parse_screen_mode(mode);
    if (!screen_mode)
        return failed(std::move(read), "-s must be MC, HI or ECM (got '" + mode + "')");
    conversion.mode = *screen_mode;

    const auto dither = parse_dither_word(args.value_or("-d", "none"));
    if (!dither) return failed(std::move(read), one_of_message("-d", DITHER_METHODS));
    conversion.dither = *dither;

    // By default one full set of the mode.
    const auto nchars_value = args.value("-nchars");
    const auto nchars =
        parse_integer(nchars_value.value_or(std::to_string(set_capacity(conversion.mode))));
    if (!nchars) return failed(std::move(read), "-nchars must be an integer.");
    if (!budget_in_range(nchars->value))
        return failed(std::move(read), budget_range_message("-nchars", nchars->text));
    conversion.max_chars = static_cast<int>(nchars->value);
    if (args.has("-unrestricted")) {
        if (nchars_value) read.notes.push_back("  note: -unrestricted overrides -nchars");
        conversion.max_chars = c64::MAX_CHARS;
    }
    conversion.max_chars = applied_budget(conversion.mode, conversion.max_chars);

    const std::string format = lower(args.value_or("-f", "b"));
    if (format != "b" && format != "t")
        return failed(std::move(read), "-f must be b (binary) or t (text/KickAssembler)");
    s.format = format == "t" ? ExportFormat::Source : ExportFormat::Binary;

    const auto syntax = parse_source_syntax(args.value_or("-asm", "kick"));
    if (!syntax) return failed(std::move(read), one_of_message("-asm", SOURCE_SYNTAXES));
    s.exports.syntax = *syntax;

    if (const auto crop = args.value("-crop")) {
        s.exports.crop = parse_crop(*crop);
        if (!s.exports.crop)
            return failed(std::move(read), "-crop must be four comma-separated integers: L,R,T,B");
    }

    const std::string guess = lower(args.value_or("-g", "true"));
    s.guess = guess != "false" && guess != "0" && guess != "no";

    if (!s.guess) {
        int* targets[] = {&conversion.bg, &conversion.mc0, &conversion.mc1};
        const char* options[] = {"-bg", "-mc0", "-mc1"};
        for (int k = 0; k < 3; ++k) {
            const auto colour = parse_integer(args.value_or(options[k], "0"));
            if (!colour || colour->value < 0 || colour->value > c64::LAST_COLOUR)
                return failed(std::move(read), "-bg / -mc0 / -mc1 must be integers 0-15.");
            *targets[k] = static_cast<int>(colour->value);
        }
    }

    s.prefix = output_prefix(args.value_or("-o", s.input));

    if (const auto border = args.value("-c64-border")) {
        const auto value = parse_integer(*border);
        if (!value) return failed(std::move(read), "-c64-border must be an integer 0-15.");
        s.c64_border = to_int(value->value);
    }

    conversion.one_to_one = args.has("-1to1");
    conversion.optimise = args.has("-optimise");
    if (conversion.optimise && conversion.one_to_one)
        read.notes.push_back("  note: -optimise has no effect with -1to1");
    conversion.inline_sheet = args.has("-inline");
    s.exports.compress_d800 = args.has("-compress");
    s.c64 = args.has("-c64");
    s.img = args.has("-img");
    read.settings = std::move(s);
    return read;
}

}  // namespace tessel::cli
