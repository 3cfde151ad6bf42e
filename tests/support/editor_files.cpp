// SPDX-License-Identifier: MIT
// The editors' files read back: CharPad's layouts byte by byte, Petmate's JSON through
// nlohmann::json, and the pictures they show.

#include "support/editor_files.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tessel::test {

namespace {

// The bytes of a file, consumed from the front; every shortfall names its offset.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

    // The range check comes before _at moves, so a failure names the offset of the missing byte
    // itself. Returning int lets callers shift and compare values of 0..255 without casts.
    int byte(const char* what) {
        if (_at >= _bytes.size()) fail(std::string("missing ") + what);
        return _bytes[_at++];
    }
    int word(const char* what) {
        // Low byte first: $34 $12 gives $1234. It is read in a statement of its own because the
        // two operands of | may be evaluated in either order, which could swap the bytes.
        const int low = byte(what);
        return low | byte(what) << 8;
    }
    std::vector<int> bytes(std::size_t count, const char* what) {
        std::vector<int> values(count);
        for (int& value : values)
            value = byte(what);
        return values;
    }
    std::vector<int> words(std::size_t count, const char* what) {
        std::vector<int> values(count);
        for (int& value : values)
            value = word(what);
        return values;
    }
    std::vector<Pattern> images(std::size_t count) {
        std::vector<Pattern> images(count);
        for (Pattern& image : images)
            for (std::uint8_t& row : image)
                row = static_cast<std::uint8_t>(byte("character images"));
        return images;
    }
    std::string zero_terminated(const char* what) {
        std::string text;
        // The terminator is consumed but not stored, so an empty name still takes one byte. Text
        // without a terminator runs on to the end of the file and fails there.
        for (int c = byte(what); c != 0; c = byte(what))
            text.push_back(static_cast<char>(c));
        return text;
    }
    // Versions 7 and 8: $DA, then $B0 counting up in file order.
    void block(const char* what) {
        // Marker and number are read whatever they hold, and _blocks rises only after both match.
        // An optional block that is left out uses up no number: in version 7 without tiles the map
        // is the third block and needs $B2, with tiles that number belongs to the tiles block.
        const int marker = byte(what);
        const int number = byte(what);
        if (marker != 0xDA || number != 0xB0 + _blocks)
            fail(std::string("block marker of ") + what + " is not $DA $" +
                 std::to_string(0xB0 + _blocks));
        ++_blocks;
    }
    // The offset in the message is where reading stands now, which is already past the field being
    // checked.
    void expect(bool holds, const std::string& what) {
        if (!holds) fail(what);
    }
    void end() {
        if (_at != _bytes.size())
            fail(std::to_string(_bytes.size() - _at) + " bytes left over after the map");
    }
    // The noreturn mark lets a caller end a path here, as the default case in read_ctm does, with
    // no value or break after it.
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("ctm offset " + std::to_string(_at) + ": " + what);
    }

  private:
    // Only a view: the caller's buffer must outlive the reader.
    std::span<const std::uint8_t> _bytes;
    std::size_t _at = 0;
    int _blocks = 0;
};

void expect_colours(ByteReader& in, const std::vector<int>& colours, const char* what) {
    for (int colour : colours)
        in.expect(colour >= 0 && colour < 16, std::string(what) + " above 15");
}

// Takes its count from file.images, so the images must be read first. With colours, one byte holds
// both values: $5E is material 5 and colour 14. Without them the whole byte is the material and
// the colour becomes 0, which keeps both lists as long as the images.
void read_attributes(ByteReader& in, CtmFile& file, bool with_colours) {
    for (int attribute : in.bytes(file.images.size(), "attributes")) {
        file.materials.push_back(with_colours ? attribute >> 4 : attribute);
        file.character_colours.push_back(with_colours ? attribute & 15 : 0);
    }
}

// Versions 7 and 8 after the characters: tiles, their colours, tags and names, then the map.
void read_tile_and_map_blocks(ByteReader& in, CtmFile& file) {
    if (file.tiles_on) {
        in.block("tiles");
        // The file stores the count less one, so 0 means one tile and a project with tiles has at
        // least one.
        const int count = in.word("tile count") + 1;
        file.tile_width = in.byte("tile width");
        file.tile_height = in.byte("tile height");
        // Checked before the sizes are multiplied; it also keeps the divisor in tile_count() from
        // being zero.
        in.expect(file.tile_width >= 1 && file.tile_width <= 8 && file.tile_height >= 1 &&
                      file.tile_height <= 8,
                  "tile size outside 1..8");
        file.tile_codes = in.words(
            static_cast<std::size_t>(count) * file.tile_width * file.tile_height, "tile codes");
        // The block exists only with per-tile colouring. Asking for it in other projects would
        // fail on the marker, as the tags come next.
        if (file.colouring == 1) {
            in.block("tile colours");
            file.tile_colours = in.bytes(count, "tile colours");
        }
        in.block("tile tags");
        file.tile_tags = in.bytes(count, "tile tags");
        in.block("tile names");
        for (int k = 0; k < count; ++k)
            file.tile_names.push_back(in.zero_terminated("tile names"));
    }
    in.block("map");
    file.map_width = in.word("map width");
    file.map_height = in.word("map height");
    // The cast makes the product a size_t: two 16-bit sizes can reach 65535 * 65535, which
    // overflows an int.
    file.map = in.words(static_cast<std::size_t>(file.map_width) * file.map_height, "map");
}

void read_version_5(ByteReader& in, CtmFile& file) {
    // Items in a braced list are evaluated left to right, so the three reads follow the file's
    // order.
    file.backgrounds = {in.byte("colours"), in.byte("colours"), in.byte("colours"), 0};
    file.character_colour = in.byte("colours");
    file.colouring = in.byte("colouring");
    const int flags = in.byte("flags");
    // Only bits 0 and 2 may be set: 5 means tiles and multicolour, while 2 is refused.
    in.expect((flags & ~0b101) == 0, "flags other than tiles and multicolour (expanded?)");
    file.tiles_on = (flags & 1) != 0;
    file.screen_mode = (flags & 4) != 0 ? 1 : 0;
    // This version keeps its counts and sizes together ahead of the data and has no block markers,
    // so each later read relies on these numbers alone to find where its data ends.
    const int images = in.word("character count") + 1;
    const int tiles = in.word("tile count") + 1;
    file.tile_width = in.byte("tile width");
    file.tile_height = in.byte("tile height");
    file.map_width = in.word("map width");
    file.map_height = in.word("map height");
    // The tile count has had one added already, so a stored 0 shows up here as 1.
    if (!file.tiles_on)
        in.expect(tiles == 1 && file.tile_width == 1 && file.tile_height == 1,
                  "tile fields of a project without tiles are not 0, 1, 1");
    in.expect(file.tile_width >= 1 && file.tile_width <= 8 && file.tile_height >= 1 &&
                  file.tile_height <= 8,
              "tile size outside 1..8");
    file.images = in.images(images);
    read_attributes(in, file, true);
    if (file.tiles_on) {
        file.tile_codes = in.words(
            static_cast<std::size_t>(tiles) * file.tile_width * file.tile_height, "tile codes");
        // The colours follow the tile codes directly. Reading them under another colouring would
        // take the map's first bytes.
        if (file.colouring == 1) file.tile_colours = in.bytes(tiles, "tile colours");
    }
    file.map = in.words(static_cast<std::size_t>(file.map_width) * file.map_height, "map");
}

void read_version_7(ByteReader& in, CtmFile& file) {
    for (int& colour : file.backgrounds)
        colour = in.byte("colours");
    file.character_colour = in.byte("colours");
    file.colouring = in.byte("colouring");
    file.screen_mode = in.byte("screen mode");
    const int flags = in.byte("flags");
    in.expect((flags & ~1) == 0, "flags other than tiles");
    // The check above leaves only 0 or 1, so this comparison covers every flag value that gets
    // here.
    file.tiles_on = flags == 1;
    in.block("characters");
    file.images = in.images(in.word("character count") + 1);
    in.block("attributes");
    // Version 7 packs material and colour into one byte for every colouring mode, so the colours
    // are filled even when colour_of_cell will not use them.
    read_attributes(in, file, true);
    read_tile_and_map_blocks(in, file);
}

void read_version_8(ByteReader& in, CtmFile& file) {
    // Version 8 puts mode, colouring and flags ahead of the colours, where version 7 has the
    // colours first; the two headers cannot share a reader.
    file.screen_mode = in.byte("screen mode");
    file.colouring = in.byte("colouring");
    const int flags = in.byte("flags");
    in.expect((flags & ~1) == 0, "flags other than tiles");
    file.tiles_on = flags == 1;
    for (int& colour : file.backgrounds)
        colour = in.byte("colours");
    file.character_colour = in.byte("colours");
    file.extra_colours = in.bytes(2, "colours");
    in.block("characters");
    file.images = in.images(in.word("character count") + 1);
    in.block("materials");
    read_attributes(in, file, false);
    // read_attributes has just filled the colours with zeros. Per-character colouring replaces the
    // whole list; with the other modes the zeros stay and are not drawn.
    if (file.colouring == 2) {
        in.block("character colours");
        file.character_colours = in.bytes(file.images.size(), "character colours");
    }
    read_tile_and_map_blocks(in, file);
}

// Every code and colour points where it may.
void check_fields(ByteReader& in, const CtmFile& file) {
    // These checks run after the whole file is read, so a bad colouring value has by then been
    // treated as one with no extra colour block. The renderer relies on them for its table
    // indices.
    in.expect(file.screen_mode >= 0 && file.screen_mode <= 2, "screen mode not a text mode");
    in.expect(file.colouring >= 0 && file.colouring <= 2, "colouring above 2");
    // Without tiles a map code is a character, so colour_of_cell would have no tile number to look
    // up.
    in.expect(file.colouring != 1 || file.tiles_on, "per-tile colouring without tiles");
    in.expect(file.map_width >= 1 && file.map_height >= 1, "an empty map");
    expect_colours(in, {file.backgrounds.begin(), file.backgrounds.end()}, "a colour");
    expect_colours(in, {file.character_colour}, "the character colour");
    expect_colours(in, file.character_colours, "a character colour");
    expect_colours(in, file.tile_colours, "a tile colour");
    const int images = static_cast<int>(file.images.size());
    for (int code : file.tile_codes)
        in.expect(code < images, "a tile's character code past the characters");
    // Map codes name tiles when tiles are on and characters otherwise. The choice matters: without
    // tiles tile_count() is 0, and every code would be refused.
    const int codes = file.tiles_on ? file.tile_count() : images;
    for (int code : file.map)
        in.expect(code < codes, "a map code past the tiles or characters");
}

// The tile argument is the raw map code, a tile number only when tiles are on. Colouring 0 leaves
// the switch and takes the project's single colour.
int colour_of_cell(const CtmFile& file, int tile, int image) {
    switch (file.colouring) {
        case 1:
            return file.tile_colours.at(tile);
        case 2:
            return file.character_colours.at(image);
    }
    return file.character_colour;
}

void draw_character(RgbImage& picture, int x0, int y0, const Pattern& image,
                    const std::array<int, 4>& colours_of_bits, bool multicolour,
                    const Palette& palette) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int row = image[y];
            // In multicolour x & 6 gives both pixels of a pair the same shift: row $1B is drawn as
            // 0 0 1 1 2 2 3 3. In hires the single bit is multiplied by 3, so only entries 0 and 3
            // of the colour table are used.
            const int bits = multicolour ? row >> (6 - (x & 6)) & 3 : (row >> (7 - x) & 1) * 3;
            const Rgb8& rgb = palette.rgb8(colours_of_bits[bits]);
            std::memcpy(picture.at(x0 + x, y0 + y), rgb.data(), 3);
        }
}

template <typename Value>
Value field(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key))
        throw std::runtime_error(std::string("petmate: no \"") + key + "\"");
    return object.at(key).get<Value>();
}

int number_in(const nlohmann::json& value, int low, int high, const char* what) {
    // The type is tested first, so get<int>() is not called on a string or a list. Both bounds are
    // allowed values, and a fraction such as 5.0 is refused.
    if (!value.is_number_integer() || value.get<int>() < low || value.get<int>() > high)
        throw std::runtime_error(std::string("petmate: ") + what + " is not a number " +
                                 std::to_string(low) + "-" + std::to_string(high));
    return value.get<int>();
}

std::vector<int> numbers_in(const nlohmann::json& list, std::size_t count, int high,
                            const char* what) {
    if (!list.is_array() || list.size() != count)
        throw std::runtime_error(std::string("petmate: ") + what + " is not a list of " +
                                 std::to_string(count));
    std::vector<int> numbers;
    for (const nlohmann::json& value : list)
        numbers.push_back(number_in(value, 0, high, what));
    return numbers;
}

}  // namespace

// Derived from the codes instead of stored: 12 codes in 2 x 2 tiles make 3 tiles. Neither size may
// be zero.
int CtmFile::tile_count() const {
    return static_cast<int>(tile_codes.size()) / (tile_width * tile_height);
}

CtmFile read_ctm(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    CtmFile file;
    for (char c : {'C', 'T', 'M'})
        in.expect(in.byte("signature") == c, "no CTM signature");
    file.version = in.byte("version");
    switch (file.version) {
        case 5:
            read_version_5(in, file);
            break;
        case 7:
            read_version_7(in, file);
            break;
        case 8:
            read_version_8(in, file);
            break;
        default:
            in.fail("version " + std::to_string(file.version) + " is none this reader knows");
    }
    // Each version's reader should stop right after the map, so leftover bytes mean the layout was
    // misread. This comes before the field checks, whose messages therefore carry the file's
    // length as their offset.
    in.end();
    check_fields(in, file);
    return file;
}

CtmFile read_ctm(const std::filesystem::path& path) {
    return read_ctm(read_bytes(path));
}

RgbImage render_ctm(const CtmFile& file, const Palette& palette, EcmReading reading) {
    const int tw = file.tiles_on ? file.tile_width : 1;
    const int th = file.tiles_on ? file.tile_height : 1;
    RgbImage picture(file.map_width * tw * 8, file.map_height * th * 8);
    for (int my = 0; my < file.map_height; ++my)
        for (int mx = 0; mx < file.map_width; ++mx) {
            const int code = file.map.at(static_cast<std::size_t>(my) * file.map_width + mx);
            for (int cy = 0; cy < th; ++cy)
                for (int cx = 0; cx < tw; ++cx) {
                    // Tiles lie one after another, th rows of tw codes each. For tile 3 of 2 x 2,
                    // the cell at cy 1, cx 0 is (3 * 2 + 1) * 2 + 0 = 14.
                    const int image =
                        file.tiles_on ? file.tile_codes.at((code * th + cy) * tw + cx) : code;
                    const int colour = colour_of_cell(file, code, image);
                    const std::array<int, 4>& bg = file.backgrounds;
                    std::array<int, 4> bits{bg[0], colour & 15, colour & 15, colour & 15};
                    bool multicolour = false;
                    int shown = image;
                    // In this mode bit 3 of the colour switches a character to multicolour and the
                    // low three bits are its own colour: 13 draws multicolour with colour 5.
                    // Colours 0..7 stay hires on the first background.
                    if (file.screen_mode == 1 && colour >= 8) {
                        bits = {bg[0], bg[1], bg[2], colour & 7};
                        multicolour = true;
                    } else if (file.screen_mode == 2) {
                        // The background comes from bits 6 and 7 of the character code: $C5
                        // selects bg[3]. With LowBits the shape is then image 5, with WholeCode it
                        // stays image $C5.
                        bits[0] = bg[image >> 6 & 3];
                        if (reading == EcmReading::LowBits) shown = image & 63;
                    }
                    draw_character(picture, (mx * tw + cx) * 8, (my * th + cy) * 8,
                                   file.images.at(shown), bits, multicolour, palette);
                }
        }
    return picture;
}

// The reference points into fonts, so it lasts only as long as the file object and its list stay
// unchanged.
const PetmateFile::Font& PetmateFile::font(const std::string& key) const {
    for (const auto& [name, font] : fonts)
        if (name == key) return font;
    throw std::runtime_error("petmate: no font \"" + key + "\"");
}

PetmateFile read_petmate(const std::filesystem::path& path) {
    const nlohmann::json json = nlohmann::json::parse(read_text(path));
    PetmateFile file;
    file.version = field<int>(json, "version");
    const nlohmann::json& framebufs = json.at("framebufs");
    // One entry per framebuf is required. The order is only stored: render_petmate indexes screens
    // in framebuf order.
    file.screen_order = numbers_in(json.at("screens"), framebufs.size(), 1 << 20, "screens");
    for (const nlohmann::json& framebuf : framebufs) {
        PetmateFile::Screen screen;
        screen.width = number_in(framebuf.at("width"), 1, 1 << 16, "width");
        screen.height = number_in(framebuf.at("height"), 1, 1 << 16, "height");
        screen.background = number_in(framebuf.at("backgroundColor"), 0, 15, "backgroundColor");
        screen.border = number_in(framebuf.at("borderColor"), 0, 15, "borderColor");
        // The key is not looked up here. A screen whose charset has no entry in customFonts still
        // loads, and fails only when it is rendered.
        screen.charset = field<std::string>(framebuf, "charset");
        screen.name = field<std::string>(framebuf, "name");
        const nlohmann::json& rows = framebuf.at("framebuf");
        if (!rows.is_array() || rows.size() != static_cast<std::size_t>(screen.height))
            throw std::runtime_error("petmate: framebuf does not have height rows");
        for (const nlohmann::json& row : rows) {
            if (!row.is_array() || row.size() != static_cast<std::size_t>(screen.width))
                throw std::runtime_error("petmate: a row does not have width cells");
            for (const nlohmann::json& cell : row) {
                // Two keys in all, and both lookups below must succeed, so a cell holds exactly
                // code and color.
                if (cell.size() != 2) throw std::runtime_error("petmate: a cell has other keys");
                screen.codes.push_back(number_in(cell.at("code"), 0, 255, "code"));
                screen.colours.push_back(number_in(cell.at("color"), 0, 15, "color"));
            }
        }
        file.screens.push_back(std::move(screen));
    }
    for (const auto& [key, value] : json.at("customFonts").items()) {
        PetmateFile::Font font;
        font.name = field<std::string>(value, "name");
        const nlohmann::json& bits = value.at("font");
        // 256 characters of 8 rows each; character n starts at n * 8, so code 65 starts at 520.
        font.bits = numbers_in(bits.at("bits"), 2048, 255, "bits");
        font.char_order = numbers_in(bits.at("charOrder"), 256, 255, "charOrder");
        file.fonts.emplace_back(key, std::move(font));
    }
    return file;
}

RgbImage render_petmate(const PetmateFile& file, int screen_number, const Palette& palette) {
    const PetmateFile::Screen& screen = file.screens.at(screen_number);
    const PetmateFile::Font& font = file.font(screen.charset);
    RgbImage picture(screen.width * 8, screen.height * 8);
    for (int cell = 0; cell < screen.width * screen.height; ++cell) {
        Pattern image{};
        for (int row = 0; row < 8; ++row)
            image[row] = static_cast<std::uint8_t>(font.bits.at(screen.codes[cell] * 8 + row));
        const int colour = screen.colours[cell];
        // In a screen 40 cells wide, cell 41 lands at pixel 8, 8. The middle two colours are
        // fillers, as hires drawing does not reach them.
        draw_character(picture, cell % screen.width * 8, cell / screen.width * 8, image,
                       {screen.background, colour, colour, colour}, false, palette);
    }
    return picture;
}

}  // namespace tessel::test
