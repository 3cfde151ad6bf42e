// SPDX-License-Identifier: MIT

// The command-line run: reads the options, guesses the shared colours, converts with a
// progress line and writes the exports, saying what it does in this order.

#include "cli.h"

#include <filesystem>
#include <iostream>
#include <new>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli_arguments.h"
#include "tessel/c64_program.h"
#include "tessel/converter.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"
#include "tessel/version.h"

namespace tessel::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view HELP_BEFORE_VERSION = "KARVO v";
constexpr std::string_view HELP_AFTER_VERSION = R"( - Mosaikon — command line usage

  -i <path>        Input PNG file (required). Give -i again for several
                   pictures sharing one charset and colours, in order
  -s <mode>        Screen mode: MC | HI | ECM  (default: MC)
  -g <bool>        Guess colours: true | false  (default: true)
  -bg <0-15>       Background colour index (ignored if -g true)
  -mc0 <0-15>      MC0 colour index        (ignored if -g true)
  -mc1 <0-15>      MC1 colour index        (ignored if -g true)
  -bg1 <0-15>      ECM BG1, likewise -bg2 and -bg3 (ignored if -g true;
                   -bg is BG0)
  -palette <p>     C64 palette: pepto | pepto-ntsc | colodore | vice-colodore |
                   deekay | ptoing, or a palette file (.vpl, .gpl, .txt)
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
  <prefix>.prg                C64 executable  (if -c64)
  <prefix>_output.png         Reconstructed image  (if -img)
  <prefix>_sheet.png          Character sheet  (if -img)
With several pictures (nn = 00, 01, ... in input order; prefix = -o or the
first input's name) the charset, sheet and .prg are shared and each picture has
  <prefix>_<nn>_charmap.*, <prefix>_<nn>_d800.*, <prefix>_<nn>_output.png)";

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

int fail(std::string_view message) {
    std::cout << "Error: " << message << '\n' << std::flush;
    return 1;
}

std::string mode_name(const ConversionSettings& settings) {
    return std::string(screen_mode_name(settings.mode));
}

// Guesses the mode's shared colours into the settings, from the colours of one picture or
// several.
void guess_colours(ConversionSettings& settings, const ColourCensus& census) {
    if (settings.mode == ScreenMode::MC) {
        const McGuess g = Converter::guess_mc_colours(census);
        settings.bg = g.bg;
        settings.mc0 = g.mc0;
        settings.mc1 = g.mc1;
        say("  BG=" + std::to_string(g.bg) + "  MC0=" + std::to_string(g.mc0) +
            "  MC1=" + std::to_string(g.mc1) + "  (" + std::to_string(g.score) + "/" +
            std::to_string(g.total) + " blocks valid)");
        return;
    }
    settings.mc0 = 0;
    settings.mc1 = 0;
    if (settings.mode == ScreenMode::HI) {
        const HiGuess g = Converter::guess_hi_colours(census);
        settings.bg = g.bg;
        say("  BG=" + std::to_string(g.bg) + "  (image fits HI in " + std::to_string(g.score) +
            "/" + std::to_string(g.total) + " blocks, i.e. having <=2 colours)");
        return;
    }
    const EcmGuess g = Converter::guess_ecm_colours(census);
    settings.bg = g.bg0;
    settings.ecm_bgs = EcmBackgrounds{g.bg0, g.bg1, g.bg2, g.bg3};
    say("  BG0=" + std::to_string(g.bg0) + " BG1=" + std::to_string(g.bg1) +
        " BG2=" + std::to_string(g.bg2) + " BG3=" + std::to_string(g.bg3) + "  (" +
        std::to_string(g.score) + "/" + std::to_string(g.total) + " blocks valid)");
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

// The picture decoded and scaled as the run asks; with -fit none it is the picture as it is.
ScaledPicture load_picture(const RunSettings& s) {
    return load_scaled_picture(s.inputs.front(), s.conversion.scaling, s.conversion.mode,
                               s.conversion.palette);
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

void say_two_byte_note(const Converter& converter, const RunSettings& s) {
    if (s.format != ExportFormat::Binary) return;
    if (const auto note = converter.two_byte_map_note(s.exports.crop))
        say("  note: " + *note +
            ", so the char map is 2 bytes/block (little-endian: low = char, high = charset)");
}

void write_maps(const Converter& converter, const RunSettings& s) {
    const std::string ext = map_file_extension(s);
    converter.save_charset(s.prefix + "_charset" + ext, s.format, s.exports);
    say_two_byte_note(converter, s);
    converter.save_char_map(s.prefix + "_charmap" + ext, s.format, s.exports);
    converter.save_d800_map(s.prefix + "_d800" + ext, s.format, s.exports);
    say("  Saved: " + s.prefix + "_charset" + ext + ", " + s.prefix + "_charmap" + ext + ", " +
        s.prefix + "_d800" + ext);
}

void write_pictures(const Converter& converter, const RunSettings& s) {
    converter.save_output_png(s.prefix + "_output.png", s.exports.crop);
    // The sheet shows every character, whatever the crop.
    converter.save_sheet_png(s.prefix + "_sheet.png", s.conversion.inline_sheet);
    say("  Saved: " + s.prefix + "_output.png, " + s.prefix + "_sheet.png");
}

void write_prg(const Converter& converter, const RunSettings& s) {
    // A negative border means the background: BG0 in ECM. save_prg clamps above 15.
    const int border = s.c64_border >= 0 ? s.c64_border : converter.result().background();
    const std::string path = s.prefix + ".prg";
    converter.save_prg(path, border, s.exports.crop);  // the crop as typed
    say("  Saved: " + path);
}

// "Converting {what}(MC, dither=None, max_chars=256)…", said before the work starts.
void say_converting(const std::string& what, const ConversionSettings& conversion) {
    say("Converting " + what + "(" + mode_name(conversion) +
        ", dither=" + std::string(dither_method_name(conversion.dither)) + ", max_chars=" +
        std::to_string(conversion.max_chars) + (conversion.one_to_one ? ", 1:1" : "") +
        (conversion.optimise && !conversion.one_to_one ? ", optimise" : "") +
        (conversion.palette.is_default() ? "" : ", palette=" + conversion.palette.name()) + ")…");
    std::cout << std::flush;
}

// ---- Several pictures ----

// "00", "01", ...: two digits, more past 100 pictures.
std::string picture_number(std::size_t index, std::size_t count) {
    const std::size_t digits = std::max<std::size_t>(2, std::to_string(count - 1).size());
    std::string number = std::to_string(index);
    return std::string(digits - std::min(digits, number.size()), '0') + number;
}

// The .prg's bytes, made before anything is written so that a refusal writes nothing.
std::vector<std::uint8_t> player_bytes(const ConversionSet& set, const RunSettings& s) {
    PrgOptions options;
    const int background = set.pictures.front().background();
    options.border_colour = s.c64_border >= 0 ? s.c64_border : background;
    options.delay = s.delay;
    options.crop = s.exports.crop;  // as typed
    return c64_program_bytes(set.pictures, options, s.inputs);
}

void write_set(const ConversionSet& set, const RunSettings& s,
               const std::optional<std::vector<std::uint8_t>>& prg) {
    const std::string ext = map_file_extension(s);
    Converter converter;
    converter.adopt(set.pictures.front());
    converter.save_charset(s.prefix + "_charset" + ext, s.format, s.exports);
    say("  Saved: " + s.prefix + "_charset" + ext);
    for (std::size_t k = 0; k < set.pictures.size(); ++k) {
        const std::string prefix = s.prefix + "_" + picture_number(k, set.pictures.size());
        converter.adopt(set.pictures[k]);
        if (k == 0) say_two_byte_note(converter, s);
        converter.save_char_map(prefix + "_charmap" + ext, s.format, s.exports);
        converter.save_d800_map(prefix + "_d800" + ext, s.format, s.exports);
        std::string saved = prefix + "_charmap" + ext + ", " + prefix + "_d800" + ext;
        if (s.img) {
            converter.save_output_png(prefix + "_output.png", s.exports.crop);
            saved += ", " + prefix + "_output.png";
        }
        say("  Saved: " + saved);
    }
    if (s.img) {
        Converter::save_sheet_png(set, s.prefix + "_sheet.png");
        say("  Saved: " + s.prefix + "_sheet.png");
    }
    if (prg) {
        write_file_atomic(s.prefix + ".prg", *prg);
        say("  Saved: " + s.prefix + ".prg");
    }
}

int run_several(RunSettings& s) {
    ConversionSettings& conversion = s.conversion;
    const std::vector<fs::path> paths(s.inputs.begin(), s.inputs.end());
    const std::string count = std::to_string(paths.size());
    if (conversion.scaling.fit != FitMode::None) say(scaling_line(conversion.scaling));
    // A guess reads every picture first; they are kept for the conversion.
    std::optional<std::vector<ScaledPicture>> pictures;
    if (s.guess) {
        say("Guessing colours for " + mode_name(conversion) + " mode over " + count + " pictures…");
        try {
            CensusedPictures read = Converter::load_with_census(paths, conversion);
            guess_colours(conversion, read.census);
            pictures = std::move(read.pictures);
        } catch (const Error& e) {
            return fail(e.what());
        }
    }
    say_converting(count + " pictures ", conversion);

    const bool terminal = stdout_is_terminal();
    int shown_percent = -1;
    std::optional<ConversionSet> set;
    std::optional<std::vector<std::uint8_t>> prg;
    try {
        const ProgressCallback progress =
            terminal ? progress_line(shown_percent) : ProgressCallback{};
        set = pictures
                  ? Converter::build_set(std::move(*pictures), conversion, progress,
                                         std::vector<std::string>(s.inputs.begin(), s.inputs.end()))
                  : Converter::build_set(paths, conversion, progress);
        if (terminal) std::cout << ERASE_PROGRESS;
        say("  " + count + " pictures, " + std::to_string(set->n_chars()) + " unique chars shared");
        if (s.c64) prg = player_bytes(*set, s);
    } catch (const Error& e) {
        if (terminal && !set) std::cout << ERASE_PROGRESS;
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        if (terminal && !set) std::cout << ERASE_PROGRESS;
        return fail("out of memory");
    }

    if (auto problem = make_output_folder(s)) return fail(*problem);
    try {
        write_set(*set, s, prg);
    } catch (const Error& e) {
        return fail(e.what());
    }
    say("Done.");
    return 0;
}

// ---- One picture ----

int run_settings(RunSettings& s) {
    if (s.several()) return run_several(s);
    ConversionSettings& conversion = s.conversion;
    // The picture is decoded and scaled once, by the first step that needs it; a scaled one
    // first of all, so that the run says how before anything else.
    std::optional<ScaledPicture> picture;
    if (conversion.scaling.fit != FitMode::None) {
        say(scaling_line(conversion.scaling));
        try {
            picture = load_picture(s);
        } catch (const Error& e) {
            return fail(e.what());
        }
        say(scaled_line(*picture));
    }
    if (s.guess) {
        say("Guessing colours for " + mode_name(conversion) + " mode…");
        try {
            if (!picture) picture = load_picture(s);
            ColourCensus census;
            census.add(picture->content, conversion.palette);  // without the bands
            guess_colours(conversion, census);
        } catch (const Error& e) {
            return fail(e.what());
        }
    }

    say_converting("", conversion);

    const bool terminal = stdout_is_terminal();
    int shown_percent = -1;
    Converter converter;
    try {
        if (!picture) picture = load_picture(s);
        converter.adopt(
            Converter::build(std::move(*picture), conversion,
                             terminal ? progress_line(shown_percent) : ProgressCallback{}));
    } catch (const Error& e) {
        if (terminal) std::cout << ERASE_PROGRESS;
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        if (terminal) std::cout << ERASE_PROGRESS;
        return fail("out of memory");
    }
    if (terminal) std::cout << ERASE_PROGRESS;
    const ConversionResult& r = converter.result();
    say("  " + std::to_string(r.n_chars) + " unique chars, " + std::to_string(r.img_w) + "×" +
        std::to_string(r.img_h));

    if (auto problem = make_output_folder(s)) return fail(*problem);
    try {
        write_maps(converter, s);
        if (s.img) write_pictures(converter, s);
        if (s.c64) write_prg(converter, s);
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
              << HELP_BEFORE_VERSION << VERSION << HELP_AFTER_VERSION << "\n\n"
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
