// SPDX-License-Identifier: MIT

// libFuzzer target for the PNG loading path: the header (both the quick check and the
// fuller read), the decode the loader picks, and for small pictures the whole way through
// Converter::load_rgb, a conversion, the scaling and the three colour guessers. Every failure must
// come out as a tessel::Error; anything else (a sanitizer report, another exception, an abort from
// a check below, a hang, too much memory) is a fault.
//
// The last input byte selects the conversion settings, and its top bit asks for every
// chunk CRC to be corrected first, so that mutations also get past the CRC check. (The
// first byte cannot select anything: it belongs to the PNG signature.) With the environment
// variable FUZZ_LOAD_PNG_SAVE set to a path, the bytes as the loader gets them are written
// there, ready to keep as a regression fixture.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/png.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/scaled_picture.h"

namespace {

namespace fs = std::filesystem;
using tessel::Converter;

// Pictures up to this many pixels also go through a conversion and the guessers.
constexpr std::uint64_t CONVERT_MAX_PIXELS = 64 * 64;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_load_png: %s\n", what.c_str());
    std::abort();
}

void expect(bool ok, const char* what) {
    if (!ok) fault(what);
}

// The loader's rule: alpha channels and palette alpha tables are composited, so those
// pictures are decoded with their alpha; everything else is decoded as plain RGB.
bool decodes_with_alpha(const tessel::PngInfo& info) {
    using tessel::PngColourType;
    return info.colour_type == PngColourType::GreyAlpha ||
           info.colour_type == PngColourType::Rgba ||
           (info.colour_type == PngColourType::Indexed && info.has_trns);
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t read_be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void write_be32(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Gives every whole chunk after the signature its correct CRC; stops at the first chunk
// that runs past the end of the data.
void fix_crcs(std::vector<std::uint8_t>& bytes) {
    std::size_t pos = 8;
    while (pos + 12 <= bytes.size()) {
        const std::uint32_t length = read_be32(&bytes[pos]);
        if (length > bytes.size() - pos - 12) break;
        write_be32(&bytes[pos + 8 + length], crc32(&bytes[pos + 4], length + 4));
        pos += 12 + std::size_t{length};
    }
}

// One scratch file for the whole run, rewritten for every input that gets converted.
const fs::path& scratch_png() {
    static const fs::path path = [] {
        char name[] = "/tmp/tessel-fuzz-XXXXXX.png";
        const int fd = mkstemps(name, 4);
        if (fd < 0) fault("cannot create a scratch file");
        close(fd);
        std::atexit([] { std::remove(scratch_png().c_str()); });
        return fs::path(name);
    }();
    return path;
}

void write_scratch(std::span<const std::uint8_t> bytes) {
    std::ofstream out(scratch_png(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) fault("cannot write the scratch file");
}

void check_decoded(const tessel::DecodedPng& decoded, const tessel::PngInfo& info, int channels) {
    expect(decoded.width > 0 && decoded.height > 0, "decoded picture has no pixels");
    expect(static_cast<std::uint32_t>(decoded.width) == info.width &&
               static_cast<std::uint32_t>(decoded.height) == info.height,
           "decoded size differs from the header");
    expect(std::uint64_t{info.width} * info.height <= tessel::PNG_MAX_PIXELS,
           "decoded a picture over the pixel limit");
    expect(decoded.channels == channels, "decoded channel count is wrong");
    expect(decoded.pixels.size() ==
               static_cast<std::size_t>(decoded.width) * decoded.height * channels,
           "decoded pixel buffer has the wrong size");
}

void convert_and_guess(std::span<const std::uint8_t> bytes, const tessel::DecodedPng& decoded,
                       std::uint8_t selector) {
    write_scratch(bytes);
    const fs::path& path = scratch_png();
    const int fill = selector & 15;

    // The file decoded a moment ago, so the loader must read it too.
    tessel::RgbImage image;
    try {
        image = Converter::load_rgb(path, fill, tessel::Palette());
    } catch (const tessel::Error& e) {
        fault(std::string("load_rgb refused a picture that decodes: ") + e.what());
    }
    expect(image.width == decoded.width && image.height == decoded.height,
           "load_rgb size differs from the decode");
    expect(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 3,
           "load_rgb pixel buffer has the wrong size");
    if (decoded.channels == 3) expect(image.pixels == decoded.pixels, "load_rgb changed pixels");

    const auto& modes = tessel::SCREEN_MODES;
    const auto& methods = tessel::DITHER_METHODS;
    const tessel::ScreenMode mode = modes[selector % modes.size()];
    const tessel::DitherMethod method = methods[(selector / modes.size()) % methods.size()].method;
    // A tiny budget makes most blocks go through the substitute search.
    const int max_chars = (selector & 0x40) ? 3 : 256;
    try {
        const tessel::ConversionResult r =
            Converter::build(path, {.mode = mode,
                                    .bg = fill,
                                    .mc0 = (fill + 5) & 15,
                                    .mc1 = (fill + 11) & 15,
                                    .max_chars = max_chars,
                                    .dither = method,
                                    .ecm_bgs = tessel::EcmBackgrounds{fill, 2, 6, 14}});
        expect(r.img_w == (image.width + 7) / 8 * 8 && r.img_h == (image.height + 7) / 8 * 8,
               "conversion size is not the padded picture size");
        expect(static_cast<int>(r.char_map.size()) == r.blocks() &&
                   static_cast<int>(r.d800_map.size()) == r.blocks(),
               "conversion maps do not cover every block");
        expect(r.n_chars >= 1 && r.n_chars <= max_chars,
               "conversion used more characters than allowed");
        for (int c : r.char_map)
            expect(c >= 0 && c < r.n_chars, "character map names a missing character");
    } catch (const tessel::Error&) {
    }

    // Scaled onto a small target: the picture read while it is decoded must be the one
    // scaled after, inside its target, and convert to the target's size.
    const tessel::Scaling scaling{tessel::FIT_MODES[1 + selector % 3].mode, 16, 8,
                                  tessel::PIXEL_SHAPES[(selector / 3) % 3].shape,
                                  tessel::SCALE_FILTERS[(selector >> 5) & 1].filter};
    try {
        const tessel::ScaledPicture followed =
            tessel::load_scaled_picture(path, scaling, mode, tessel::Palette());
        const tessel::ScaledPicture after = tessel::scale_picture(
            tessel::SourcePicture::load(path, tessel::SourcePicture::Extras::PaletteIndices,
                                        tessel::Palette()),
            scaling, mode);
        const tessel::SourcePicture& content = followed.content;
        expect(std::ranges::equal(content.pixels(), after.content.pixels()),
               "scaling while decoding differs from scaling after");
        expect(followed.width == 16 && followed.height == 8 && content.width() >= 1 &&
                   content.height() >= 1 && followed.left >= 0 && followed.top >= 0 &&
                   followed.left + content.width() <= 16 && followed.top + content.height() <= 8,
               "scaled picture outside its target");
        tessel::ConversionSettings settings;
        settings.mode = mode;
        settings.bg = fill;
        settings.scaling = scaling;
        const tessel::ConversionResult r = Converter::build(path, settings);
        expect(r.img_w == 16 && r.img_h == 8, "scaled conversion is not the target's size");
    } catch (const tessel::Error&) {
    }

    const int whole_blocks = (image.width / 8) * (image.height / 8);
    auto colour = [](int c) { return c >= 0 && c < 16; };
    try {
        const tessel::McGuess mc = Converter::guess_mc_colours(path, tessel::Palette());
        expect(mc.total == whole_blocks && mc.score >= 0 && mc.score <= mc.total,
               "MC guess score out of range");
        expect(colour(mc.bg) && colour(mc.mc0) && colour(mc.mc1), "MC guess colour out of range");
    } catch (const tessel::Error&) {
    }
    try {
        const tessel::HiGuess hi = Converter::guess_hi_colours(path, tessel::Palette());
        expect(hi.total == whole_blocks && hi.score >= 0 && hi.score <= hi.total,
               "HI guess score out of range");
        expect(colour(hi.bg), "HI guess colour out of range");
    } catch (const tessel::Error&) {
    }
    try {
        const tessel::EcmGuess ecm = Converter::guess_ecm_colours(path, tessel::Palette());
        expect(ecm.total == whole_blocks && ecm.score >= 0 && ecm.score <= ecm.total,
               "ECM guess score out of range");
        expect(colour(ecm.bg0) && colour(ecm.bg1) && colour(ecm.bg2) && colour(ecm.bg3),
               "ECM guess colour out of range");
    } catch (const tessel::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    const std::uint8_t selector = size > 0 ? data[size - 1] : 0;
    if (selector & 0x80) fix_crcs(bytes);
    if (static const char* save = std::getenv("FUZZ_LOAD_PNG_SAVE"); save) {
        std::ofstream out(save, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // The quick header check the command line makes first, on an exactly sized buffer.
    std::optional<tessel::PngInfo> header;
    try {
        header = tessel::read_png_header(bytes);
    } catch (const tessel::Error&) {
    }

    tessel::PngInfo info;
    try {
        info = tessel::read_png_info(bytes);
    } catch (const tessel::Error&) {
        return 0;
    }
    // A file the loader reads must not be refused by the quick check, nor described
    // differently by it.
    expect(header.has_value(), "read_png_header refused a file read_png_info reads");
    expect(header->width == info.width && header->height == info.height &&
               header->bit_depth == info.bit_depth && header->colour_type == info.colour_type &&
               header->interlaced == info.interlaced,
           "read_png_header and read_png_info disagree");

    const bool with_alpha = decodes_with_alpha(info);
    tessel::DecodedPng decoded;
    try {
        decoded = with_alpha ? tessel::decode_png_rgba(bytes) : tessel::decode_png_rgb(bytes);
    } catch (const tessel::Error&) {
        return 0;
    }
    check_decoded(decoded, info, with_alpha ? 4 : 3);

    if (std::uint64_t{info.width} * info.height <= CONVERT_MAX_PIXELS)
        convert_and_guess(bytes, decoded, selector);
    return 0;
}
