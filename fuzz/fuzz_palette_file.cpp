// SPDX-License-Identifier: MIT

// libFuzzer target for the palette file reader: the input, after its first byte, is a
// palette file, read as a VICE, GIMP or plain-list file or one told apart by its first line
// (the first byte picks the file name's extension). It must give a palette or a
// tessel::PaletteError naming the file and a line of the input; anything else (a sanitizer
// report, another exception, an abort from a check below, a hang, too much memory) is a
// fault. A palette read is then checked against its own colours written as a plain list,
// and a small picture is converted in it (the first byte's higher bits pick the mode and
// dithering): any sixteen colours, repeated or at the ends of the range, must convert into
// a picture of only those colours.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/png.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/palette_file.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_palette_file: %s\n", what.c_str());
    std::abort();
}

void expect(bool ok, const std::string& what) {
    if (!ok) fault(what);
}

constexpr std::array<const char*, 4> FILE_NAMES{"fuzz.vpl", "fuzz.gpl", "fuzz.txt", "fuzz"};

// 24x16 pixels of every kind of colour: greys, ramps and noise.
const tessel::SourcePicture& picture() {
    static const tessel::SourcePicture decoded = [] {
        tessel::RgbImage image(24, 16);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                std::uint8_t* px = image.at(x, y);
                px[0] = static_cast<std::uint8_t>(x * 11);
                px[1] = static_cast<std::uint8_t>(y * 17);
                px[2] = static_cast<std::uint8_t>((x * 7 + y * 13) * 29);
            }
        return tessel::SourcePicture::decode(tessel::encode_png(image),
                                             tessel::SourcePicture::Extras::PaletteIndices,
                                             tessel::Palette());
    }();
    return decoded;
}

void convert_in(const tessel::Palette& palette, std::uint8_t selector) {
    tessel::ConversionSettings settings;
    settings.mode = tessel::SCREEN_MODES[selector % tessel::SCREEN_MODES.size()];
    settings.dither = tessel::DITHER_METHODS[selector / 3 % tessel::DITHER_METHODS.size()].method;
    settings.bg = 0;
    settings.mc0 = 9;
    settings.mc1 = 15;
    settings.ecm_bgs = tessel::EcmBackgrounds{0, 3, 7, 11};
    settings.max_chars = 4;  // most blocks go through the substitute search
    settings.palette = palette;
    const tessel::ConversionResult r = tessel::Converter::build(picture(), settings);
    for (const tessel::RgbImage* image : {&r.output_img, &r.charset_img})
        for (std::size_t i = 0; i + 2 < image->pixels.size(); i += 3) {
            const tessel::Rgb8 pixel{image->pixels[i], image->pixels[i + 1], image->pixels[i + 2]};
            bool known = false;
            for (const tessel::Rgb8& colour : palette.colours())
                known = known || colour == pixel;
            expect(known, "a picture holds a colour that is not in the palette");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    const std::string name = FILE_NAMES[selector % FILE_NAMES.size()];
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    tessel::Palette palette;
    try {
        palette = tessel::parse_palette_file(file, name);
    } catch (const tessel::PaletteError& e) {
        const std::string message = e.what();
        const std::string start = "Palette file " + name + ", line ";
        expect(message.rfind(start, 0) == 0, "a message that names no file and line: " + message);
        std::size_t lines = 1;
        for (std::uint8_t byte : file)
            lines += byte == '\n';
        const unsigned long line = std::strtoul(message.c_str() + start.size(), nullptr, 10);
        expect(line >= 1 && line <= lines, "a message naming a line the file lacks: " + message);
        return 0;
    }
    expect(palette.name() == name, "the palette is not named after its file");

    std::string list;
    for (int k = 0; k < tessel::c64::COLOURS; ++k)
        list += palette.hex(k) + "\n";
    const std::vector<std::uint8_t> list_bytes(list.begin(), list.end());
    expect(tessel::parse_palette_file(list_bytes, "again.txt").colours() == palette.colours(),
           "the colours written as a list read back differently");

    convert_in(palette, static_cast<std::uint8_t>(selector / FILE_NAMES.size()));
    return 0;
}
