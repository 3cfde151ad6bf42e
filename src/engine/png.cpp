// SPDX-License-Identifier: MIT

#include "png.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "large_buffers.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace tessel {

namespace {

// Turns PNG data held in memory into 8-bit RGB or RGBA pixels through libspng, and RGB pictures
// back into PNG data. Each read starts in open_decoder and read_header; the pixel decodes then
// share decode_into, which refuses oversized pictures, takes the buffer and decodes either in one
// go or row by row. Return codes from libspng pass through check, so failures surface as
// ImageError with a readable message. The context is owned by a unique_ptr, so a throw at any step
// still frees it.
constexpr std::uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Ancillary chunks (text, colour profiles) are never needed here; these caps stop a file
// from making the decoder hold large ones in memory.
constexpr std::size_t CHUNK_SIZE_LIMIT = 16u << 20;
// This caps all chunks together, the limit above a single one: four chunks of 16 MiB reach the 64
// MiB.
constexpr std::size_t CHUNK_CACHE_LIMIT = 64u << 20;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

// Running out of data is told apart from a damaged chunk, so that a cut-off file is reported as
// truncated; other codes keep libspng's own text in brackets.
std::string describe(int rc) {
    switch (rc) {
        case SPNG_IO_EOF:
        case SPNG_EOF:
            return "the PNG data is truncated";
        case SPNG_ESIGNATURE:
            return "not a PNG file";
        case SPNG_ECHUNK_CRC:
        case SPNG_ECHUNK_STDLEN:
            return std::string("the PNG data is corrupt (") + spng_strerror(rc) + ")";
        default:
            return std::string("the PNG data is invalid (") + spng_strerror(rc) + ")";
    }
}

// Any nonzero code throws, yet libspng also uses nonzero codes for normal outcomes such as
// SPNG_EOI and SPNG_ECHUNKAVAIL. Callers must sift those out first.
void check(int rc) {
    if (rc != 0) throw ImageError(describe(rc));
}

// The context reads from bytes without copying them, so they must outlive it. Testing the
// signature first gives an empty file a message of its own.
Context open_decoder(std::span<const std::uint8_t> bytes) {
    if (!has_png_signature(bytes))
        throw ImageError(bytes.empty() ? "the file is empty" : "not a PNG file");
    Context ctx(spng_ctx_new(0));
    if (!ctx) throw ImageError("out of memory");
    check(spng_set_chunk_limits(ctx.get(), CHUNK_SIZE_LIMIT, CHUNK_CACHE_LIMIT));
    check(spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()));
    return ctx;
}

spng_ihdr read_header(spng_ctx* ctx) {
    spng_ihdr ihdr{};
    check(spng_get_ihdr(ctx, &ihdr));
    return ihdr;
}

// Refused from the header alone, before any pixel memory is taken.
void check_size(const spng_ihdr& ihdr) {
    // Widened before multiplying: 100000 × 100000 is 10,000,000,000, which would wrap around in 32
    // bits and could slip under the limit.
    const std::uint64_t pixels = std::uint64_t{ihdr.width} * ihdr.height;
    if (pixels > PNG_MAX_PIXELS) {
        throw ImageError("the picture is too large to convert: " + std::to_string(ihdr.width) +
                         "×" + std::to_string(ihdr.height) + " pixels (the limit is " +
                         std::to_string(PNG_MAX_PIXELS / 1'000'000) + " million pixels)");
    }
}

// Leaves has_trns false, since the header does not tell; read_png_info fills it in. The colour
// type can be cast because the enum's values are PNG's own codes.
PngInfo info_from(const spng_ihdr& ihdr) {
    PngInfo info;
    info.width = ihdr.width;
    info.height = ihdr.height;
    info.bit_depth = ihdr.bit_depth;
    info.colour_type = static_cast<PngColourType>(ihdr.color_type);
    info.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    return info;
}

// Decodes into pixels. A picture that is not interlaced is decoded a row at a time, and
// rows_done hears after each row; an interlaced one is complete only at the end.
spng_ihdr decode_into(std::span<const std::uint8_t> bytes, int format, int flags,
                      std::vector<std::uint8_t>& pixels, const PngRowsDone& rows_done) {
    Context ctx = open_decoder(bytes);
    const spng_ihdr ihdr = read_header(ctx.get());
    check_size(ihdr);
    std::size_t size = 0;
    check(spng_decoded_image_size(ctx.get(), format, &size));
    // Sized once, before the first rows_done, so the pointer handed out there stays valid for the
    // whole decode.
    pixels = large_buffer<std::uint8_t>(size);
    const int height = static_cast<int>(ihdr.height);
    if (!rows_done || ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        check(spng_decode_image(ctx.get(), pixels.data(), size, format, flags));
        if (rows_done) rows_done(pixels.data(), height);
        return ihdr;
    }
    // Without a buffer this only prepares the decoder; the loop below fetches the rows.
    check(spng_decode_image(ctx.get(), nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE));
    // Rows are packed without padding, so this divides evenly: 320×200 in RGB is 192000 bytes, 960
    // to a row.
    const std::size_t row_size = size / ihdr.height;
    int rc = 0;
    do {
        spng_row_info row{};
        rc = spng_get_row_info(ctx.get(), &row);
        if (rc != 0) break;
        rc = spng_decode_row(ctx.get(), pixels.data() + row.row_num * row_size, row_size);
        // The count is one more than the row's index. The last row does not pass here, because
        // libspng returns SPNG_EOI along with it.
        if (rc == 0) rows_done(pixels.data(), static_cast<int>(row.row_num) + 1);
    } while (rc == 0);
    // SPNG_EOI is the normal end. Another code throws, although rows_done may already have been
    // told of earlier rows.
    if (rc != SPNG_EOI) check(rc);
    // Reports the last row: for 200 rows the loop has reported 1 to 199, and this call says 200.
    rows_done(pixels.data(), height);
    return ihdr;
}

// channels is stored unchecked and must match format: 3 for RGB8, 4 for RGBA8. The empty callback
// selects the decode in one go.
DecodedPng decode(std::span<const std::uint8_t> bytes, int format, int flags, int channels) {
    DecodedPng image;
    const spng_ihdr ihdr = decode_into(bytes, format, flags, image.pixels, {});
    image.width = static_cast<int>(ihdr.width);
    image.height = static_cast<int>(ihdr.height);
    image.channels = channels;
    return image;
}

}  // namespace

bool has_png_signature(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof PNG_SIGNATURE &&
           std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), bytes.begin());
}

// Needs info from read_png_info: read_png_header leaves has_trns false, so a palette with an alpha
// table would pass as opaque.
bool counts_as_transparent(const PngInfo& info) {
    return info.colour_type == PngColourType::GreyAlpha ||
           info.colour_type == PngColourType::Rgba ||
           (info.colour_type == PngColourType::Indexed && info.has_trns);
}

PngInfo read_png_header(std::span<const std::uint8_t> bytes) {
    Context ctx = open_decoder(bytes);
    const PngInfo info = info_from(read_header(ctx.get()));
    // libspng checks the header chunk's CRC only once it reads on; check it here, so that
    // nothing past the header is needed.
    constexpr std::size_t TYPE_AT = 12, CRC_AT = 29;  // after the signature and length
    // The header chunk's 4-byte type and 13 bytes of data run from 12 to 29, and its CRC ends at
    // 33, the least length accepted.
    if (bytes.size() < CRC_AT + 4) throw ImageError(describe(SPNG_EOF));
    // PNG stores numbers with the highest byte first.
    const std::uint32_t stored = std::uint32_t{bytes[CRC_AT]} << 24 |
                                 std::uint32_t{bytes[CRC_AT + 1]} << 16 |
                                 std::uint32_t{bytes[CRC_AT + 2]} << 8 | bytes[CRC_AT + 3];
    // The CRC covers the chunk's type and data, 17 bytes, but not its length field.
    if (crc32(0, bytes.data() + TYPE_AT, CRC_AT - TYPE_AT) != stored)
        throw ImageError(describe(SPNG_ECHUNK_CRC));
    return info;
}

PngInfo read_png_info(std::span<const std::uint8_t> bytes) {
    Context ctx = open_decoder(bytes);
    PngInfo info = info_from(read_header(ctx.get()));
    spng_trns trns{};
    const int rc = spng_get_trns(ctx.get(), &trns);
    // SPNG_ECHUNKAVAIL only means that the picture has no transparency chunk.
    if (rc != 0 && rc != SPNG_ECHUNKAVAIL) check(rc);
    info.has_trns = rc == 0;
    return info;
}

DecodedPng decode_png_rgb(std::span<const std::uint8_t> bytes) {
    return decode(bytes, SPNG_FMT_RGB8, 0, 3);
}

DecodedPng decode_png_rgba(std::span<const std::uint8_t> bytes) {
    return decode(bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, 4);
}

void decode_png_rows(std::span<const std::uint8_t> bytes, bool with_alpha,
                     std::vector<std::uint8_t>& pixels, const PngRowsDone& rows_done) {
    if (with_alpha)
        decode_into(bytes, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, pixels, rows_done);
    else
        decode_into(bytes, SPNG_FMT_RGB8, 0, pixels, rows_done);
}

std::vector<std::uint8_t> encode_png(const RgbImage& image) {
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw ImageError("out of memory");
    check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    check(spng_set_ihdr(ctx.get(), &ihdr));
    // SPNG_FMT_PNG takes the pixels as the header describes them, so image.pixels must hold width
    // × height × 3 bytes. Finalizing writes the end chunk that completes the file.
    check(spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                            SPNG_ENCODE_FINALIZE));
    std::size_t size = 0;
    int rc = 0;
    // The encoded buffer passes to the caller and comes from malloc, hence std::free. It is
    // wrapped before rc is checked, so a throw cannot leak it.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(
        static_cast<std::uint8_t*>(spng_get_png_buffer(ctx.get(), &size, &rc)), &std::free);
    check(rc);
    return {buffer.get(), buffer.get() + size};
}

// Encoding finishes before the write begins, so a picture that cannot be encoded leaves an
// existing file untouched.
void save_png(const RgbImage& image, const std::filesystem::path& path) {
    write_file_atomic(path, encode_png(image));
}

}  // namespace tessel
