// SPDX-License-Identifier: MIT

// The C64 program of several pictures: the embedded player with its parameters filled in
// and, behind it, the picture table, the character set and each picture's shown blocks.

#include <algorithm>
#include <string>

#include "prg_build.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/resources.h"

namespace tessel {

namespace prg {

namespace {

// A picture as the player stores it: its shown blocks, screen codes row by row, and colours
// two to a byte per row, the first cell in the low nibble.
struct StoredPicture {
    CropRect shown;
    int columns = 0;
    int rows = 0;

    int colour_bytes_per_row() const { return (columns + 1) / 2; }
    std::size_t bytes() const {
        return static_cast<std::size_t>(rows) * (columns + colour_bytes_per_row());
    }
};

StoredPicture stored(const PrgPicture& picture, const std::optional<CropRect>& crop) {
    StoredPicture s;
    s.shown = shown_blocks(picture, crop);
    if (!is_empty(s.shown)) {
        s.columns = s.shown.width();
        s.rows = s.shown.height();
    }
    return s;
}

// Every cell of inner lies in outer; an empty inner lies anywhere.
bool inside(const StoredPicture& inner, const StoredPicture& outer) {
    if (inner.columns == 0) return true;
    if (outer.columns == 0) return false;
    return inner.shown.left >= outer.shown.left && inner.shown.right <= outer.shown.right &&
           inner.shown.top >= outer.shown.top && inner.shown.bottom <= outer.shown.bottom;
}

void put_word(std::vector<std::uint8_t>& prg, std::size_t offset, std::size_t value) {
    prg[offset] = static_cast<std::uint8_t>(value & 0xFF);
    prg[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string size_text(int columns, int rows) {
    return std::to_string(columns * c64::BLOCK_SIZE) + "\u00d7" +
           std::to_string(rows * c64::BLOCK_SIZE);
}

// "40 pictures of 320×200 do not fit ... at most 32 do." The size is what each picture
// keeps; pictures of different sizes count in order.
[[noreturn]] void refuse_fit(std::span<const StoredPicture> pictures, std::size_t fitting,
                             bool cropped) {
    const StoredPicture& first = pictures.front();
    const bool one_size = std::all_of(pictures.begin(), pictures.end(), [&](const auto& s) {
        return s.columns == first.columns && s.rows == first.rows;
    });
    const std::string count = std::to_string(pictures.size()) + " pictures";
    std::string what;
    if (!one_size)
        what = count + " of different sizes";
    else if (cropped)
        what = count + " cropped to " + size_text(first.columns, first.rows);
    else
        what = count + " of " + size_text(first.columns, first.rows);
    throw ConversionError("PRG export: " + what + " do not fit in the C64's memory \u2014 " +
                          (one_size ? "at most " : "only the first ") + std::to_string(fitting) +
                          " do.");
}

}  // namespace

std::vector<std::uint8_t> player_prg_bytes(const PrgDisplay& display,
                                           std::span<const PrgPicture> pictures,
                                           const PrgOptions& options) {
    for (const PrgPicture& picture : pictures)
        check_size(picture);
    check_charset(display);
    for (const PrgPicture& picture : pictures)
        check_maps(picture);
    if (options.delay < 0 || options.delay > c64::PLAYER_MAX_DELAY)
        throw ConversionError(
            "PRG export: the delay must be 0 to " + std::to_string(c64::PLAYER_MAX_DELAY) +
            " fiftieths of a second (current: " + std::to_string(options.delay) + ").");

    const auto needing = std::find_if(pictures.begin(), pictures.end(),
                                      [&](const auto& p) { return needs_filler(p, options.crop); });
    const int filler = needing != pictures.end() ? filler_character(display, needing->name) : 0;

    std::vector<StoredPicture> layout;
    bool cropped = false;
    for (const PrgPicture& picture : pictures) {
        layout.push_back(stored(picture, options.crop));
        cropped = cropped || crop_applies(picture, options.crop);
    }

    // The set as loaded holds the filler's free slot, all zero, when it names one.
    const std::size_t characters =
        std::max(display.charset.size(), static_cast<std::size_t>(filler) + 1);
    const std::size_t charset_bytes = characters * c64::BLOCK_SIZE;

    std::vector<std::uint8_t> prg = Resources::player_prg_bytes();
    constexpr std::size_t PARAMS = c64::prg_offset(c64::PLAYER_PARAMS);
    if (prg.size() < PARAMS + c64::PLAYER_PARAMS_SIZE || prg[0] != (c64::PRG_LOAD_ADDRESS & 0xFF) ||
        prg[1] != (c64::PRG_LOAD_ADDRESS >> 8))
        throw Error("PRG export: the embedded player program is damaged.");

    // Everything behind the player, in order, must end below the I/O area.
    const std::size_t table_start = c64::PRG_FILE_BASE + prg.size();
    const std::size_t capacity = c64::PLAYER_LOAD_END - table_start;
    std::size_t used = charset_bytes;
    std::size_t fitting = 0;
    for (const StoredPicture& s : layout) {
        used += c64::PLAYER_ENTRY_SIZE + s.bytes();
        if (used > capacity) break;
        ++fitting;
    }
    if (fitting < layout.size()) refuse_fit(layout, fitting, cropped);

    std::uint8_t* params = &prg[PARAMS];
    params[c64::PLAYER_BORDER] =
        static_cast<std::uint8_t>(std::clamp(options.border_colour, 0, c64::LAST_COLOUR));
    for (int i = 0; i < c64::ECM_BACKGROUNDS; ++i)
        params[c64::PLAYER_BACKGROUNDS + i] = static_cast<std::uint8_t>(display.backgrounds[i]);
    params[c64::PLAYER_CONTROL_1] = static_cast<std::uint8_t>(
        c64::VIC_TEXT_CONTROL_1 | (display.mode == ScreenMode::ECM ? c64::VIC_EXTENDED_COLOUR : 0));
    params[c64::PLAYER_CONTROL_2] = static_cast<std::uint8_t>(
        c64::VIC_TEXT_CONTROL_2 | (display.mode == ScreenMode::MC ? c64::VIC_MULTICOLOUR : 0));
    params[c64::PLAYER_FILLER] = static_cast<std::uint8_t>(filler);
    const std::size_t table_end = table_start + layout.size() * c64::PLAYER_ENTRY_SIZE;
    put_word(prg, PARAMS + c64::PLAYER_DELAY, static_cast<std::size_t>(options.delay));
    put_word(prg, PARAMS + c64::PLAYER_CHARSET_AT, table_end);
    put_word(prg, PARAMS + c64::PLAYER_CHARSET_LENGTH, charset_bytes);
    put_word(prg, PARAMS + c64::PLAYER_TABLE_START, table_start);
    put_word(prg, PARAMS + c64::PLAYER_TABLE_END, table_end);

    // The table; the set and the data behind it.
    std::vector<std::uint8_t> data;
    for (const Pattern& pattern : display.charset)
        data.insert(data.end(), pattern.begin(), pattern.end());
    data.resize(charset_bytes, 0);
    const std::size_t n = layout.size();
    for (std::size_t k = 0; k < n; ++k) {
        const PrgPicture& picture = pictures[k];
        const StoredPicture& s = layout[k];
        const std::size_t screen_at = table_end + data.size();
        for (int row = 0; row < s.rows; ++row) {
            const std::size_t block =
                static_cast<std::size_t>(s.shown.top + row) * picture.chars_x + s.shown.left;
            for (int column = 0; column < s.columns; ++column)
                data.push_back(static_cast<std::uint8_t>(picture.screen_codes[block + column]));
        }
        const std::size_t colours_at = table_end + data.size();
        for (int row = 0; row < s.rows; ++row) {
            const std::size_t block =
                static_cast<std::size_t>(s.shown.top + row) * picture.chars_x + s.shown.left;
            for (int column = 0; column < s.columns; column += 2) {
                const int first = picture.colours[block + column] & 0x0F;
                const int second =
                    column + 1 < s.columns ? picture.colours[block + column + 1] & 0x0F : 0;
                data.push_back(static_cast<std::uint8_t>(first | second << 4));
            }
        }

        // The buffers a picture goes into were last written for the picture two before it
        // (the screen buffers take turns) and the one before it (one colour buffer): they are
        // cleared first only when that picture kept cells this one does not.
        const std::uint8_t flags = static_cast<std::uint8_t>(
            (inside(layout[(k + n - 2) % n], s) ? 0 : c64::PLAYER_CLEAR_SCREEN) |
            (inside(layout[(k + n - 1) % n], s) ? 0 : c64::PLAYER_CLEAR_COLOURS));
        const std::size_t offset =
            s.columns == 0
                ? 0
                : static_cast<std::size_t>(s.shown.top) * c64::SCREEN_COLUMNS + s.shown.left;
        const std::size_t entry = prg.size();
        prg.resize(entry + c64::PLAYER_ENTRY_SIZE);
        put_word(prg, entry, screen_at);
        put_word(prg, entry + 2, colours_at);
        put_word(prg, entry + 4, offset);
        prg[entry + 6] = static_cast<std::uint8_t>(s.columns);
        prg[entry + 7] = static_cast<std::uint8_t>(s.rows);
        prg[entry + 8] = flags;
    }
    prg.insert(prg.end(), data.begin(), data.end());
    return prg;
}

}  // namespace prg

}  // namespace tessel
