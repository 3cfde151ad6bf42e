// The C64 executable export: the embedded viewer program with the conversion patched in.

#include <algorithm>
#include <string>

#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/resources.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t PARAMS_OFFSET = c64::prg_offset(c64::PRG_PARAMS);
constexpr std::size_t SCREEN_OFFSET = c64::prg_offset(c64::PRG_SCREEN);
constexpr std::size_t COLRAM_OFFSET = c64::prg_offset(c64::PRG_COLOUR_RAM);
constexpr std::size_t CHARSET_OFFSET = c64::prg_offset(c64::PRG_CHARSET);

// Mode switch values read by the viewer routine.
constexpr std::uint8_t MODE_HI = 0;
constexpr std::uint8_t MODE_MC = 1;
constexpr std::uint8_t MODE_ECM = 2;

// A character of no set pixel: it shows the background alone.
bool is_all_zero(const Pattern& pattern) {
    return std::all_of(pattern.begin(), pattern.end(), [](std::uint8_t row) { return row == 0; });
}

// Refuses a result that does not fits_prg, saying why.
void check_fits(const ConversionResult& r) {
    if (!r.fits_c64_screen())
        throw ConversionError(
            "PRG export requires an image no larger than " + std::to_string(c64::SCREEN_WIDTH) +
            "\u00d7" + std::to_string(c64::SCREEN_HEIGHT) +
            " (current: " + std::to_string(r.img_w) + "\u00d7" + std::to_string(r.img_h) + ").");
    if (!r.fits_prg())
        throw ConversionError("PRG export supports up to " + std::to_string(c64::CHARS_PER_SET) +
                              " unique characters (current: " + std::to_string(r.n_chars) + ").");
}

// The character shown where no kept block is: a free slot, or an all-zero character of a
// full set. Throws when a full set has none.
int filler_character(const ConversionResult& r) {
    const int capacity = set_capacity(r.mode);
    if (r.n_chars < capacity) return r.n_chars;  // the first free slot, left all zero
    const auto blank = std::find_if(r.charset.begin(), r.charset.end(), is_all_zero);
    if (blank == r.charset.end()) {
        throw ConversionError(
            std::string("PRG export: the image needs padding or crop masking but the ") +
            (r.mode == ScreenMode::ECM ? "ECM charset" : "charset") + " is full (" +
            std::to_string(capacity) + " characters) with no blank character available.");
    }
    return static_cast<int>(blank - r.charset.begin());
}

}  // namespace

void Converter::save_prg(const fs::path& path, int border_colour,
                         const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    check_fits(r);
    const std::vector<int> screen_values = r.encoded_char_map();
    const std::vector<int> colour_values = r.exported_d800_map();

    std::vector<std::uint8_t> prg = Resources::build_prg_bytes();
    if (prg.size() != c64::PRG_FILE_SIZE)
        throw Error("PRG export: the embedded program template is damaged (" +
                    std::to_string(prg.size()) + " bytes instead of " +
                    std::to_string(c64::PRG_FILE_SIZE) + ").");

    const bool ecm = r.mode == ScreenMode::ECM;
    const bool mc = r.mode == ScreenMode::MC;
    std::uint8_t* params = &prg[PARAMS_OFFSET];
    params[0] = static_cast<std::uint8_t>(std::clamp(border_colour, 0, c64::LAST_COLOUR));
    params[1] = static_cast<std::uint8_t>(r.background());
    params[2] = static_cast<std::uint8_t>(ecm ? r.ecm_bgs[1] : mc ? r.mc0 : 0);
    params[3] = static_cast<std::uint8_t>(ecm ? r.ecm_bgs[2] : mc ? r.mc1 : 0);
    params[4] = static_cast<std::uint8_t>(ecm ? r.ecm_bgs[3] : 0);
    params[5] = ecm ? MODE_ECM : mc ? MODE_MC : MODE_HI;

    // The crop is compared as given: bounds beyond the picture are not clamped.
    const bool crop_active = crop && *crop != whole_grid(r.chars_x, r.chars_y);
    const bool filler_needed =
        r.chars_x < c64::SCREEN_COLUMNS || r.chars_y < c64::SCREEN_ROWS || crop_active;
    const int filler = filler_needed ? filler_character(r) : 0;

    // Kept blocks stay in place; cells outside the picture or the crop show the filler on
    // the screen and colour 0 in colour RAM.
    std::fill_n(prg.begin() + SCREEN_OFFSET, c64::SCREEN_CELLS, static_cast<std::uint8_t>(filler));
    std::fill_n(prg.begin() + COLRAM_OFFSET, c64::SCREEN_CELLS, std::uint8_t{0});
    for (int row = 0; row < r.chars_y; ++row) {
        for (int column = 0; column < r.chars_x; ++column) {
            const bool kept = !crop_active || (row >= crop->top && row <= crop->bottom &&
                                               column >= crop->left && column <= crop->right);
            if (!kept) continue;
            const std::size_t block = static_cast<std::size_t>(row) * r.chars_x + column;
            const std::size_t cell = static_cast<std::size_t>(row) * c64::SCREEN_COLUMNS + column;
            prg[SCREEN_OFFSET + cell] = static_cast<std::uint8_t>(screen_values[block]);
            prg[COLRAM_OFFSET + cell] = static_cast<std::uint8_t>(colour_values[block]);
        }
    }

    std::fill_n(prg.begin() + CHARSET_OFFSET, c64::CHARSET_BYTES, std::uint8_t{0});
    const std::size_t slots = std::min<std::size_t>(r.charset.size(), c64::CHARS_PER_SET);
    for (std::size_t k = 0; k < slots; ++k)
        std::copy(r.charset[k].begin(), r.charset[k].end(),
                  prg.begin() + CHARSET_OFFSET + k * BLOCK_SIZE);

    write_file_atomic(path, prg);
}

}  // namespace tessel
