// The C64 executable export: the embedded viewer program with the conversion patched in.

#include <algorithm>
#include <string>

#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/resources.h"
#include "tessel/screen.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Layout of the template, as file offsets (file offset N lands at C64 address $07FF + N).
constexpr std::size_t PRG_SIZE = 4560;
// The patched regions don't overlap: 1000 screen cells take offsets 257 to 1256, the colour-RAM
// values 1281 to 2280, and the 2048 charset bytes 2305 to 4352, still inside the 4560 bytes.
constexpr std::size_t PARAMS_OFFSET = 17;     // $0810: border, $D021-$D024, mode switch
constexpr std::size_t SCREEN_OFFSET = 257;    // $0900: 40x25 screen codes
constexpr std::size_t COLRAM_OFFSET = 1281;   // $0D00: 40x25 colour-RAM values
constexpr std::size_t CHARSET_OFFSET = 2305;  // $1100: 256 characters of 8 bytes

constexpr int SCREEN_COLS = ScreenSpec::WIDTH_MAX / BLOCK_SIZE;
constexpr int SCREEN_ROWS = ScreenSpec::HEIGHT_MAX / BLOCK_SIZE;

// Mode switch values read by the viewer routine.
constexpr std::uint8_t MODE_HI = 0;
constexpr std::uint8_t MODE_MC = 1;
constexpr std::uint8_t MODE_ECM = 2;

// With no bit set, every pixel of the cell shows a background colour, so such a character can
// serve as an empty cell.
bool is_blank(const Pattern& pattern) {
    return std::all_of(pattern.begin(), pattern.end(), [](std::uint8_t row) { return row == 0; });
}

void check_map_size(const char* what, const std::vector<int>& map, int expected) {
    if (static_cast<int>(map.size()) != expected)
        throw ConversionError("PRG export: the " + std::string(what) + " has " +
                              std::to_string(map.size()) + " entries but the image has " +
                              std::to_string(expected) + " blocks.");
}

}  // namespace

// The checks, the template load and the patching all work in memory, and any of them that throws
// does so before the write at the end, so a refused export never touches path. A map that is
// passed in replaces the converter's own, block for block in row order.
void Converter::save_prg(const fs::path& path, int border_colour,
                         const std::optional<std::vector<int>>& screen_map,
                         const std::optional<std::vector<int>>& colram_map,
                         const std::optional<CropRect>& crop) const {
    if (img_w > ScreenSpec::WIDTH_MAX || img_h > ScreenSpec::HEIGHT_MAX)
        throw ConversionError(
            "PRG export requires an image no larger than " + std::to_string(ScreenSpec::WIDTH_MAX) +
            "\u00d7" + std::to_string(ScreenSpec::HEIGHT_MAX) +
            " (current: " + std::to_string(img_w) + "\u00d7" + std::to_string(img_h) + ").");
    // A screen cell holds its character number in one byte, so 256 characters, numbered 0 to 255,
    // are the most it can address.
    if (n_chars > CHARS_PER_SET)
        throw ConversionError("PRG export supports up to " + std::to_string(CHARS_PER_SET) +
                              " unique characters (current: " + std::to_string(n_chars) + ").");

    const int blocks = chars_x * chars_y;
    const std::vector<int> screen_values = screen_map ? *screen_map : _encoded_char_map();
    const std::vector<int> colour_values = colram_map ? *colram_map : _exported_d800_map();
    // The copy loop indexes both maps by block number without a bounds check, so a map of the
    // wrong length must stop here.
    check_map_size("screen map", screen_values, blocks);
    check_map_size("colour-RAM map", colour_values, blocks);

    std::vector<std::uint8_t> prg = Resources::build_prg_bytes();
    // Every patch below goes to a fixed offset, so a template of another size would be overrun or
    // patched in the wrong place.
    if (prg.size() != PRG_SIZE)
        throw Error("PRG export: the embedded program template is damaged (" +
                    std::to_string(prg.size()) + " bytes instead of " + std::to_string(PRG_SIZE) +
                    ").");

    const bool ecm = _screen_mode == ScreenMode::ECM;
    const bool mc = _screen_mode == ScreenMode::MC;
    std::uint8_t* params = &prg[PARAMS_OFFSET];
    // Out-of-range borders are pulled to the nearest end: -1 becomes 0 and 20 becomes 15.
    params[0] = static_cast<std::uint8_t>(std::clamp(border_colour, 0, 15));
    // The four background registers in order: ECM fills all of them, MC the first three with bg,
    // mc0 and mc1, and HI just the first. Registers a mode doesn't use get 0.
    params[1] = static_cast<std::uint8_t>(ecm ? ecm_bgs[0] : bg);
    params[2] = static_cast<std::uint8_t>(ecm ? ecm_bgs[1] : mc ? mc0 : 0);
    params[3] = static_cast<std::uint8_t>(ecm ? ecm_bgs[2] : mc ? mc1 : 0);
    params[4] = static_cast<std::uint8_t>(ecm ? ecm_bgs[3] : 0);
    params[5] = ecm ? MODE_ECM : mc ? MODE_MC : MODE_HI;

    // Crop bounds are inclusive, hence the -1. A crop equal to the whole picture counts as none,
    // so it doesn't demand a filler character.
    const CropRect whole{0, chars_x - 1, 0, chars_y - 1};
    const bool crop_active = crop && *crop != whole;
    // A full 40x25 picture without a crop overwrites all 1000 cells, so filler can stay 0 without
    // ever showing.
    const bool filler_needed = chars_x < SCREEN_COLS || chars_y < SCREEN_ROWS || crop_active;

    int filler = 0;
    if (filler_needed) {
        // The filler needs a character number of its own: with 200 characters in a 256-character
        // set it becomes 200, the number after the last one used.
        const int capacity = ecm ? ECM_MAX_CHARS : CHARS_PER_SET;
        if (n_chars < capacity) {
            filler = n_chars;  // the first free slot, left all zero below
        } else {
            // No number is free, so an existing blank character doubles as the filler; without one
            // the export has to fail.
            const auto blank = std::find_if(_charset.begin(), _charset.end(), is_blank);
            if (blank == _charset.end()) {
                throw ConversionError(
                    ecm ? "PRG export: the image needs padding or crop masking but the ECM "
                          "charset is full (" +
                              std::to_string(ECM_MAX_CHARS) +
                              " characters) with no blank character available."
                        : "PRG export: the image needs padding or crop masking but the charset "
                          "is full (" +
                              std::to_string(CHARS_PER_SET) +
                              " characters) with no blank character available.");
            }
            // The position in _charset is also the screen code, because character k is copied to
            // slot k further down.
            filler = static_cast<int>(blank - _charset.begin());
        }
    }

    // Kept blocks stay in place; cells outside the picture or the crop show the filler on
    // the screen and colour 0 in colour RAM. Crop bounds beyond the picture are not clamped.
    std::fill_n(prg.begin() + SCREEN_OFFSET, SCREEN_COLS * SCREEN_ROWS,
                static_cast<std::uint8_t>(filler));
    std::fill_n(prg.begin() + COLRAM_OFFSET, SCREEN_COLS * SCREEN_ROWS, std::uint8_t{0});
    for (int r = 0; r < chars_y; ++r) {
        for (int c = 0; c < chars_x; ++c) {
            // crop is dereferenced only when crop_active is true, which implies that it holds a
            // value.
            const bool kept = !crop_active || (r >= crop->top && r <= crop->bottom &&
                                               c >= crop->left && c <= crop->right);
            if (!kept) continue;
            // The maps are chars_x wide but the screen is always 40 wide. In a picture 20 blocks
            // wide, row 2, column 3 reads entry 43 and writes cell 83.
            const std::size_t block = static_cast<std::size_t>(r) * chars_x + c;
            const std::size_t cell = static_cast<std::size_t>(r) * SCREEN_COLS + c;
            prg[SCREEN_OFFSET + cell] = static_cast<std::uint8_t>(screen_values[block]);
            prg[COLRAM_OFFSET + cell] = static_cast<std::uint8_t>(colour_values[block]);
        }
    }

    // Clearing all 256 slots first removes whatever the template held there and is what makes a
    // filler in a free slot blank.
    std::fill_n(prg.begin() + CHARSET_OFFSET, CHARS_PER_SET * BLOCK_SIZE, std::uint8_t{0});
    const std::size_t slots = std::min<std::size_t>(_charset.size(), CHARS_PER_SET);
    // Slot k starts 8 * k bytes into the charset, so character 3 goes to offset 2329.
    for (std::size_t k = 0; k < slots; ++k)
        std::copy(_charset[k].begin(), _charset[k].end(),
                  prg.begin() + CHARSET_OFFSET + k * BLOCK_SIZE);

    write_file_atomic(path, prg);
}

}  // namespace tessel
