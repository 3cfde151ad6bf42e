// The conversion pipeline: load, pad, process every block, choose its character, render.

#include "tessel/converter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "tessel/converter_search.h"
#include "tessel/encoding.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"
#include "tessel/png.h"
#include "tessel/screen.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Shows the rejected number next to the limits. Callers other than the command line reach convert
// without the -nchars check, so the limit is enforced there again.
std::string budget_message(int max_chars) {
    return "Max chars must be between 1 and " + std::to_string(Converter::MAX_CHARS) + " (" +
           std::to_string(Converter::MAX_CHARSETS) + " C64 charsets of " +
           std::to_string(Converter::CHARS_PER_SET) + ") — got " + std::to_string(max_chars) + ".";
}

std::string one_to_one_message(int total, int chars_x, int chars_y, int max_chars) {
    return "1:1 conversion needs one character per block — this image has " +
           std::to_string(total) + " blocks (" + std::to_string(chars_x) + "×" +
           std::to_string(chars_y) + ") but max chars is " + std::to_string(max_chars) + ".";
}

// Throws instead of clamping. Callers rely on it before they use the value as an index into
// Palette::RGB.
void check_colour(const char* what, int value) {
    if (!Palette::is_index(value))
        throw ConversionError(std::string(what) + " must be a colour index 0-15 — got " +
                              std::to_string(value) + ".");
}

bool counts_as_transparent(const PngInfo& info) {
    return info.colour_type == PngColourType::GreyAlpha ||
           info.colour_type == PngColourType::Rgba ||
           (info.colour_type == PngColourType::Indexed && info.has_trns);
}

// Source over an opaque backdrop, rounded to the nearest 8-bit value.
RgbImage composite_over(const DecodedPng& rgba, const std::array<float, 3>& backdrop) {
    RgbImage out(rgba.width, rgba.height);
    // Widened before multiplying, so that the pixel count of a large image doesn't overflow an
    // int.
    const std::size_t n = static_cast<std::size_t>(rgba.width) * rgba.height;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* src = &rgba.pixels[i * 4];
        const unsigned alpha = src[3];
        for (int ch = 0; ch < 3; ++ch) {
            // The palette stores its channels as floats; the blend is done in whole numbers.
            const unsigned back = static_cast<unsigned>(backdrop[ch]);
            // Adding 127, about half the divisor, rounds to nearest: 201 at alpha 128 over 0 gives
            // (25728 + 127) / 255 = 101, where plain division gives 100. Alpha 0 yields exactly
            // the backdrop and alpha 255 exactly the source, and the result never exceeds 255.
            out.pixels[i * 3 + ch] =
                static_cast<std::uint8_t>((src[ch] * alpha + back * (255 - alpha) + 127) / 255);
        }
    }
    return out;
}

// The picture grown to whole blocks, the new pixels right and below in the fill colour.
RgbImage pad_to_blocks(RgbImage image, const std::array<float, 3>& fill) {
    // Rounds up to a multiple of 8: 321 becomes 328, while 320 stays 320.
    const int w = (image.width + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
    const int h = (image.height + BLOCK_SIZE - 1) / BLOCK_SIZE * BLOCK_SIZE;
    if (w == image.width && h == image.height) return image;
    RgbImage padded(w, h);
    // Fills the entire picture first; the source is then copied over its top left part, which
    // leaves the fill only in the added margin.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch)
                padded.at(x, y)[ch] = static_cast<std::uint8_t>(fill[ch]);
    // Copied row by row because the padded rows may be longer, so the pixels of the two images
    // don't line up as one run.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(image.at(0, y), image.width * 3, padded.at(0, y));
    return padded;
}

// Does no bounds check and reads 8 full pixels from 8 rows, so the image must already be padded to
// whole blocks.
RgbBlock block_at(const RgbImage& image, int bx, int by) {
    RgbBlock block;
    for (int r = 0; r < BLOCK_SIZE; ++r) {
        const std::uint8_t* row = image.at(bx * BLOCK_SIZE, by * BLOCK_SIZE + r);
        for (int c = 0; c < BLOCK_SIZE; ++c)
            for (int ch = 0; ch < 3; ++ch)
                block[r][c][ch] = row[c * 3 + ch];
    }
    return block;
}

// The 8x8 area at (x0, y0) must lie inside the image. Each row is copied as 24 bytes, which relies
// on RgbBlock8 storing its channels without gaps.
void draw_block(RgbImage& image, int x0, int y0, const IndexBlock& pixels) {
    const RgbBlock8 rgb = Palette::block_to_rgb(pixels);
    for (int r = 0; r < BLOCK_SIZE; ++r)
        std::memcpy(image.at(x0, y0 + r), rgb[r].data(), BLOCK_SIZE * 3);
}

}  // namespace

// Matches the exact upper-case names only; the command line raises the case before it gets here.
std::optional<ScreenMode> parse_screen_mode(std::string_view name) {
    if (name == "HI") return ScreenMode::HI;
    if (name == "MC") return ScreenMode::MC;
    if (name == "ECM") return ScreenMode::ECM;
    return std::nullopt;
}

// Packs the eight rows into 64 bits, with row 0 in the lowest byte: rows 1, 2 and then zeros give
// 0x0201. Different patterns always have different keys, so a hit in _charset_map needs no further
// comparison.
std::uint64_t pattern_key(const Pattern& pattern) {
    std::uint64_t key = 0;
    for (int r = BLOCK_SIZE - 1; r >= 0; --r)
        key = key << 8 | pattern[r];
    return key;
}

// Defaulted here, where converter_search.h is included: destroying the object that _search owns
// needs the complete SubstituteSearch type.
Converter::Converter() = default;
Converter::~Converter() = default;

// The block whose pattern created the character, which lends the character its colours on the
// sheet. A number outside the charset gives block 0.
int Converter::first_block(int char_number) const {
    return char_number >= 0 && char_number < static_cast<int>(_first_block.size())
               ? _first_block[char_number]
               : 0;
}

RgbImage Converter::load_rgb(const fs::path& img_path, int alpha_fill) {
    // Must come first, because the fill colour indexes Palette::RGB further down.
    check_colour("The fill colour", alpha_fill);
    const std::vector<std::uint8_t> bytes = read_file(img_path);
    try {
        const PngInfo info = read_png_info(bytes);
        // Grey and RGB pictures with a colour key count as opaque: their pixels are used as
        // stored. Alpha channels and palette alpha tables are composited over the fill.
        if (!counts_as_transparent(info)) {
            DecodedPng rgb = decode_png_rgb(bytes);
            RgbImage image;
            image.width = rgb.width;
            image.height = rgb.height;
            image.pixels = std::move(rgb.pixels);
            return image;
        }
        return composite_over(decode_png_rgba(bytes), Palette::RGB[alpha_fill]);
    } catch (const ImageError& e) {
        // Adds the path to decoding errors, which don't know it. read_file is called outside the
        // try block, so its errors pass through unchanged.
        throw ImageError("Cannot read " + img_path.string() + ": " + e.what());
    }
}

void Converter::convert(const fs::path& img_path, std::string_view mode_name, int bg_colour,
                        int mc0_colour, int mc1_colour, int max_chars,
                        std::string_view dither_method, std::optional<EcmBackgrounds> ecm,
                        bool inline_sheet, bool one_to_one,
                        const ProgressCallback& progress_callback) {
    // The settings are stored before they are checked, so after a ConversionError the object holds
    // the new settings beside the results of the previous run.
    mode = std::string(mode_name);
    bg = bg_colour;
    mc0 = mc0_colour;
    mc1 = mc1_colour;
    ecm_bgs = ecm.value_or(EcmBackgrounds{bg_colour, 0, 0, 0});

    if (max_chars < 1 || max_chars > MAX_CHARS) throw ConversionError(budget_message(max_chars));
    const auto screen_mode = parse_screen_mode(mode_name);
    if (!screen_mode) throw ConversionError("Mode must be HI, MC or ECM — got '" + mode + "'.");
    _screen_mode = *screen_mode;
    check_colour("The background", bg);
    check_colour("MC0", mc0);
    check_colour("MC1", mc1);
    for (int colour : ecm_bgs)
        check_colour("An ECM background", colour);

    // Has to precede the 1:1 check and the block loop, so that both work with the limit that
    // applies in ECM.
    if (_screen_mode == ScreenMode::ECM) max_chars = std::min(max_chars, ECM_MAX_CHARS);
    // One colour serves both as the backdrop of transparent pixels and as the padding, so the
    // added margin matches see-through areas. In ECM it is BG0, not the plain background.
    const int fill = _screen_mode == ScreenMode::ECM ? ecm_bgs[0] : bg;
    const RgbImage image = pad_to_blocks(load_rgb(img_path, fill), Palette::RGB[fill]);

    img_w = image.width;
    img_h = image.height;
    chars_x = img_w / BLOCK_SIZE;
    chars_y = img_h / BLOCK_SIZE;
    const int total = chars_x * chars_y;
    // Counts the blocks of the padded image: 321 × 200 pixels need 41 × 25 = 1025 characters.
    // Passing this test guarantees that the budget cannot run out in 1:1 mode.
    if (one_to_one && total > max_chars)
        throw ConversionError(one_to_one_message(total, chars_x, chars_y, max_chars));

    // Everything collected per block or per character is reset, so one Converter can run several
    // conversions.
    _charset.clear();
    _charset_map.clear();
    _char_map.clear();
    _char_map.reserve(total);
    _block_ci.clear();
    _block_ci.reserve(total);
    _first_block.clear();
    _d800_map.clear();
    _d800_map.reserve(total);
    // Built anew for each run, because it collects the patterns of this charset and works for one
    // screen mode.
    _search = std::make_unique<SubstituteSearch>(_screen_mode);

    const bool by_levenshtein = dither_method == "Levenshtein";
    // Goes row by row: at 40 blocks per row, block 83 is column 3 of row 2. _block_ci, _d800_map
    // and _char_map each gain one entry per round, so the same index means the same block in all
    // three.
    for (int i = 0; i < total; ++i) {
        const RgbBlock block = block_at(image, i % chars_x, i / chars_x);
        auto [pattern, ci] = _screen_mode == ScreenMode::HI ? _process_hi(block, bg, dither_method)
                             : _screen_mode == ScreenMode::ECM
                                 ? _process_ecm(block, ecm_bgs, dither_method)
                                 : _process_mc(block, bg, mc0, mc1, dither_method);
        _block_ci.push_back(ci);
        // The colour that goes to colour RAM: MC keeps it in its own field, while in HI and ECM it
        // is the foreground.
        _d800_map.push_back(_screen_mode == ScreenMode::MC ? ci.d800 : ci.fg);
        _char_map.push_back(
            _choose_character(pattern, ci, i, max_chars, one_to_one, by_levenshtein));
        if (progress_callback) progress_callback(i + 1, total);
    }

    // Must be set before _render_sheet, which uses it as the number of characters to draw.
    n_chars = static_cast<int>(_charset.size());
    output_img = _render_output();
    charset_img = _render_sheet(inline_sheet);
    // Repeats the last report once the pictures are rendered, so a callback must cope with
    // receiving the total twice.
    if (progress_callback) progress_callback(total, total);
}

// Tries three ways in order: reuse an identical pattern, add a new character, or substitute the
// closest one. The result always indexes _charset.
int Converter::_choose_character(const Pattern& pattern, const ColourInfo& ci, int block,
                                 int max_chars, bool one_to_one, bool by_levenshtein) {
    const std::uint64_t key = pattern_key(pattern);
    // In 1:1 mode the lookup is skipped, so a duplicate pattern still gets its own slot.
    if (!one_to_one) {
        if (auto found = _charset_map.find(key); found != _charset_map.end()) return found->second;
    }
    if (static_cast<int>(_charset.size()) < max_chars) {
        // Taken before the push, so it is the index of the new entry. _charset, _first_block and
        // _search must grow together, because a character number refers to the same position in
        // each.
        const int number = static_cast<int>(_charset.size());
        _charset.push_back(pattern);
        _charset_map.emplace(key, number);  // keeps the first character with this pattern
        _first_block.push_back(block);
        _search->add(pattern);
        return number;
    }
    // Budget full: substitute. The block keeps its own colours, and its pattern is not
    // remembered, so a later block with the same pattern is substituted afresh.
    return by_levenshtein ? _closest_levenshtein(pattern) : _closest_visual(pattern, ci);
}

// Uses the colours passed in, not the converter's shared ones, so one character can be drawn
// differently for each block. ECM shares the HI decoder, as its block also has just one background
// and one foreground.
IndexBlock Converter::_decode_char(const Pattern& pattern, const ColourInfo& ci) const {
    if (_screen_mode == ScreenMode::MC)
        return CharacterCodec::decode_mc(pattern, ci.bg, ci.mc0, ci.mc1, ci.d800);
    return CharacterCodec::decode_hi(pattern, ci.bg, ci.fg);
}

// Takes the block's colours as well, unlike the Levenshtein search, which sees the pattern alone.
int Converter::_closest_visual(const Pattern& pattern, const ColourInfo& ci) const {
    return _search->closest_visual(pattern, ci);
}

int Converter::_closest_levenshtein(const Pattern& pattern) const {
    return _search->closest_levenshtein(pattern);
}

// Draws each block with its assigned character but its own colours. A substituted block therefore
// shows the shape of another character, as the exported maps describe it.
RgbImage Converter::_render_output() const {
    RgbImage image(img_w, img_h);
    for (int i = 0; i < static_cast<int>(_char_map.size()); ++i) {
        draw_block(image, (i % chars_x) * BLOCK_SIZE, (i / chars_x) * BLOCK_SIZE,
                   _decode_char(_charset[_char_map[i]], _block_ci[i]));
    }
    return image;
}

// Without a selection the whole charset is drawn. Otherwise numbers outside it are skipped, and
// the rest close up without gaps in ascending order.
RgbImage Converter::_render_sheet(bool inline_sheet,
                                  const std::optional<std::set<int>>& only_indices) const {
    std::vector<int> shown;
    if (only_indices) {
        for (int number : *only_indices)  // a set iterates in ascending order
            if (number >= 0 && number < n_chars) shown.push_back(number);
    } else {
        for (int number = 0; number < n_chars; ++number)
            shown.push_back(number);
    }
    // At least one cell, so that an empty selection still gives a valid 8x8 picture and columns is
    // never zero.
    const int count = std::max(1, static_cast<int>(shown.size()));
    const int columns = inline_sheet ? count : std::min(count, ScreenSpec::SHEET_COLS);
    // Rounds up, so a partly filled last row still gets its place.
    const int rows =
        inline_sheet ? 1 : (count + ScreenSpec::SHEET_COLS - 1) / ScreenSpec::SHEET_COLS;
    RgbImage sheet(columns * BLOCK_SIZE, rows * BLOCK_SIZE);
    for (int cell = 0; cell < static_cast<int>(shown.size()); ++cell) {
        // A character has no colours of its own, so it is shown in those of the block that first
        // used it.
        const int number = shown[cell];
        draw_block(sheet, (cell % columns) * BLOCK_SIZE, (cell / columns) * BLOCK_SIZE,
                   _decode_char(_charset[number], _block_ci[first_block(number)]));
    }
    return sheet;
}

}  // namespace tessel
