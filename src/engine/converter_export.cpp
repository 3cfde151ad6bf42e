// The exports of a result: the screen and colour-RAM values cut to a crop, the map byte
// widths, the D800 nibble packing, and the files built from them. Both front ends write
// every file through these operations.

#include <algorithm>
#include <string>

#include "png.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette.h"
#include "tessel/screen.h"
#include "tessel/source_text.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

constexpr int NIBBLE_BITS = 4;
constexpr int NIBBLE_MASK = (1 << NIBBLE_BITS) - 1;

std::vector<std::uint8_t> as_bytes(const std::vector<int>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// The blocks a crop keeps (all without one).
CropRect kept_blocks(const ConversionResult& r, const std::optional<CropRect>& crop) {
    return crop ? clamp_crop(*crop, r.chars_x, r.chars_y) : whole_grid(r.chars_x, r.chars_y);
}

}  // namespace

// ---- Values ----

std::vector<std::uint8_t> Converter::map_to_bytes(std::span<const int> values) {
    std::vector<std::uint8_t> bytes;
    if (map_entry_size(values) == 1) {
        bytes.reserve(values.size());
        for (int value : values)
            bytes.push_back(static_cast<std::uint8_t>(value));
        return bytes;
    }
    bytes.reserve(values.size() * 2);
    for (int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value % CHARS_PER_SET));  // within its set
        bytes.push_back(static_cast<std::uint8_t>(value / CHARS_PER_SET));  // which set
    }
    return bytes;
}

int Converter::map_entry_size(std::span<const int> values) {
    return std::all_of(values.begin(), values.end(),
                       [](int value) { return value < CHARS_PER_SET; })
               ? 1
               : 2;
}

std::vector<int> Converter::pack_d800_nibbles(std::span<const int> values) {
    std::vector<int> packed;
    packed.reserve((values.size() + 1) / 2);
    for (std::size_t i = 0; i < values.size(); i += 2) {
        const int high = values[i] & NIBBLE_MASK;
        const int low = i + 1 < values.size() ? values[i + 1] & NIBBLE_MASK : 0;
        packed.push_back(high << NIBBLE_BITS | low);
    }
    return packed;
}

std::vector<int> Converter::_encoded_char_map() const {
    return result().encoded_char_map();
}

std::vector<int> Converter::_exported_d800_map(bool compress) const {
    const std::vector<int> exported = result().exported_d800_map();
    return compress ? pack_d800_nibbles(exported) : exported;
}

// ---- The crop rule ----

std::vector<int> Converter::cropped_char_map(const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    return crop_block_values(r.encoded_char_map(), crop, r.chars_x, r.chars_y);
}

std::vector<int> Converter::cropped_d800_map(const std::optional<CropRect>& crop,
                                             bool compress) const {
    const ConversionResult& r = result();
    // Cropped per block first, packed afterwards.
    const std::vector<int> kept =
        crop_block_values(r.exported_d800_map(), crop, r.chars_x, r.chars_y);
    return compress ? pack_d800_nibbles(kept) : kept;
}

RgbImage Converter::cropped_output_img(const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    return crop_block_picture(r.output_img, crop, r.chars_x, r.chars_y);
}

std::optional<std::set<int>> Converter::cropped_char_indices(
    const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    if (!crop) return std::nullopt;
    const std::vector<int> used = crop_block_values(r.char_map, crop, r.chars_x, r.chars_y);
    return std::set<int>(used.begin(), used.end());
}

std::string Converter::char_map_text(const ExportOptions& options) const {
    const ConversionResult& r = result();
    const CropRect kept = kept_blocks(r, options.crop);
    return source_text(
        options.syntax, r,
        character_map_source(cropped_char_map(options.crop), kept.width(), kept.height()));
}

std::string Converter::d800_map_text(const ExportOptions& options) const {
    const ConversionResult& r = result();
    const CropRect kept = kept_blocks(r, options.crop);
    return source_text(options.syntax, r,
                       d800_map_source(cropped_d800_map(options.crop, options.compress_d800),
                                       kept.width(), kept.height(), options.compress_d800));
}

// ---- Files ----

void Converter::save_charset(const fs::path& path, ExportFormat format,
                             const ExportOptions& options) const {
    const ConversionResult& r = result();
    const SourceData data = charset_source(r.charset);
    if (format == ExportFormat::Source)
        write_file_atomic(path, as_text_file(source_text(options.syntax, r, data)));
    else
        write_file_atomic(path, data.bytes);
}

void Converter::save_char_map(const fs::path& path, ExportFormat format,
                              const ExportOptions& options) const {
    if (format == ExportFormat::Source)
        write_file_atomic(path, as_text_file(char_map_text(options)));
    else
        write_file_atomic(path, map_to_bytes(cropped_char_map(options.crop)));
}

void Converter::save_d800_map(const fs::path& path, ExportFormat format,
                              const ExportOptions& options) const {
    if (format == ExportFormat::Source)
        write_file_atomic(path, as_text_file(d800_map_text(options)));
    else
        write_file_atomic(path, as_bytes(cropped_d800_map(options.crop, options.compress_d800)));
}

void Converter::save_output_png(const fs::path& path, const std::optional<CropRect>& crop,
                                std::optional<int> border_colour) const {
    RgbImage picture = cropped_output_img(crop);
    if (border_colour) {
        const int colour = std::clamp(*border_colour, 0, c64::LAST_COLOUR);
        picture = framed_image(picture, ScreenSpec::BORDER, result().palette.rgb8(colour));
    }
    save_png(picture, path);
}

void Converter::save_sheet_png(const fs::path& path, bool inline_sheet,
                               const std::optional<CropRect>& crop) const {
    save_png(_render_sheet(inline_sheet, cropped_char_indices(crop)), path);
}

// ---- Whole-picture files ----

void Converter::save_bin(const fs::path& path) const {
    save_charset(path, ExportFormat::Binary);
}

void Converter::save_map_bin(const fs::path& path) const {
    const std::vector<int> encoded = _encoded_char_map();
    if (map_entry_size(encoded) != 1)
        throw ConversionError("The one-byte character map holds at most " +
                              std::to_string(CHARS_PER_SET) +
                              " characters (current: " + std::to_string(result().n_chars) +
                              "); write it with two bytes per entry.");
    write_file_atomic(path, as_bytes(encoded));
}

void Converter::save_d800_bin(const fs::path& path, bool compress) const {
    save_d800_map(path, ExportFormat::Binary, {.crop = std::nullopt, .compress_d800 = compress});
}

std::vector<std::string> Converter::_kas_header() const {
    return source_header_lines(SourceSyntax::KickAssembler, result());
}

std::string Converter::_kas_list(std::string_view var_name, std::span<const int> values,
                                 int values_per_line) {
    return kick_assembler::list(var_name, values, values_per_line);
}

std::string Converter::get_map_text() const {
    return char_map_text();
}

std::string Converter::get_d800_text(bool compress) const {
    return d800_map_text({.crop = std::nullopt, .compress_d800 = compress});
}

void Converter::save_charset_asm(const fs::path& path) const {
    save_charset(path, ExportFormat::Source);
}

void Converter::save_map_asm(const fs::path& path) const {
    save_char_map(path, ExportFormat::Source);
}

}  // namespace tessel
