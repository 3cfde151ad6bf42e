// SPDX-License-Identifier: MIT

// The command-line run: reads the options, guesses the shared colours, converts with a
// progress line and writes the exports, saying what it does in this order.

#include "cli.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <new>
#include <span>
#include <string_view>
#include <system_error>
#include <variant>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli_arguments.h"
#include "project_files.h"
#include "tessel/c64_program.h"
#include "tessel/charset_slots.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/palette_file.h"
#include "tessel/version.h"

namespace tessel::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view HELP_BEFORE_VERSION = "KARVO v";
constexpr std::string_view HELP_AFTER_VERSION = R"( - Mosaikon — command line usage

  -i <path>        Input PNG file (required). Several pictures share one
                   charset and colours, in order: list them after -i
                   (e.g. -i frames/*.png) or give -i again for each
  -s <mode>        Screen mode: MC | HI | ECM  (default: MC)
  -g <bool>        Guess colours: true | false  (default: true)
  -bg <0-15>       Background colour index (ignored if -g true)
  -mc0 <0-15>      MC0 colour index        (ignored if -g true)
  -mc1 <0-15>      MC1 colour index        (ignored if -g true)
  -bg1 <0-15>      ECM BG1, likewise -bg2 and -bg3 (ignored if -g true;
                   -bg is BG0)
  -palette <p>     C64 palette: pepto | pepto-ntsc | colodore | vice-colodore |
                   deekay | ptoing, or a palette file ()";
// The palette file extensions come between the two parts.
constexpr std::string_view HELP_AFTER_PALETTE_FILES = R"()
                   (default: pepto)
  -nchars <n>      Max unique characters, 1-2048
                   (default: 256 / 64 for ECM). Over 256 the
                   charset spans several C64 charsets: every export still
                   works, but the char map goes out as 2 bytes per block
                   and -c64 is unavailable.
  -unrestricted    Use as many characters as the image needs, i.e.
                   -nchars 2048 (ECM still caps at 64). Overrides
                   -nchars. Same as the GUI's "unrestricted" tickbox.
  -d <method>      Dithering: none | floyd | atkinson | diffuse | levenshtein
                   (default: none)
  -f <fmt>         Export format: b (binary) | t (text/KickAssembler)
                   (default: b)
                   ctm: a CharPad project <prefix>.ctm in place of the
                   charset and maps (version 5; 7 for ECM); ctm8: the same
                   in version 8 (CharPad Pro, Oscar64); petmate: a Petmate
                   workspace <prefix>.petmate and <prefix>_charset.64c
                   (HI, at most 256 chars)
  -asm <syntax>    Text syntax: kick | acme | 64tass | ca65 | c  (default: kick)
  -o <path>        Output path prefix (default: same as input)
  -crop <L,R,T,B>  Crop to block range (0-indexed, e.g. 2,37,1,23).
                   For -c64, cropped-out blocks are zero-filled in place
                   rather than repositioning the image.
  -fit <mode>      Scale the picture to -size first: none | fit | fill | stretch
                   (default: none). fit: all of it, centred, bands in the
                   background colour; fill: all of -size, the overflow cut;
                   stretch: exactly -size, proportions ignored.
  -size <WxH>      Target size for -fit, multiples of 8  (default: 320x200)
  -aspect <shape>  C64 pixel shape kept by -fit: square | pal | ntsc
                   (default: square)
  -filter <kind>   Scaling: smooth | nearest (pixel art)  (default: smooth)
  -1to1            1:1 conversion — no character reuse: every block gets
                   its own charset slot, even if its pattern duplicates an
                   earlier one. The image's block count must fit in -nchars.
  -optimise        Better picture under -nchars: optimise the charset (slower)
  -charset-in <file[@slot]>
                   Fixed characters, loaded as they are from slot on
                   (default: 0): a raw file of 8-byte characters or a .64c
                   file. Blocks equal to one use it; -optimise leaves them
                   alone. -nchars is the set's size in slots; when fixed and
                   reserved slots fill it, the picture is only mapped
  -reserve <A-B[,C-D...]>
                   Keep these slots empty, e.g. 0-63 or 0-63,128-191
  -char-colour     One colour per character (HI, MC): every block shows its
                   character's colour; also writes <prefix>_charcolours.*
  -tiles <WxH>     Cut the maps into tiles of W x H characters (1-8 each,
                   e.g. 2x2): each distinct tile kept once, partial tiles
                   at the right and bottom padded with a blank character
  -ntiles <n>      At most n tiles, 1-65536 (default: no limit): the tiles
                   whose replacement costs the picture least are replaced
  -inline          Inline char map export (one row)
  -compress        Compress D800 map (pack 2 nibbles per byte)
  -c64             Export C64 executable (.prg)
  -c64-border <n>  Border colour index for C64 export (default: same as BG)
  -delay <n>       With several pictures, -c64 shows each for n fiftieths
                   of a second, then the next, looping (default: 0 = until
                   a key is pressed)
  -img             Export output image and character sheet as PNG
  -h               Show this help
  -version         Show the version (also --version)

Exported files (prefix = output path or input filename without extension):
  <prefix>_charset.bin/.asm   Charset data
  <prefix>_charmap.bin/.asm   Character map
  <prefix>_d800.bin/.asm      D800 / colour-RAM map
  <prefix>_charcolours.*     Colour of each character  (if -char-colour)
  <prefix>_tiles.*           Tile set: each tile's screen codes  (if -tiles)
  <prefix>_tilecolours.*     Each tile's colour-RAM values  (if -tiles, without
                             -char-colour)
  <prefix>_tilemap.*         Tile map  (if -tiles)
  <prefix>.ctm                CharPad project  (-f ctm / ctm8, in their place)
  <prefix>.petmate            Petmate workspace  (-f petmate, in their place)
  <prefix>.prg                C64 executable  (if -c64)
  <prefix>_output.png         Reconstructed image  (if -img)
  <prefix>_sheet.png          Character sheet  (if -img)
With several pictures (nn = 00, 01, ... in input order; prefix = -o or the
first input's name) the charset, sheet and .prg are shared and each picture has
  <prefix>_<nn>_charmap.*, <prefix>_<nn>_d800.*, <prefix>_<nn>_output.png
  (-tiles: one tile set, and <prefix>_<nn>_tilemap.* each)
  (-f ctm: <prefix>_<nn>.ctm each; -f petmate: one workspace, a screen each))";

// Overwrites the progress line with blanks and returns to its start.
const std::string ERASE_PROGRESS = "\r" + std::string(24, ' ') + "\r";

bool stdout_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(STDOUT_FILENO) != 0;
#endif
}

void say(std::string_view line) {
    std::cout << line << '\n';
}

void say_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        say(line);
}

int fail(std::string_view message) {
    std::cout << "Error: " << message << '\n' << std::flush;
    return 1;
}

std::string mode_name(const ConversionSettings& settings) {
    return std::string(screen_mode_name(settings.mode));
}

// Guesses the mode's shared colours into the settings, from the colours of one picture or
// several, and says what they are.
void guess_colours(ConversionSettings& settings, const ColourCensus& census) {
    const ColourGuess guess = Converter::guess_colours(settings, census);
    if (const auto* g = std::get_if<McGuess>(&guess))
        say("  BG=" + std::to_string(g->bg) + "  MC0=" + std::to_string(g->mc0) +
            "  MC1=" + std::to_string(g->mc1) + "  (" + std::to_string(g->score) + "/" +
            std::to_string(g->total) + " blocks valid)");
    else if (const auto* g = std::get_if<HiGuess>(&guess))
        say("  BG=" + std::to_string(g->bg) + "  (image fits HI in " + std::to_string(g->score) +
            "/" + std::to_string(g->total) + " blocks, i.e. having <=2 colours)");
    else if (const auto* g = std::get_if<EcmGuess>(&guess))
        say("  BG0=" + std::to_string(g->bg0) + " BG1=" + std::to_string(g->bg1) +
            " BG2=" + std::to_string(g->bg2) + " BG3=" + std::to_string(g->bg3) + "  (" +
            std::to_string(g->score) + "/" + std::to_string(g->total) + " blocks valid)");
}

// "Scaling to 320×200 (fit, square pixels, smooth)…", "… (fill, PAL pixels, nearest)…"
std::string scaling_line(const Scaling& scaling) {
    const std::string shape(scaling.shape == PixelShape::Square
                                ? pixel_shape_info(scaling.shape).word
                                : pixel_shape_info(scaling.shape).name);
    return "Scaling to " + std::to_string(scaling.width) + "×" + std::to_string(scaling.height) +
           " (" + std::string(fit_mode_info(scaling.fit).word) + ", " + shape + " pixels, " +
           std::string(scale_filter_info(scaling.filter).word) + ")…";
}

// What the scaling made of the picture: "  4000×3000 → 266×200, centred in 320×200".
std::string scaled_line(const ScaledPicture& picture) {
    const auto size = [](int w, int h) { return std::to_string(w) + "×" + std::to_string(h); };
    std::string line = "  " + size(picture.source_width, picture.source_height) + " → " +
                       size(picture.content.width(), picture.content.height());
    if (picture.content.width() != picture.width || picture.content.height() != picture.height)
        line += ", centred in " + size(picture.width, picture.height);
    else if (picture.scaling.fit == FitMode::Fill)
        line += ", the overflow cut";
    return line;
}

// A progress report that rewrites one terminal line, only when the percentage changes.
ProgressCallback progress_line(int& shown_percent) {
    return [&shown_percent](int done, int total) {
        const int percent =
            total > 0 ? static_cast<int>(static_cast<long long>(done) * 100 / total) : 100;
        if (percent == shown_percent) return;
        shown_percent = percent;
        std::cout << "\r  converting… " << percent << '%' << std::flush;
    };
}

// The extension of the map files: the text files keep the KickAssembler export's names in
// every assembler's syntax, and C headers end in .h.
std::string map_file_extension(const RunSettings& s) {
    if (s.format == ExportFormat::Binary) return ".bin";
    return s.exports.syntax == SourceSyntax::C ? ".h" : ".asm";
}

// Makes the missing folders of the output prefix; the error text when that is impossible.
std::optional<std::string> make_output_folder(const RunSettings& s) {
    const fs::path folder = fs::path(s.prefix).parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error)) return std::nullopt;
    fs::create_directories(folder, error);
    if (!error) return std::nullopt;
    return "Could not create the output folder " + folder.string() + ": " + error.message();
}

// ", 64 fixed from slot 0, reserved 200-255, 1 colour per character" for the options that
// fit the set into a game's; nothing without them.
std::string charset_plan_text(const ConversionSettings& conversion) {
    std::string text;
    if (!conversion.fixed.empty())
        text += ", " + std::to_string(conversion.fixed.patterns.size()) + " fixed from slot " +
                std::to_string(conversion.fixed.slot);
    if (!conversion.reserved.empty()) text += ", reserved " + slot_ranges_text(conversion.reserved);
    if (conversion.char_colour) text += ", 1 colour per character";
    return text;
}

// ", tiles 2×2, max 64 tiles" with tiles; nothing without.
std::string tile_settings_text(const ConversionSettings& conversion) {
    if (!conversion.tiles.on()) return "";
    return ", tiles " + std::to_string(conversion.tiles.width) + "×" +
           std::to_string(conversion.tiles.height) +
           (conversion.max_tiles > 0 ? ", max " + std::to_string(conversion.max_tiles) + " tiles"
                                     : "");
}

// "Converting {what}(MC, dither=None, max_chars=256)…", said before the work starts.
void say_converting(const std::string& what, const ConversionSettings& conversion) {
    say("Converting " + what + "(" + mode_name(conversion) +
        ", dither=" + std::string(dither_method_name(conversion.dither)) + ", max_chars=" +
        std::to_string(conversion.max_chars) + (conversion.one_to_one ? ", 1:1" : "") +
        (conversion.optimise && !conversion.one_to_one ? ", optimise" : "") +
        (conversion.palette.is_default() ? "" : ", palette=" + conversion.palette.name()) +
        charset_plan_text(conversion) + tile_settings_text(conversion) + ")…");
    std::cout << std::flush;
}

// The pictures decoded and scaled as the run asks (as they are with -fit none), with the
// colour census when the run guesses.
CensusedPictures read_pictures(const RunSettings& s) {
    const std::vector<fs::path> paths(s.inputs.begin(), s.inputs.end());
    if (s.guess) return Converter::load_with_census(paths, s.conversion);
    CensusedPictures read;
    for (const fs::path& path : paths)
        read.pictures.push_back(load_scaled_picture(path, s.conversion.scaling, s.conversion.mode,
                                                    s.conversion.palette));
    return read;
}

// ", 87 tiles of 2×2 (map 20×13)" with tiles, "(maps 20×13)" for several pictures of one
// size, "(a map each)" for several sizes; nothing without tiles.
std::string tiles_summary(const ConversionSet& set) {
    const TileSet& tiles = set.pictures.front().tiles;
    if (!tiles.size.on()) return "";
    const auto size = [](int w, int h) { return std::to_string(w) + "×" + std::to_string(h); };
    const TileMap& first = set.pictures.front().tile_map;
    const bool one_size =
        std::all_of(set.pictures.begin(), set.pictures.end(), [&](const ConversionResult& r) {
            return r.tile_map.columns == first.columns && r.tile_map.rows == first.rows;
        });
    const std::string maps = !one_size                 ? "a map each"
                             : set.pictures.size() > 1 ? "maps " + size(first.columns, first.rows)
                                                       : "map " + size(first.columns, first.rows);
    return ", " + std::to_string(tiles.count()) + (tiles.count() == 1 ? " tile" : " tiles") +
           " of " + size(tiles.size.width, tiles.size.height) + " (" + maps + ")";
}

// "  tile budget: 140 tiles cut to 87, PSNR 27.31 → 26.02 dB" when the budget replaced tiles.
std::optional<std::string> tile_budget_line(const ConversionSet& set) {
    const TileSet& tiles = set.pictures.front().tiles;
    if (!tiles.budget_replaced()) return std::nullopt;
    const auto db = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", value);
        return std::string(text);
    };
    return "  tile budget: " + std::to_string(tiles.distinct) + " tiles cut to " +
           std::to_string(tiles.count()) + ", PSNR " + db(tiles.psnr_before) + " → " +
           db(tiles.psnr_after) + " dB";
}

// The characters of the conversion: one picture's size, or the pictures' number.
std::string characters_summary(const ConversionSet& set) {
    const ConversionResult& first = set.pictures.front();
    // A set shared with fixed characters or reserved slots, or coloured per character, is
    // told slot by slot.
    if (first.charset_slots.planned() || first.char_colour) {
        const std::string what =
            set.pictures.size() > 1
                ? std::to_string(set.pictures.size()) + " pictures"
                : std::to_string(first.img_w) + "×" + std::to_string(first.img_h);
        return "  " + what + ": " + slots_summary(first.charset_slots, first.char_colour);
    }
    if (set.pictures.size() > 1)
        return "  " + std::to_string(set.pictures.size()) + " pictures, " +
               std::to_string(set.n_chars()) + " unique chars shared";
    const ConversionResult& r = set.pictures.front();
    return "  " + std::to_string(r.n_chars) + " unique chars, " + std::to_string(r.img_w) + "×" +
           std::to_string(r.img_h);
}

// The summary of the conversion: its characters, and its tiles.
std::string summary_line(const ConversionSet& set) {
    return characters_summary(set) + tiles_summary(set);
}

// The .prg's bytes: the viewer of one picture or the player of several.
std::vector<std::uint8_t> program_bytes(std::span<const ConversionResult> pictures,
                                        const RunSettings& s) {
    PrgOptions options;
    // A negative border means the background: BG0 in ECM. The program clamps above 15.
    options.border_colour = s.c64_border >= 0 ? s.c64_border : pictures.front().background();
    options.delay = s.delay;
    options.crop = s.exports.crop;  // as typed
    return c64_program_bytes(pictures, options,
                             s.several() ? s.inputs : std::vector<std::string>{});
}

// Says the files saved, a line at a time.
class SavedLines {
  public:
    void add(const std::string& path) { _paths.push_back(path); }
    void say_line() {
        if (_paths.empty()) return;
        std::string line = "  Saved: " + _paths.front();
        for (std::size_t i = 1; i < _paths.size(); ++i)
            line += ", " + _paths[i];
        say(line);
        _paths.clear();
    }

  private:
    std::vector<std::string> _paths;
};

// Writes the run's files: the shared character set, each picture's maps (and output picture),
// the sheet and the program. Files of picture nn are named P_nn_… when there are several,
// P_… for one; one picture's set shares a line with its maps, and its output picture with
// the sheet. Each picture is handed to the exports whole, not copied.
void write_files(ConversionSet&& set, const RunSettings& s,
                 const std::optional<std::vector<std::uint8_t>>& prg) {
    const bool several = set.pictures.size() > 1;
    const std::string ext = map_file_extension(s);
    SavedLines saved;
    Converter converter;
    // An editor's project takes every picture before they are handed on.
    if (s.project) say_lines(write_project_files(set.pictures, s));
    converter.adopt(std::move(set.pictures.front()));
    if (!s.project) {
        converter.save_charset(s.prefix + "_charset" + ext, s.format, s.exports);
        saved.add(s.prefix + "_charset" + ext);
        if (s.conversion.char_colour) {
            converter.save_char_colours(s.prefix + "_charcolours" + ext, s.format, s.exports);
            saved.add(s.prefix + "_charcolours" + ext);
        }
        if (s.conversion.tiles.on()) {
            converter.save_tiles(s.prefix + "_tiles" + ext, s.format, s.exports);
            saved.add(s.prefix + "_tiles" + ext);
            // With one colour per character the character colours say it.
            if (!s.conversion.char_colour) {
                converter.save_tile_colours(s.prefix + "_tilecolours" + ext, s.format, s.exports);
                saved.add(s.prefix + "_tilecolours" + ext);
            }
        }
        if (several) saved.say_line();
    }
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        const std::string prefix = s.picture_prefix(k);
        if (k > 0) converter.adopt(std::move(set.pictures[k]));
        if (!s.project) {
            if (k == 0 && s.format == ExportFormat::Binary) {
                if (const auto note = converter.two_byte_map_note(s.exports.crop))
                    say("  note: " + *note +
                        ", so the char map is 2 bytes/block (little-endian: low = char, high = "
                        "charset)");
            }
            converter.save_char_map(prefix + "_charmap" + ext, s.format, s.exports);
            converter.save_d800_map(prefix + "_d800" + ext, s.format, s.exports);
            saved.add(prefix + "_charmap" + ext);
            saved.add(prefix + "_d800" + ext);
            if (s.conversion.tiles.on()) {
                converter.save_tile_map(prefix + "_tilemap" + ext, s.format, s.exports);
                saved.add(prefix + "_tilemap" + ext);
            }
            if (!several) saved.say_line();
        }
        if (s.img) {
            converter.save_output_png(prefix + "_output.png", s.exports.crop);
            saved.add(prefix + "_output.png");
        }
        if (several) saved.say_line();
    }
    if (s.img) {
        // The sheet shows every character, whatever the crop.
        Converter::save_sheet_png(set, s.prefix + "_sheet.png");
        saved.add(s.prefix + "_sheet.png");
        saved.say_line();
    }
    if (s.c64) {
        // One picture's program is made last, after its other files, as it always was.
        write_file_atomic(s.prefix + ".prg",
                          prg ? *prg : program_bytes(std::span(&converter.result(), 1), s));
        saved.add(s.prefix + ".prg");
        saved.say_line();
    }
}

int run_settings(RunSettings& s) {
    ConversionSettings& conversion = s.conversion;
    const bool several = s.several();
    const std::string count = std::to_string(s.inputs.size());
    // The pictures are decoded and scaled once, by the first step that needs them. One
    // scaled picture is read first of all, so that the run says how before anything else.
    std::optional<CensusedPictures> read;
    if (conversion.scaling.fit != FitMode::None) {
        say(scaling_line(conversion.scaling));
        if (!several) {
            try {
                read = read_pictures(s);
            } catch (const Error& e) {
                return fail(e.what());
            }
            say(scaled_line(read->pictures.front()));
        }
    }
    if (s.guess) {
        say("Guessing colours for " + mode_name(conversion) + " mode" +
            (several ? " over " + count + " pictures" : "") + "…");
        try {
            if (!read) read = read_pictures(s);
            guess_colours(conversion, read->census);  // without the bands
        } catch (const Error& e) {
            return fail(e.what());
        }
    }
    say_converting(several ? count + " pictures " : "", conversion);

    const bool terminal = stdout_is_terminal();
    int shown_percent = -1;
    std::optional<ConversionSet> set;
    std::optional<std::vector<std::uint8_t>> prg;
    try {
        const ProgressCallback progress =
            terminal ? progress_line(shown_percent) : ProgressCallback{};
        const std::vector<fs::path> paths(s.inputs.begin(), s.inputs.end());
        set = read ? Converter::build_set(std::move(read->pictures), conversion, progress,
                                          several ? s.inputs : std::vector<std::string>{})
                   : Converter::build_set(paths, conversion, progress);
        if (terminal) std::cout << ERASE_PROGRESS;
        say(summary_line(*set));
        if (const auto line = tile_budget_line(*set)) say(*line);
        if (auto problem = project_problem(set->pictures, s)) return fail(*problem);
        // Several pictures' program is made before any file is written, so that a refusal
        // writes nothing.
        if (s.c64 && several) prg = program_bytes(set->pictures, s);
    } catch (const Error& e) {
        if (terminal && !set) std::cout << ERASE_PROGRESS;
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        if (terminal && !set) std::cout << ERASE_PROGRESS;
        return fail("out of memory");
    }

    if (auto problem = make_output_folder(s)) return fail(*problem);
    try {
        write_files(std::move(*set), s, prg);
    } catch (const Error& e) {
        return fail(e.what());
    }
    say("Done.");
    return 0;
}

// "tesselrun 1.0", as packaging tools and scripts ask for it.
void print_version() {
    std::cout << "tesselrun " << VERSION << '\n' << std::flush;
}

void print_help() {
    std::cout << '\n'
              << HELP_BEFORE_VERSION << VERSION << HELP_AFTER_VERSION
              << palette_file_extension_list() << HELP_AFTER_PALETTE_FILES << "\n\n"
              << std::flush;
}

}  // namespace

int run(const std::vector<std::string>& args) {
    const Arguments arguments(args);
    if (args.empty() || arguments.has("-h")) {
        print_help();
        return 0;
    }
    if (arguments.has("-version") || arguments.has("--version")) {
        print_version();
        return 0;
    }
    try {
        ReadSettings read = read_settings(arguments);
        for (const std::string& note : read.notes)
            say(note);
        if (!read.settings) {
            fail(read.error);
            if (read.help_after_error) print_help();
            return 1;
        }
        const int code = run_settings(*read.settings);
        std::cout << std::flush;
        return code;
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

}  // namespace tessel::cli
