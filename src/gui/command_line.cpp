// SPDX-License-Identifier: MIT

#include "command_line.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "tessel/c64.h"
#include "tessel/charset_slots.h"

namespace tessel::gui {

namespace {

// Turns the settings of a conversion into one line for a shell. command_line() goes through its
// input in a fixed order and, partly through a helper for each topic, adds options to a Words
// list. The list holds the words raw and quotes them once, in joined(), so a helper must not quote
// anything itself. Many settings are left out at the value taken to be the command's default, so a
// change of such a default has to be followed here.
bool bare_safe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

// A command's words in order, as the program is to receive them. An option and its value are
// separate words, each quoted by itself.
class Words {
  public:
    void add(std::string_view option) { _words.emplace_back(option); }
    void add(std::string_view option, std::string value) {
        add(option);
        _words.push_back(std::move(value));
    }
    void add(std::string_view option, int value) { add(option, std::to_string(value)); }
    void add_if(bool wanted, std::string_view option) {
        if (wanted) add(option);
    }

    std::string joined() const {
        std::string line;
        for (const std::string& word : _words) {
            // An empty line means the first word: shell_quoted() gives at least two quotes even
            // for an empty word, so the test holds after any word.
            if (!line.empty()) line.push_back(' ');
            line.append(shell_quoted(word));
        }
        return line;
    }

  private:
    std::vector<std::string> _words;
};

// A file as the command names it. A palette file called like a named palette reads as the
// file too: the command line takes a word with a folder part for a file, never for a name.
std::string file_word(const std::filesystem::path& file) {
    // With an error code absolute() does not throw; if it fails, the path is named as it was
    // given.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).string();
}

// A palette that has a file goes by the file, even if it has a name too.
std::string palette_word(const Palette& palette) {
    return palette.file().empty() ? palette.name() : file_word(palette.file());
}

// The window's colours are always given: the command line would guess its own.
void add_colours(Words& words, const ConversionSettings& s) {
    words.add("-g", "false");
    // With guessing switched off, colour 0 is left out as the value that needs no option.
    const auto add_colour = [&words](std::string_view option, int colour) {
        if (colour != 0) words.add(option, colour);
    };
    add_colour("-bg", s.bg);
    if (s.mode == ScreenMode::MC) {
        add_colour("-mc0", s.mc0);
        add_colour("-mc1", s.mc1);
    }
    // ecm_bgs is optional and read only once it is known to be there. Its entry 0 gets no option
    // of its own.
    if (s.mode == ScreenMode::ECM && s.ecm_bgs) {
        add_colour("-bg1", (*s.ecm_bgs)[1]);
        add_colour("-bg2", (*s.ecm_bgs)[2]);
        add_colour("-bg3", (*s.ecm_bgs)[3]);
    }
}

// The mode's own capacity needs no option, and another number is written out. The upper limit is
// tested first, so a mode whose capacity equals MAX_CHARS still gets -unrestricted.
void add_budget(Words& words, const ConversionSettings& s) {
    if (s.max_chars >= c64::MAX_CHARS)
        words.add("-unrestricted");
    else if (s.max_chars != set_capacity(s.mode))
        words.add("-nchars", s.max_chars);
}

// Finds the row whose key member equals value and returns its word; the member pointer lets one
// template serve tables of different row types. The value must have a row in the table, as the
// search result is used directly.
template <typename Info, std::size_t N, typename Value>
std::string word_of(const std::array<Info, N>& table, Value Info::*key, Value value) {
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Info& info) { return info.*key == value; });
    return std::string(found->word);
}

// -fit and, with it, whatever differs from the defaults of -size, -aspect and -filter.
void add_scaling(Words& words, const Scaling& scaling) {
    if (scaling.fit == FitMode::None) return;
    words.add("-fit", std::string(fit_mode_info(scaling.fit).word));
    // A default-built Scaling supplies the values to compare with, so they are not repeated here.
    // If only the width differs, both numbers are still written, as in 400x200.
    const Scaling defaults;
    if (scaling.width != defaults.width || scaling.height != defaults.height)
        words.add("-size", std::to_string(scaling.width) + "x" + std::to_string(scaling.height));
    if (scaling.shape != defaults.shape)
        words.add("-aspect", std::string(pixel_shape_info(scaling.shape).word));
    if (scaling.filter != defaults.filter)
        words.add("-filter", std::string(scale_filter_info(scaling.filter).word));
}

// -charset-in FILE[@SLOT], -reserve and -char-colour, as the result was converted with them.
void add_charset_plan(Words& words, const ConversionSettings& s,
                      const std::filesystem::path& charset_file) {
    if (!s.fixed.empty() && !charset_file.empty()) {
        std::string word = file_word(charset_file);
        // Slot 0 goes unsaid; slot 64 gives FILE@64. The suffix is joined on before quoting, so
        // that path and slot stay one word.
        if (s.fixed.slot != 0) word += '@' + std::to_string(s.fixed.slot);
        words.add("-charset-in", std::move(word));
    }
    if (!s.reserved.empty()) words.add("-reserve", slot_ranges_text(s.reserved));
    words.add_if(s.char_colour, "-char-colour");
}

// How the data files are written: binary (the default), source in another syntax than
// KickAssembler's, or an editor's project in their place.
void add_data_files(Words& words, const CommandLineInput& input) {
    // Both projects return at once, so the command carries at most one -f.
    switch (input.project) {
        case EditorProject::CharPad:
            words.add("-f", "ctm");
            return;
        case EditorProject::Petmate:
            words.add("-f", "petmate");
            return;
        case EditorProject::None:
            break;
    }
    words.add_if(input.compress_d800, "-compress");
    if (input.syntax != SourceSyntax::KickAssembler) {
        words.add("-f", "t");
        words.add("-asm", word_of(SOURCE_SYNTAXES, &SourceSyntaxInfo::syntax, input.syntax));
    }
}

}  // namespace

// Within single quotes a POSIX shell takes everything literally up to the next quote, so a quote
// in the word closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
// An empty word becomes '', since bare it would vanish from the command; it needs its own test
// because all_of is true for no characters.
std::string shell_quoted(std::string_view word) {
    if (!word.empty() && std::all_of(word.begin(), word.end(), bare_safe)) return std::string(word);
    std::string quoted(1, '\'');
    for (const char c : word) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

std::string command_line(const CommandLineInput& input) {
    const ConversionSettings& s = input.settings;
    Words words;
    words.add("tesselrun");
    for (const std::filesystem::path& image : input.images)
        words.add("-i", file_word(image));
    // MC is the mode that goes unsaid.
    if (s.mode != ScreenMode::MC) words.add("-s", std::string(screen_mode_name(s.mode)));
    add_colours(words, s);
    add_budget(words, s);
    if (s.dither != DitherMethod::None)
        words.add("-d", word_of(DITHER_METHODS, &DitherMethodInfo::method, s.dither));
    add_scaling(words, s.scaling);
    if (!s.palette.is_default()) words.add("-palette", palette_word(s.palette));
    words.add_if(s.one_to_one, "-1to1");
    words.add_if(s.optimise && !s.one_to_one, "-optimise");  // no effect in 1:1
    add_charset_plan(words, s, input.charset_file);
    words.add_if(s.inline_sheet, "-inline");
    // A tile limit is written only beside a tile size, and only when above 0.
    if (s.tiles.on()) {
        words.add("-tiles", std::to_string(s.tiles.width) + "x" + std::to_string(s.tiles.height));
        if (s.max_tiles > 0) words.add("-ntiles", s.max_tiles);
    }
    if (input.crop) {
        const CropRect& c = *input.crop;
        words.add("-crop", std::to_string(c.left) + "," + std::to_string(c.right) + "," +
                               std::to_string(c.top) + "," + std::to_string(c.bottom));
    }
    add_data_files(words, input);
    words.add_if(input.prg, "-c64");
    const bool bordered = input.prg || input.project == EditorProject::Petmate;
    // Here 0 is written too, unlike the colours above: the optional being set is what says that a
    // border was chosen.
    if (bordered && input.prg_border) words.add("-c64-border", *input.prg_border);
    // A delay kept from several pictures is dropped when there is only one.
    if (input.images.size() > 1 && input.delay != 0) words.add("-delay", input.delay);
    if (!input.output.empty()) words.add("-o", file_word(input.output));
    return words.joined();
}

}  // namespace tessel::gui
