// The command-line front end: reads the options, validates them in a fixed order, guesses
// the shared colours, converts with a progress line and writes the exports.

#include "tessel/cli.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/png.h"
#include "tessel/version.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// ---- Help ----

constexpr std::string_view HELP_BEFORE_VERSION = "KARVO v";
// The defaults and limits are plain text, not built from constants, so a change to a default in
// read_settings or to a limit in Converter has to be repeated here by hand. _help prints VERSION
// directly in front of this string, which is why it starts in the middle of a line.
constexpr std::string_view HELP_AFTER_VERSION = R"( - Mosaikon — command line usage

  -i <path>        Input PNG file (required)
  -s <mode>        Screen mode: MC | HI | ECM  (default: MC)
  -g <bool>        Guess colours: true | false  (default: true)
  -bg <0-15>       Background colour index (ignored if -g true)
  -mc0 <0-15>      MC0 colour index        (ignored if -g true)
  -mc1 <0-15>      MC1 colour index        (ignored if -g true)
  -nchars <n>      Max unique characters, 1-2048
                   (default: 256 / 64 for ECM). Over 256 the
                   charset spans several C64 charsets: every export still
                   works, but the char map goes out as 2 bytes per block
                   and -c64 is unavailable.
  -unrestricted    Use as many characters as the image needs, i.e.
                   -nchars 2048 (ECM still caps at 64). Overrides
                   -nchars. Same as the GUI's "unrestricted" tickbox.
  -d <method>      Dithering: none | floyd | atkinson | diffuse | levenshtein
                   (default: none)
  -f <fmt>         Export format: b (binary) | t (text/KickAssembler)
                   (default: b)
  -o <path>        Output path prefix (default: same as input)
  -crop <L,R,T,B>  Crop to block range (0-indexed, e.g. 2,37,1,23).
                   For -c64, cropped-out blocks are zero-filled in place
                   rather than repositioning the image.
  -1to1            1:1 conversion — no character reuse: every block gets
                   its own charset slot, even if its pattern duplicates an
                   earlier one. The image's block count must fit in -nchars.
  -inline          Inline char map export (one row)
  -compress        Compress D800 map (pack 2 nibbles per byte)
  -c64             Export C64 executable (.prg)
  -c64-border <n>  Border colour index for C64 export (default: same as BG)
  -img             Export output image and character sheet as PNG
  -h               Show this help

Exported files (prefix = output path or input filename without extension):
  <prefix>_charset.bin/.asm   Charset data
  <prefix>_charmap.bin/.asm   Character map
  <prefix>_d800.bin/.asm      D800 / colour-RAM map
  <prefix>.prg                C64 executable  (if -c64)
  <prefix>_output.png         Reconstructed image  (if -img)
  <prefix>_sheet.png          Character sheet  (if -img))";

// ---- Option words and tables ----

struct DitherWord {
    // Must be lower case, because read_settings lowers the typed word before comparing it.
    std::string_view word;
    // The spelling Converter::convert receives. It compares "Levenshtein" exactly, so a changed
    // spelling here would quietly turn off that way of choosing substitutes.
    std::string_view method;
};

// The order is also the order of the words in the -d error message.
constexpr std::array<DitherWord, 5> DITHER_MAP{{
    {"none", "None"},
    {"floyd", "Floyd-Steinberg"},
    {"atkinson", "Atkinson"},
    {"diffuse", "Diffuse"},
    {"levenshtein", "Levenshtein"},
}};

// Overwrites the progress line with blanks and returns to its start.
const std::string ERASE_PROGRESS = "\r" + std::string(24, ' ') + "\r";

// The argument list as the options see it.
class Arguments {
  public:
    // Keeps only a reference, so the vector has to outlive this object. CLI::run satisfies that by
    // holding both for the length of the call.
    explicit Arguments(const std::vector<std::string>& args) : _args(args) {}

    // The argument after the first occurrence of the option word, whatever it is; nothing
    // when the word is missing, last, or followed by an empty argument.
    std::optional<std::string> value(std::string_view option) const {
        // The scan doesn't tell options from values: with "-o -s HI", the value of -o is "-s" and
        // the value of -s is "HI". When an option is repeated the first one wins, so "-s HI -s MC"
        // gives "HI". The end test must come before std::next, which may not step past the end.
        const auto found = std::find(_args.begin(), _args.end(), option);
        if (found == _args.end() || std::next(found) == _args.end() || std::next(found)->empty())
            return std::nullopt;
        return *std::next(found);
    }

    // An option typed without a usable value falls back just like a missing one, so a trailing
    // "-s" silently means the default mode.
    std::string value_or(std::string_view option, std::string_view fallback) const {
        return value(option).value_or(std::string(fallback));
    }

    // A switch counts wherever its word stands, also as another option's value.
    bool has(std::string_view word) const {
        // Whole words are compared, so "-c64-border" alone does not switch on "-c64".
        return std::find(_args.begin(), _args.end(), word) != _args.end();
    }

  private:
    const std::vector<std::string>& _args;
};

// Changes ASCII letters only and ignores the locale. The bytes of UTF-8 characters lie outside a-z
// and pass through untouched.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The ASCII counterpart of upper, used for option values that are matched against lower-case
// words.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Unlike std::isspace this does not depend on the locale and accepts negative char values, which
// occur when raw file bytes are tested for the PPM format.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text, so it is valid only as long as that text lives.
std::string_view strip(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal integer as typed: white space around it and a sign are allowed.
struct Integer {
    long long value = 0;  // saturated far beyond every range checked here
    std::string text;     // canonical decimal form, for messages ("+007" gives "7")
};

// Accepts optional white space, at most one sign and then digits only: " -12 " parses, while "-
// 12", "1 2", "0x10" and "3.5" give nothing. The digits are copied into the result, so the
// argument may be a temporary string.
std::optional<Integer> parse_integer(std::string_view typed) {
    std::string_view text = strip(typed);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The empty test is needed because all_of is true for an empty range, so "" or a lone "-"
    // would otherwise pass as a number and size() - 1 below would wrap around.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Drops leading zeros but always leaves one digit. "007" loses two characters and becomes "7";
    // for "000" nothing but zeros is found, so the limit size() - 1 = 2 applies and "0" remains.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    constexpr long long LIMIT = 1LL << 40;
    long long magnitude = 0;
    // Capping after each digit keeps the product at or below ten times LIMIT, far inside long
    // long, so input of any length cannot overflow.
    for (char c : text)
        magnitude = std::min(LIMIT, magnitude * 10 + (c - '0'));
    // Prevents "-0" from appearing as a negative number in messages; its canonical text is "0".
    const bool zero = text == "0";
    return Integer{negative ? -magnitude : magnitude,
                   (negative && !zero ? "-" : "") + std::string(text)};
}

// Clamps before narrowing, since a bare cast could turn a huge number into a plausible one:
// 4294967297 would typically become 1, but here it becomes 2147483647.
int to_int(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// "L,R,T,B": exactly four integers, white space around each allowed.
std::optional<CropRect> parse_crop(std::string_view text) {
    std::vector<int> values;
    // Each round takes the text up to the next comma, and the last round takes the rest. An empty
    // piece is no integer, so "1,2,3," and "1,,2,3" are rejected inside the loop, not by the count
    // check.
    while (true) {
        const std::size_t comma = text.find(',');
        // Without a further comma the length is npos, and substr then runs to the end of the text.
        const auto piece = parse_integer(text.substr(0, comma));
        if (!piece) return std::nullopt;
        values.push_back(to_int(piece->value));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (values.size() != 4) return std::nullopt;
    // The order and range of the edges are not checked, because the size of the image in blocks is
    // unknown at this point; clamp_crop settles both later.
    return CropRect{values[0], values[1], values[2], values[3]};
}

// The path without the extension of its last component. Dots that begin the component
// don't count, so ".hidden" and "out/..cfg" keep their names.
std::string output_prefix(const std::string& path) {
#ifdef _WIN32
    // Windows accepts both slashes as separators, so the later of the two starts the last
    // component.
    const std::size_t separator = path.find_last_of("/\\");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    // Finds the first character of the component that is not a dot. There is none for "..", or for
    // a path that ends in a separator, and such a path is returned unchanged.
    const std::size_t name = path.find_first_not_of('.', start);
    if (name == std::string::npos) return path;
    // The search covers the whole path, so the dot may belong to a directory; it then lies before
    // name and is ignored, as in "a.b/c". Only the last extension goes: "out/pic.v2.png" becomes
    // "out/pic.v2".
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > name ? path.substr(0, dot) : path;
}

// Decides whether run_settings shows progress. Output sent to a file or pipe gets no carriage
// returns or repeated percentages.
bool stdout_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

// Does not flush, so a caller that starts long work afterwards must flush for the line to be seen
// in time.
void say(std::string_view line) {
    std::cout << line << '\n';
}

// Errors go to standard output like the other messages. The result is the exit code, so run and
// run_settings can return the call directly, while read_settings ignores it and returns nothing.
int fail(std::string_view message) {
    std::cout << "Error: " << message << '\n' << std::flush;
    return 1;
}

// The values of the blocks inside the crop, row by row. The crop is clamped to the block
// grid first, so it always keeps at least one block.
CropRect clamp_crop(const CropRect& crop, int chars_x, int chars_y) {
    CropRect clamped;
    // Left is settled before right, and top before bottom, because each clamped edge is the lower
    // bound of its partner. On a grid 40 blocks wide, left 50 and right 10 become 39 and 39, a
    // single column. The grid must have at least one block each way, or the clamp bounds would be
    // reversed.
    clamped.left = std::clamp(crop.left, 0, chars_x - 1);
    clamped.right = std::clamp(crop.right, clamped.left, chars_x - 1);
    clamped.top = std::clamp(crop.top, 0, chars_y - 1);
    clamped.bottom = std::clamp(crop.bottom, clamped.top, chars_y - 1);
    return clamped;
}

// Expects exactly one value per block in row order. Without a crop the whole map is returned as a
// copy.
std::vector<int> _cli_crop(const std::vector<int>& values, const std::optional<CropRect>& crop,
                           int chars_x, int chars_y) {
    if (!crop) return values;
    const CropRect c = clamp_crop(*crop, chars_x, chars_y);
    std::vector<int> kept;
    // Right and bottom are inclusive, hence the + 1: columns 2 to 37 and rows 1 to 23 keep 36 × 23
    // = 828 values.
    kept.reserve(static_cast<std::size_t>(c.right - c.left + 1) * (c.bottom - c.top + 1));
    for (int row = c.top; row <= c.bottom; ++row)
        for (int column = c.left; column <= c.right; ++column)
            kept.push_back(values[static_cast<std::size_t>(row) * chars_x + column]);
    return kept;
}

// A KickAssembler file of the whole conversion's header and the (cropped) values.
std::string kas_file(const Converter& converter, std::string_view var_name,
                     const std::vector<int>& values) {
    std::string lines;
    for (const std::string& line : converter._kas_header()) {
        lines += line;
        lines += '\n';
    }
    lines += Converter::_kas_list(var_name, values);
    return as_text_file(lines);
}

// ---- Reading the image's first bytes ----

constexpr std::size_t SNIFF_SIZE = 512;

// The length of the magic comes from the view. A plain literal ends at its first zero byte, so
// callers whose magic contains one pass an explicit length.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic, std::size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    // The cast matters where char is signed: there '\xFF' is -1 and would never equal the byte
    // 255.
    for (std::size_t i = 0; i < magic.size(); ++i)
        if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
    return true;
}

// Does no bounds check: the caller must guarantee four bytes from at. Each byte is widened to 32
// unsigned bits first, so shifting by 24 cannot run into the sign bit of an int.
std::uint32_t read_be32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Needs the same guarantee from its caller. The BMP test reads at offset 14 and therefore asks for
// at least 18 bytes.
std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at + 3]} << 24 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 1]} << 8 | bytes[at];
}

// HEIF containers (ISO base media files of still images) by their ftyp brands: "AVIF" or
// "HEIF" when a brand tells, "" for a HEIF image of another coding, nothing for other media.
std::optional<std::string> heif_format(std::span<const std::uint8_t> bytes) {
    // The box states its own size, which is capped at the bytes in hand so that the brand loop
    // cannot read past the sniffed data.
    const std::size_t box_size = std::min<std::size_t>(read_be32(bytes, 0), bytes.size());
    std::vector<std::string_view> brands;
    auto brand_at = [&](std::size_t at) {
        return std::string_view(reinterpret_cast<const char*>(bytes.data() + at), 4);
    };
    // The major brand stands at offset 8 and the compatible brands start at 16; the four bytes
    // between them are the minor version, not a brand. A box smaller than 20 bytes contributes its
    // major brand only.
    if (bytes.size() >= 12) brands.push_back(brand_at(8));
    for (std::size_t at = 16; at + 4 <= box_size; at += 4)
        brands.push_back(brand_at(at));
    auto any_of = [&](std::initializer_list<std::string_view> names) {
        return std::any_of(brands.begin(), brands.end(), [&](std::string_view brand) {
            return std::find(names.begin(), names.end(), brand) != names.end();
        });
    };
    // Specific brands are tested before the general ones, since a file may list both: a major
    // brand "mif1" with a compatible "avif" is reported as AVIF.
    if (any_of({"avif", "avis"})) return "AVIF";
    if (any_of({"heic", "heix", "heim", "heis", "hevc", "hevx"})) return "HEIF";
    if (any_of({"mif1", "msf1"})) return "";
    return std::nullopt;
}

// The image library's name of a picture format other than PNG, found by its magic bytes:
// "" for an image whose format has no name, nothing for a file that is no image.
std::optional<std::string> foreign_image_format(std::span<const std::uint8_t> bytes) {
    // The answer for an ftyp file is final. An MP4 video has this box too, matches none of the
    // image brands and so counts as no image.
    if (bytes.size() >= 12 && starts_with(bytes, "ftyp", 4)) return heif_format(bytes);
    if (starts_with(bytes, "\xFF\xD8\xFF")) return "JPEG";
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) return "GIF";
    // Two letters alone would match ordinary text that begins with "BM", so the size of the header
    // that follows the 14-byte file header must also be a known one.
    if (starts_with(bytes, "BM") && bytes.size() >= 18) {
        const std::uint32_t dib = read_le32(bytes, 14);
        if (dib == 12 || dib == 40 || dib == 52 || dib == 56 || dib == 64 || dib == 108 ||
            dib == 124)
            return "BMP";
    }
    // Classic TIFF and BigTIFF, each in little-endian and big-endian order. The explicit length 4
    // keeps the zero bytes in the comparison.
    if (starts_with(bytes, std::string_view("II*\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0*", 4)) ||
        starts_with(bytes, std::string_view("II+\0", 4)) ||
        starts_with(bytes, std::string_view("MM\0+", 4)))
        return "TIFF";
    // RIFF also wraps sound and video, so the form type at offset 8 has to match as well.
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return "WEBP";
    // Bytes 4 and 5 hold the number of images. Requiring a non-zero count keeps files that merely
    // start with a run of small values from passing as icons.
    if (bytes.size() >= 6 && bytes[4] + bytes[5] != 0) {
        if (starts_with(bytes, std::string_view("\0\0\1\0", 4))) return "ICO";
        if (starts_with(bytes, std::string_view("\0\0\2\0", 4))) return "CUR";
    }
    // The white space after the digit is part of the test, so text such as "P1x" is not taken for
    // a picture.
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
        is_blank(static_cast<char>(bytes[2])))
        return "PPM";
    if (starts_with(bytes, "qoif")) return "QOI";
    if (starts_with(bytes, std::string_view("8BPS\0\1", 6))) return "PSD";
    if (starts_with(bytes, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) ||
        starts_with(bytes, "\xFF\x4F\xFF\x51"))
        return "JPEG2000";
    if (starts_with(bytes, "DDS ")) return "DDS";
    // One leading byte is weak evidence, so the version, the encoding and the bits per pixel must
    // all be plausible too.
    if (bytes.size() >= 4 && bytes[0] == 0x0A && bytes[1] <= 5 && bytes[1] != 1 && bytes[2] == 1 &&
        (bytes[3] == 1 || bytes[3] == 2 || bytes[3] == 4 || bytes[3] == 8))
        return "PCX";
    // Besides the two magic bytes, the storage flag must be 0 or 1 and the bytes per channel 1 or
    // 2.
    if (bytes.size() >= 4 && bytes[0] == 0x01 && bytes[1] == 0xDA && bytes[2] <= 1 &&
        (bytes[3] == 1 || bytes[3] == 2))
        return "SGI";
    if (starts_with(bytes, "icns")) return "ICNS";
    return std::nullopt;
}

// The first bytes of the file, or the system's reason why it cannot be read.
struct Sniffed {
    // Holds at most SNIFF_SIZE bytes, and fewer for a shorter file. It is empty whenever error is
    // set.
    std::vector<std::uint8_t> bytes;
    // Empty on success. A file of zero length leaves both fields empty, so empty bytes alone do
    // not mean a failure.
    std::string error;
};

Sniffed read_first_bytes(const fs::path& path) {
    Sniffed result;
    std::error_code ec;
    // Tested before opening because some systems let fopen open a directory and fail only on
    // reading. The error_code overload doesn't throw; for a missing path it returns false, and
    // fopen below then supplies the reason.
    if (fs::is_directory(path, ec)) {
        result.error = std::strerror(EISDIR);
        return result;
    }
#ifdef _WIN32
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) {
        result.error = std::strerror(errno);
        return result;
    }
    // Closes the file on both ways out below, the read error and the normal return.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    result.bytes.resize(SNIFF_SIZE);
    const std::size_t n = std::fread(result.bytes.data(), 1, SNIFF_SIZE, file);
    // A short read is normal for a small file, so only ferror tells a real failure from the end of
    // the file.
    if (n < SNIFF_SIZE && std::ferror(file)) {
        result.error = std::strerror(errno);
        result.bytes.clear();
        return result;
    }
    // Cuts off the unread tail, so that the size checks in the format tests see the true length
    // and not zero padding.
    result.bytes.resize(n);
    return result;
}

// ---- The run ----

struct Settings {
    std::string input;
    // Upper case once read_settings has run, which the exact comparisons here and in
    // parse_screen_mode rely on.
    std::string mode;
    std::string method;
    // Between 1 and Converter::MAX_CHARS after validation, and never above the ECM limit in ECM
    // mode.
    int budget = 0;
    bool text_format = false;
    // Edges as typed, not yet fitted to the image. Each use in this file clamps them against the
    // converted block grid.
    std::optional<CropRect> crop;
    bool guess = true;
    // Taken from the options only when guess is false; otherwise guess_colours sets them before
    // the conversion.
    int bg = 0, mc0 = 0, mc1 = 0;
    std::string prefix;
    // Any negative number stands for "same as the background".
    int c64_border = -1;
    bool one_to_one = false;
    bool inline_sheet = false;
    bool compress = false;
    bool c64 = false;
    bool img = false;
};

// Validation in the documented order. Prints the first failure and returns nothing.
std::optional<Settings> read_settings(const Arguments& args) {
    Settings s;
    // The input is checked first, including a read of the file's first bytes, so a bad image is
    // reported before any mistake in the other options.
    const auto input = args.value("-i");
    if (!input) {
        say("Error: -i <input.png> is required.");
        CLI::_help();
        return std::nullopt;
    }
    s.input = *input;
    if (const auto problem = CLI::_validate_image(s.input)) {
        fail(*problem);
        return std::nullopt;
    }

    // The typed case doesn't matter, but the error message shows the upper-case form, not the
    // original spelling.
    s.mode = upper(args.value_or("-s", "MC"));
    if (s.mode != "MC" && s.mode != "HI" && s.mode != "ECM") {
        fail("-s must be MC, HI or ECM (got '" + s.mode + "')");
        return std::nullopt;
    }
    const bool ecm = s.mode == "ECM";

    const std::string word = lower(args.value_or("-d", "none"));
    const auto dither = std::find_if(DITHER_MAP.begin(), DITHER_MAP.end(),
                                     [&](const DitherWord& d) { return d.word == word; });
    if (dither == DITHER_MAP.end()) {
        std::string words;
        for (const DitherWord& d : DITHER_MAP)
            words += (words.empty() ? "" : ", ") + std::string(d.word);
        fail("-d must be one of: " + words);
        return std::nullopt;
    }
    s.method = std::string(dither->method);

    const auto nchars_value = args.value("-nchars");
    // The default depends on the mode, so -s has to be read before this line.
    const auto nchars = parse_integer(nchars_value.value_or(ecm ? "64" : "256"));
    if (!nchars) {
        fail("-nchars must be an integer.");
        return std::nullopt;
    }
    // Checked even when -unrestricted will replace the number, so a bad -nchars always fails. The
    // message uses the text form because the value may have been saturated.
    if (nchars->value < 1 || nchars->value > Converter::MAX_CHARS) {
        fail("-nchars must be between 1 and " + std::to_string(Converter::MAX_CHARS) + " (" +
             std::to_string(Converter::MAX_CHARSETS) + " C64 charsets of " +
             std::to_string(Converter::CHARS_PER_SET) + ") — got " + nchars->text + ".");
        return std::nullopt;
    }
    s.budget = static_cast<int>(nchars->value);
    if (args.has("-unrestricted")) {
        if (nchars_value) say("  note: -unrestricted overrides -nchars");
        s.budget = Converter::MAX_CHARS;
    }
    // Comes after -unrestricted so that the ECM limit holds for both sources of the budget. A
    // larger -nchars is lowered here without a message.
    if (ecm) s.budget = std::min(s.budget, Converter::ECM_MAX_CHARS);

    const std::string format = lower(args.value_or("-f", "b"));
    if (format != "b" && format != "t") {
        fail("-f must be b (binary) or t (text/KickAssembler)");
        return std::nullopt;
    }
    s.text_format = format == "t";

    // A -crop without a value counts as absent and the whole image is exported; only a malformed
    // value is an error.
    if (const auto crop = args.value("-crop")) {
        s.crop = parse_crop(*crop);
        if (!s.crop) {
            fail("-crop must be four comma-separated integers: L,R,T,B");
            return std::nullopt;
        }
    }

    const std::string guess = lower(args.value_or("-g", "true"));
    // Only these three words turn guessing off. Anything else counts as true, even "off".
    s.guess = guess != "false" && guess != "0" && guess != "no";

    // With guessing on, the colour options are not even parsed, so "-bg 99" passes unnoticed.
    if (!s.guess) {
        // The two arrays run in parallel: targets[k] receives the value of options[k], so a new
        // colour has to be added to both at the same position.
        int* targets[] = {&s.bg, &s.mc0, &s.mc1};
        const char* options[] = {"-bg", "-mc0", "-mc1"};
        for (int k = 0; k < 3; ++k) {
            const auto colour = parse_integer(args.value_or(options[k], "0"));
            if (!colour || colour->value < 0 || colour->value > 15) {
                fail("-bg / -mc0 / -mc1 must be integers 0-15.");
                return std::nullopt;
            }
            *targets[k] = static_cast<int>(colour->value);
        }
    }

    // The extension is removed from an explicit -o as well: "-o pic.v2" writes files that begin
    // with "pic".
    s.prefix = output_prefix(args.value_or("-o", s.input));

    if (const auto border = args.value("-c64-border")) {
        const auto value = parse_integer(*border);
        if (!value) {
            fail("-c64-border must be an integer 0-15.");
            return std::nullopt;
        }
        // No range test here: run_settings treats a negative number as if the option were missing.
        // Narrowing through to_int keeps a huge number huge instead of letting it wrap into the
        // valid range.
        s.c64_border = to_int(value->value);
    }

    s.one_to_one = args.has("-1to1");
    s.inline_sheet = args.has("-inline");
    s.compress = args.has("-compress");
    s.c64 = args.has("-c64");
    s.img = args.has("-img");
    return s;
}

// Stores the shared colours in the settings and returns the four ECM backgrounds for convert, so
// the caller needs both. Errors from the guessing functions pass through to run_settings.
Converter::EcmBackgrounds guess_colours(Settings& s) {
    say("Guessing colours for " + s.mode + " mode…");
    if (s.mode == "MC") {
        const McGuess g = Converter::guess_mc_colours(s.input);
        s.bg = g.bg;
        s.mc0 = g.mc0;
        s.mc1 = g.mc1;
        say("  BG=" + std::to_string(g.bg) + "  MC0=" + std::to_string(g.mc0) +
            "  MC1=" + std::to_string(g.mc1) + "  (" + std::to_string(g.score) + "/" +
            std::to_string(g.total) + " blocks valid)");
        // Only the first entry means something outside ECM, but convert range-checks all four in
        // every mode, so the rest must be valid indices.
        return {s.bg, 0, 0, 0};
    }
    // These modes use no MC colours, yet convert checks both regardless of the mode, so they get a
    // valid index.
    s.mc0 = 0;
    s.mc1 = 0;
    if (s.mode == "HI") {
        const HiGuess g = Converter::guess_hi_colours(s.input);
        s.bg = g.bg;
        say("  BG=" + std::to_string(g.bg) + "  (image fits HI in " + std::to_string(g.score) +
            "/" + std::to_string(g.total) + " blocks, i.e. having <=2 colours)");
        return {s.bg, 0, 0, 0};
    }
    const EcmGuess g = Converter::guess_ecm_colours(s.input);
    // BG0 goes into the settings too, because convert takes the plain background as a separate,
    // checked argument.
    s.bg = g.bg0;
    say("  BG0=" + std::to_string(g.bg0) + " BG1=" + std::to_string(g.bg1) +
        " BG2=" + std::to_string(g.bg2) + " BG3=" + std::to_string(g.bg3) + "  (" +
        std::to_string(g.score) + "/" + std::to_string(g.total) + " blocks valid)");
    return {g.bg0, g.bg1, g.bg2, g.bg3};
}

// Writes the charset, the character map and the colour map in one of two formats. Only the two
// maps are cropped; the charset stays whole, so the map entries need no renumbering.
void write_maps(const Converter& converter, const Settings& s) {
    const std::vector<int> char_map =
        _cli_crop(converter._encoded_char_map(), s.crop, converter.chars_x, converter.chars_y);
    std::vector<int> d800 = _cli_crop(converter._exported_d800_map(false), s.crop,
                                      converter.chars_x, converter.chars_y);
    // Packing has to follow the crop. Once two values share a byte, the one-value-per-block
    // indexing of _cli_crop no longer holds.
    if (s.compress) d800 = Converter::pack_d800_nibbles(d800);

    const std::string ext = s.text_format ? ".asm" : ".bin";
    if (s.text_format) {
        converter.save_charset_asm(s.prefix + "_charset.asm");
        write_file_atomic(s.prefix + "_charmap.asm",
                          kas_file(converter, "character_map", char_map));
        write_file_atomic(s.prefix + "_d800.asm", kas_file(converter, "d800_map", d800));
    } else {
        converter.save_bin(s.prefix + "_charset.bin");
        // Asks about the same cropped values that are written below, not about the whole map.
        if (Converter::map_entry_size(char_map) == 2) {
            // Rounds up: with 256 characters per set, 300 characters give (300 + 255) / 256 = 2
            // sets.
            const int sets =
                (converter.n_chars + Converter::CHARS_PER_SET - 1) / Converter::CHARS_PER_SET;
            say("  note: " + std::to_string(converter.n_chars) + " chars spans " +
                std::to_string(sets) +
                " charsets, so the char map is 2 bytes/block (little-endian: low = char, high "
                "= charset)");
        }
        write_file_atomic(s.prefix + "_charmap.bin", Converter::map_to_bytes(char_map));
        std::vector<std::uint8_t> d800_bytes(d800.begin(), d800.end());
        write_file_atomic(s.prefix + "_d800.bin", d800_bytes);
    }
    say("  Saved: " + s.prefix + "_charset" + ext + ", " + s.prefix + "_charmap" + ext + ", " +
        s.prefix + "_d800" + ext);
}

// Works on a copy of the output image, so the crop leaves the converter's own picture intact. The
// character sheet ignores the crop and shows the whole charset.
void write_pictures(const Converter& converter, const Settings& s) {
    RgbImage output = converter.output_img;
    if (s.crop) {
        const CropRect c = clamp_crop(*s.crop, converter.chars_x, converter.chars_y);
        // Turns inclusive block edges into pixel edges. Columns 2 to 37 become 16 and 304, where
        // 304 is one past the last kept pixel; without the + 1 the last column and row would be
        // lost.
        output = crop_image(output, c.left * BLOCK_SIZE, c.top * BLOCK_SIZE,
                            (c.right + 1) * BLOCK_SIZE, (c.bottom + 1) * BLOCK_SIZE);
    }
    save_png(output, s.prefix + "_output.png");
    save_png(converter._render_sheet(s.inline_sheet), s.prefix + "_sheet.png");
    say("  Saved: " + s.prefix + "_output.png, " + s.prefix + "_sheet.png");
}

// Runs the stages in order: guess, convert, export. Each has its own handler, so a failure is
// printed once, ends the run with 1 and skips the later stages.
int run_settings(Settings& s) {
    // Without guessing, only BG0 can be chosen by option; the other three ECM backgrounds are
    // index 0.
    Converter::EcmBackgrounds ecm_bgs{s.bg, 0, 0, 0};
    try {
        if (s.guess) ecm_bgs = guess_colours(s);
    } catch (const Error& e) {
        return fail(e.what());
    }

    say("Converting (" + s.mode + ", dither=" + s.method +
        ", max_chars=" + std::to_string(s.budget) + (s.one_to_one ? ", 1:1" : "") + ")…");
    // The conversion may take a while, and say leaves its line in the buffer.
    std::cout << std::flush;

    const bool terminal = stdout_is_terminal();
    int shown_percent = -1;
    // Stays empty when the output is no terminal; convert tests it before each call.
    Converter::ProgressCallback progress;
    if (terminal) {
        // Every report would print the same line again; only a new percentage is written.
        progress = [&shown_percent](int done, int total) {
            // The product is formed in long long, as done * 100 could overflow an int. It rounds
            // down, so 3 of 8 shows 37, and 100 appears only when all blocks are done.
            const int percent =
                total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
            if (percent == shown_percent) return;
            shown_percent = percent;
            std::cout << "\r  converting… " << percent << '%' << std::flush;
        };
    }

    // Declared outside the try block because the exports below read its results.
    Converter converter;
    try {
        converter.convert(s.input, s.mode, s.bg, s.mc0, s.mc1, s.budget, s.method, ecm_bgs,
                          s.inline_sheet, s.one_to_one, progress);
    } catch (const Error& e) {
        // The progress line has no line break, so the message would be appended to it. At its
        // longest, "  converting… 100%", it takes 18 columns, which the 24 blanks cover.
        if (terminal) std::cout << ERASE_PROGRESS;
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        // CLI::run catches this as well, but only here can the progress line be erased first.
        if (terminal) std::cout << ERASE_PROGRESS;
        return fail("out of memory");
    }
    if (terminal) std::cout << ERASE_PROGRESS;
    // The size shown is that of the padded image, in whole blocks: a picture 321 pixels wide is
    // reported as 328.
    say("  " + std::to_string(converter.n_chars) + " unique chars, " +
        std::to_string(converter.img_w) + "×" + std::to_string(converter.img_h));

    // The exports run one after another, and nothing here removes earlier files, so after a
    // failure those already saved remain.
    try {
        write_maps(converter, s);
        if (s.img) write_pictures(converter, s);
        if (s.c64) {
            // A negative border means the background: BG0 in ECM. save_prg clamps above 15.
            const int background = s.mode == "ECM" ? converter.ecm_bgs[0] : converter.bg;
            // Zero is a real colour index, so only negative numbers select the background.
            const int border = s.c64_border >= 0 ? s.c64_border : background;
            const std::string path = s.prefix + ".prg";
            // Passes the crop itself, not cropped maps, because in the executable the kept blocks
            // stay at their place on the screen.
            converter.save_prg(path, border, std::nullopt, std::nullopt, s.crop);
            say("  Saved: " + path);
        }
    } catch (const Error& e) {
        return fail(e.what());
    }
    say("Done.");
    return 0;
}

}  // namespace

void CLI::_help() {
    std::cout << '\n'
              << HELP_BEFORE_VERSION << VERSION << HELP_AFTER_VERSION << "\n\n"
              << std::flush;
}

// Returns nothing for an acceptable file, otherwise the message without the "Error: " prefix,
// which fail adds.
std::optional<std::string> CLI::_validate_image(const fs::path& path) {
    const Sniffed file = read_first_bytes(path);
    if (!file.error.empty()) return "Could not open image: " + file.error;
    if (has_png_signature(file.bytes)) {
        // Only the header is read here; damage further on is the decoder's to report.
        try {
            // The result is dropped; what counts is whether the call throws. The sniffed bytes are
            // enough, since the signature and header chunk of a PNG end at byte 33.
            read_png_header(file.bytes);
            return std::nullopt;
        } catch (const ImageError&) {
            return "this file is not an image - only PNG input is supported.";
        }
    }
    // Two different empty cases: no value means that no picture format was recognised, while an
    // empty name means a picture whose format cannot be named.
    const auto format = foreign_image_format(file.bytes);
    if (!format) return "this file is not an image - only PNG input is supported.";
    return "not a PNG file (this is " + (format->empty() ? "unknown format" : *format) +
           ") - only PNG input is supported.";
}

// Returns nothing when only the help was asked for, otherwise the exit code. The help check comes
// first, so -h anywhere overrides the other options, valid or not.
std::optional<int> CLI::run(const std::vector<std::string>& args) {
    const Arguments arguments(args);
    if (args.empty() || arguments.has("-h")) {
        _help();
        return std::nullopt;
    }
    try {
        auto settings = read_settings(arguments);
        // read_settings has already printed the reason, so nothing more is said here.
        if (!settings) return 1;
        const int code = run_settings(*settings);
        std::cout << std::flush;
        return code;
    } catch (const std::bad_alloc&) {
        // Must stand before the std::exception handler, which would also match bad_alloc and print
        // the library's text instead.
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace tessel
