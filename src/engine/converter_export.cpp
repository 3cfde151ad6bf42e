// SPDX-License-Identifier: MIT

// The exports of a result: the screen and colour-RAM values cut to a crop and the files
// built from them. Both front ends write every file through these operations.

#include <algorithm>
#include <string>

#include "png.h"
#include "tessel/c64_program.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/map_bytes.h"
#include "tessel/palette.h"
#include "tessel/screen.h"
#include "tessel/source_text.h"

namespace tessel {

namespace fs = std::filesystem;

namespace {

// Narrows each value to its low 8 bits, one byte per entry and in order, so 256 would come out as
// 0. The character map goes through map_to_bytes instead, because its entries may need two bytes.
std::vector<std::uint8_t> as_bytes(const std::vector<int>& values) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size());
    for (int value : values)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

}  // namespace

// ---- The crop rule ----

std::vector<int> Converter::cropped_char_map(const std::optional<CropRect>& crop) const {
    // The whole result is encoded first and the crop taken from that, so the encoding does not
    // depend on the crop.
    const ConversionResult& r = result();
    return crop_block_values(r.encoded_char_map(), crop, r.chars_x, r.chars_y);
}

std::vector<int> Converter::cropped_d800_map(const std::optional<CropRect>& crop,
                                             bool compress) const {
    const ConversionResult& r = result();
    // Cropped per block first, packed afterwards.
    const std::vector<int> kept =
        crop_block_values(r.exported_d800_map(), crop, r.chars_x, r.chars_y);
    // Packing has to come last: the crop counts in blocks, chars_x by chars_y, and a packed list
    // no longer has one entry per block.
    return compress ? pack_d800_nibbles(kept) : kept;
}

RgbImage Converter::cropped_output_img(const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    return crop_block_picture(r.output_img, crop, r.chars_x, r.chars_y);
}

// Gives the distinct characters the kept blocks use, so blocks 5, 3, 5 yield {3, 5}. Without a
// crop the answer is nullopt rather than a full set, and save_sheet_png passes either on to
// render_sheet.
std::optional<std::set<int>> Converter::cropped_char_indices(
    const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    if (!crop) return std::nullopt;
    const std::vector<int> used = crop_block_values(r.char_map, crop, r.chars_x, r.chars_y);
    return std::set<int>(used.begin(), used.end());
}

// The cropped map decides whether there is a note at all, while the numbers in it describe the
// whole result.
std::optional<std::string> Converter::two_byte_map_note(const std::optional<CropRect>& crop) const {
    if (map_entry_size(cropped_char_map(crop)) == 1) return std::nullopt;
    const int n_chars = result().n_chars;
    // Rounds up, so a partly filled set counts: with 256 characters a set, 300 chars give (300 +
    // 255) / 256 = 2.
    const int sets = (n_chars + c64::CHARS_PER_SET - 1) / c64::CHARS_PER_SET;
    return std::to_string(n_chars) + " chars spans " + std::to_string(sets) + " charsets";
}

std::string Converter::char_map_text(const ExportOptions& options) const {
    const ConversionResult& r = result();
    // The width and height written beside the values must come from the same crop as the values
    // themselves, or the rows would not match the data.
    const CropRect kept = kept_blocks(options.crop, r.chars_x, r.chars_y);
    return source_text(
        options.syntax, r,
        character_map_source(cropped_char_map(options.crop), kept.width(), kept.height()));
}

// The compress flag goes both to the values and to the source builder, which must agree on whether
// entries are packed. Width and height stay in blocks either way.
std::string Converter::d800_map_text(const ExportOptions& options) const {
    const ConversionResult& r = result();
    const CropRect kept = kept_blocks(options.crop, r.chars_x, r.chars_y);
    return source_text(options.syntax, r,
                       d800_map_source(cropped_d800_map(options.crop, options.compress_d800),
                                       kept.width(), kept.height(), options.compress_d800));
}

std::string Converter::char_colours_text(const ExportOptions& options) const {
    const ConversionResult& r = result();
    return source_text(options.syntax, r, char_colours_source(r.exported_char_colours()));
}

// ---- Files ----

void Converter::save_charset(const fs::path& path, ExportFormat format,
                             const ExportOptions& options) const {
    const ConversionResult& r = result();
    // Both formats start from this one SourceData, so the binary file holds the same bytes the
    // source text is built from.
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

void Converter::save_char_colours(const fs::path& path, ExportFormat format,
                                  const ExportOptions& options) const {
    const ConversionResult& r = result();
    // Checked before either format is built, so a result without these colours throws before the
    // path is touched.
    if (!r.char_colour) throw ConversionError("The result has no colour per character.");
    if (format == ExportFormat::Source)
        write_file_atomic(path, as_text_file(char_colours_text(options)));
    else
        write_file_atomic(path, as_bytes(r.exported_char_colours()));
}

void Converter::save_output_png(const fs::path& path, const std::optional<CropRect>& crop,
                                std::optional<int> border_colour) const {
    RgbImage picture = cropped_output_img(crop);
    // The frame goes on after the crop and so surrounds the kept part. Without a border colour the
    // picture is saved unframed.
    if (border_colour) {
        // An out-of-range colour is pulled to the nearest valid one, so -3 becomes 0, before it is
        // looked up in the palette.
        const int colour = std::clamp(*border_colour, 0, c64::LAST_COLOUR);
        picture = framed_image(picture, ScreenSpec::BORDER, result().palette.rgb8(colour));
    }
    save_png(picture, path);
}

void Converter::save_sheet_png(const fs::path& path, bool inline_sheet,
                               const std::optional<CropRect>& crop) const {
    save_png(result().render_sheet(inline_sheet, cropped_char_indices(crop)), path);
}

// The sheet of a set is already drawn, so it is saved as it stands, with no crop or layout choice.
void Converter::save_sheet_png(const ConversionSet& set, const fs::path& path) {
    save_png(set.sheet, path);
}

void Converter::save_prg(const fs::path& path, int border_colour,
                         const std::optional<CropRect>& crop) const {
    const ConversionResult& r = result();
    PrgOptions options;
    options.border_colour = border_colour;
    options.crop = crop;
    // The program builder takes a span of results; this one views the single result in place
    // without copying it.
    write_file_atomic(path, c64_program_bytes(std::span(&r, 1), options));
}

}  // namespace tessel
