// SPDX-License-Identifier: MIT

// libFuzzer target for the reader of fixed characters (-charset-in): the input, after its
// first two bytes, is a character file, read as raw 8-byte characters or as a .64c file (a
// load address first) as the first byte says. Reading the bytes and reading them from a
// file must agree: the same characters, or a tessel::CharacterFileError of kind NotWhole
// counting the bytes after the address. Anything else (a sanitizer report, another
// exception, an abort from a check below, a hang, too much memory) is a fault.
//
// Characters read are then loaded as fixed into a small conversion: the second byte picks
// their slot, the size of the set, a reserved range, the mode and one colour per character.
// The plan either is refused with a tessel::SlotPlanError or converts, and then the fixed
// characters stand unchanged at their slots, no block points into a reserved or free slot,
// and with one colour per character every block shows its character's colour.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/png.h"
#include "tessel/character_file.h"
#include "tessel/charset_slots.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_character_file: %s\n", what.c_str());
    std::abort();
}

void expect(bool ok, const std::string& what) {
    if (!ok) fault(what);
}

// 32x16 pixels of ramps and noise: eight blocks, most of them different.
const tessel::SourcePicture& picture() {
    static const tessel::SourcePicture decoded = [] {
        tessel::RgbImage image(32, 16);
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

// The files the reader reads, in a folder of this process's own, removed when it ends.
class ScratchFolder {
  public:
    ScratchFolder()
        : _path(fs::temp_directory_path() / ("fuzz_character_file." + std::to_string(getpid()))) {
        fs::create_directories(_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    fs::path file(bool is_64c) const { return _path / (is_64c ? "font.64c" : "font.bin"); }

  private:
    fs::path _path;
};

fs::path scratch_file(bool is_64c) {
    static const ScratchFolder folder;
    return folder.file(is_64c);
}

// The characters as the reader makes them of the bytes alone and of a file holding them.
std::optional<std::vector<tessel::Pattern>> read_both(std::span<const std::uint8_t> bytes,
                                                      bool is_64c) {
    const std::optional<std::vector<tessel::Pattern>> from_bytes =
        tessel::characters_of(bytes, is_64c);
    const fs::path path = scratch_file(is_64c);
    tessel::write_file_atomic(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    try {
        const std::vector<tessel::Pattern> from_file = tessel::read_character_file(path);
        expect(from_bytes && *from_bytes == from_file, "the file reads other characters");
    } catch (const tessel::CharacterFileError& e) {
        expect(!from_bytes, std::string("a file of whole characters refused: ") + e.what());
        expect(e.kind == tessel::CharacterFileError::Kind::NotWhole,
               std::string("a written file unreadable: ") + e.what());
        const std::size_t after_address =
            is_64c ? (bytes.size() < 2 ? 0 : bytes.size() - 2) : bytes.size();
        expect(e.bytes == after_address, "the refusal counts other bytes");
    }
    return from_bytes;
}

void convert_with(const std::vector<tessel::Pattern>& characters, std::uint8_t selector) {
    static constexpr std::array<int, 4> SIZES{8, 64, 256, 300};
    tessel::ConversionSettings settings;
    settings.mode = tessel::SCREEN_MODES[selector % tessel::SCREEN_MODES.size()];
    settings.max_chars = SIZES[selector / 3 % SIZES.size()];
    settings.bg = 0;
    settings.mc0 = 9;
    settings.mc1 = 15;
    settings.ecm_bgs = tessel::EcmBackgrounds{0, 3, 7, 11};
    settings.char_colour = (selector & 0x80) && tessel::char_colour_possible(settings.mode);
    settings.fixed = {characters, selector / 12 % 8 * 5};
    if (selector & 0x40) settings.reserved = {{selector % 7, selector % 7 + 3}};
    tessel::ConversionResult r;
    try {
        r = tessel::Converter::build(picture(), settings);
    } catch (const tessel::SlotPlanError&) {
        return;
    }
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const int slot = settings.fixed.slot + static_cast<int>(k);
        expect(r.charset.at(static_cast<std::size_t>(slot)) == characters[k],
               "a fixed character changed");
        expect(r.charset_slots.is(slot, tessel::SlotUse::Fixed), "a fixed slot is not fixed");
    }
    const std::vector<int> colours = r.exported_char_colours();
    const std::vector<int> d800 = r.exported_d800_map();
    for (int i = 0; i < r.blocks(); ++i) {
        const int slot = r.char_map[static_cast<std::size_t>(i)];
        expect(slot >= 0 && slot < r.n_chars, "a block points past the set");
        expect(r.charset_slots.is(slot, tessel::SlotUse::Fixed) ||
                   r.charset_slots.is(slot, tessel::SlotUse::New),
               "a block points into a reserved or free slot");
        if (r.char_colour)
            expect(d800[static_cast<std::size_t>(i)] == colours.at(static_cast<std::size_t>(slot)),
                   "a block shows another colour than its character's");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool is_64c = data[0] & 1;
    const std::span<const std::uint8_t> file(data + 2, size - 2);
    const auto characters = read_both(file, is_64c);
    if (characters) convert_with(*characters, data[1]);
    return 0;
}
