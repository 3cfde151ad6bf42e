// SPDX-License-Identifier: MIT

// Reading the command line: option values, their checks in a fixed order and the messages
// of their failures.

#include "cli_arguments.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "tessel/character_file.h"
#include "tessel/charset_slots.h"
#include "tessel/choice_table.h"
#include "tessel/errors.h"
#include "tessel/image.h"
#include "tessel/image_file.h"
#include "tessel/palette_file.h"
#include "tessel/picture_files.h"
#include "tessel/scaling.h"
#include "tessel/text.h"
#include "tessel/tiles.h"

namespace tessel::cli {

namespace {

// The words of -f: the data files as binary or source, or an editor's project instead.
struct FormatWord {
    std::string_view word;
    ExportFormat format;
    // Empty for the plain data files. When set, write_files writes the editor's project and skips
    // the charset, map and tile files, so the format beside it no longer picks a source or binary
    // map file.
    std::optional<ProjectFormat> project;
};
// find_word searches this table for the word after -f, and read_settings copies format and project
// from the row it finds.
constexpr std::array<FormatWord, 5> FORMAT_WORDS{{
    {"b", ExportFormat::Binary, std::nullopt},
    {"t", ExportFormat::Source, std::nullopt},
    {"ctm", ExportFormat::Binary, ProjectFormat::CharPad},
    {"ctm8", ExportFormat::Binary, ProjectFormat::CharPadPro},
    {"petmate", ExportFormat::Binary, ProjectFormat::Petmate},
}};

// A decimal integer as typed: white space around it and a sign are allowed.
struct Integer {
    // Callers must check their own range before narrowing this to int.
    long long value = 0;  // saturated far beyond every range checked here
    std::string text;     // canonical decimal form, for messages ("+007" gives "7")
};

// Gives nothing for blank text, a lone sign or a character that isn't a digit. Too many digits are
// no failure, because the value saturates. For example "-007" sets negative, leaves "007", drops
// two zeros and gives -7 with the text "-7".
std::optional<Integer> parse_integer(std::string_view typed) {
    std::string_view text = strip_blanks(typed);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The empty test is needed because all_of holds for an empty range. It also keeps size() - 1
    // below from wrapping round after a lone "+" or "-".
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Drops leading zeros but keeps the last digit. "007" loses 2 characters and leaves "7"; for
    // "000" the search gives npos, so the minimum is 2 and "0" remains.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    // Capping after each digit keeps the next step at no more than ten times 2^40 plus 9, which
    // fits in a long long, so a number of any length can't overflow.
    constexpr long long LIMIT = 1LL << 40;
    long long magnitude = 0;
    for (char c : text)
        magnitude = std::min(LIMIT, magnitude * 10 + (c - '0'));
    // Zero never gets a sign, so "-0" is reported as "0".
    std::string canonical(negative && text != "0" ? "-" : "");
    canonical += text;
    return Integer{negative ? -magnitude : magnitude, std::move(canonical)};
}

// Clamps instead of cutting off high bits: a parsed value can reach 2^40, and a plain cast could
// turn a huge number into a small or negative one.
int to_int(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// "L,R,T,B": exactly four integers, white space around each allowed.
std::optional<CropRect> parse_crop(std::string_view text) {
    std::vector<int> values;
    while (true) {
        // Without a comma this is npos, and substr then takes the rest of the text, so the last
        // number goes through the same parsing as the others.
        const std::size_t comma = text.find(',');
        const auto piece = parse_integer(text.substr(0, comma));
        if (!piece) return std::nullopt;
        values.push_back(to_int(piece->value));
        // The test comes after the parsing, so a trailing comma leaves one more, empty piece:
        // "1,2,3,4," is refused by parse_integer and not read as four numbers.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // The count alone is checked. Negative edges or a left edge beyond the right one pass through
    // to the exports as typed.
    if (values.size() != 4) return std::nullopt;
    return CropRect{values[0], values[1], values[2], values[3]};
}

// The path without the extension of its last component. Dots that begin the component
// don't count, so ".hidden" and "out/..cfg" keep their names.
std::string output_prefix(const std::string& path) {
#ifdef _WIN32
    // Both kinds of slash separate folders on Windows, and a path may mix them.
    const std::size_t separator = path.find_last_of("/\\");
#else
    const std::size_t separator = path.find_last_of('/');
#endif
    const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
    // Finds the first character of the last component that isn't a dot. An extension has to begin
    // after it.
    const std::size_t name = path.find_first_not_of('.', start);
    // The last component is empty or all dots, as in "out/" or "..", so there is no extension to
    // cut.
    if (name == std::string::npos) return path;
    // Searches the whole path, so the dot may lie in a folder name. In "a.b/c" it is at 1 while
    // name is 4, and the comparison below keeps the path whole. In "pics/cat.v2.png" the last dot
    // is cut, giving "pics/cat.v2".
    const std::size_t dot = path.rfind('.');
    return dot != std::string::npos && dot > name ? path.substr(0, dot) : path;
}

// The palette of a name in any letter case, else of a readable palette file; nothing when
// the word is neither. A name is a whole word, so a path with a folder part ("./pepto", an
// absolute path) always reads as a file. Throws PaletteError for a file that is no palette.
std::optional<Palette> read_palette(const std::string& word) {
    // The name is tried before the disk, so a file in the current folder with the same name as a
    // palette needs a folder part to be reached.
    if (auto named = named_palette(word)) return named;
    // Selects the overload that doesn't throw: a path that can't be looked up counts as no file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(word, error)) return std::nullopt;
    try {
        return load_palette_file(word);
    } catch (const FileError&) {
        // read_settings then lists the choices, as for an unknown word. A PaletteError is not
        // caught here and reaches read_settings with its own message.
        return std::nullopt;  // not readable
    }
}

// Each name brings its own trailing comma, so the closing "or a palette file" follows on without a
// special case for the last name.
std::string palette_choices() {
    std::string names;
    for (const NamedPalette& named : NAMED_PALETTES)
        names += std::string(named.name) + ", ";
    return names + "or a palette file (" + palette_file_extension_list() + ")";
}

// "{option} must be one of: a, b, c" for the words of a table, in its order.
template <typename Info, std::size_t N>
std::string one_of_message(std::string_view option, const std::array<Info, N>& table) {
    // The words come from the table that the option's lookup uses, so a new row there shows up in
    // the message without a change here. Info needs a member called word.
    std::string words;
    for (const Info& info : table)
        words += (words.empty() ? "" : ", ") + std::string(info.word);
    return std::string(option) + " must be one of: " + words;
}

// "WxH": two integers as parse_integer reads them, joined by an x of either case.
struct Size {
    // Kept wide so that read_scaling checks the size as typed, before anything is narrowed to int.
    long long width = 0;
    long long height = 0;
};

// Splits at the first x, so "320x200" gives 320 and 200, while in "8x8x8" the height text is "8x8"
// and parse_integer refuses it. Zero and negative sizes get through and are left to read_scaling.
std::optional<Size> parse_size(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto width = parse_integer(text.substr(0, x));
    const auto height = parse_integer(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return Size{width->value, height->value};
}

// -fit, -size, -aspect and -filter; the error text of the first that is refused.
std::optional<std::string> read_scaling(const Arguments& args, Scaling& scaling) {
    // This option and the three below are checked whatever the fit, so a misspelt -filter is an
    // error even with -fit none. read_settings adds a note that they have no effect then.
    const auto* fit = find_word(FIT_MODES, args.value_or("-fit", "none"));
    if (!fit) return one_of_message("-fit", FIT_MODES);
    scaling.fit = fit->mode;

    // Without a usable -size the width and height already in scaling stay as they are.
    if (const auto typed = args.value("-size")) {
        const auto size = parse_size(*typed);
        if (!size || !target_size_in_blocks(size->width, size->height))
            return "-size must be WIDTHxHEIGHT in pixels, each a positive multiple of " +
                   std::to_string(c64::BLOCK_SIZE) + " (got '" + *typed + "')";
        // Comes after the block test, so both sides are known to be positive when their total is
        // judged.
        if (!target_size_fits(size->width, size->height))
            return "-size must be at most " + std::to_string(MAX_PICTURE_PIXELS / 1'000'000) +
                   " million pixels in all (got '" + *typed + "')";
        scaling.width = static_cast<int>(size->width);
        scaling.height = static_cast<int>(size->height);
    }

    const auto* shape = find_word(PIXEL_SHAPES, args.value_or("-aspect", "square"));
    if (!shape) return one_of_message("-aspect", PIXEL_SHAPES);
    scaling.shape = shape->shape;

    const auto* filter = find_word(SCALE_FILTERS, args.value_or("-filter", "smooth"));
    if (!filter) return one_of_message("-filter", SCALE_FILTERS);
    scaling.filter = filter->filter;
    return std::nullopt;
}

// A dash and no digit after it: a misspelt option rather than, say, a negative number.
bool looks_like_option(std::string_view arg) {
    // The length test comes first because arg[1] is read after it; a lone "-" is no option. "-5"
    // is taken for a number and "-foo" for an option.
    return arg.size() > 1 && arg.front() == '-' && (arg[1] < '0' || arg[1] > '9');
}

// -charset-in FILE[@SLOT]: a word that names a file as it stands is the file, else the text
// after its last '@' is the slot.
struct CharsetIn {
    std::string file;
    // Unset when the word has no slot part. A word ending in "@" gives an empty string instead,
    // which read_charset_plan refuses as a slot.
    std::optional<std::string> slot;
};

CharsetIn split_charset_in(const std::string& word) {
    std::error_code error;
    const std::size_t at = word.rfind('@');
    if (at == std::string::npos || std::filesystem::exists(word, error)) return {word, {}};
    return {word.substr(0, at), word.substr(at + 1)};
}

// The wording of a character file that cannot be loaded, after "-charset-in: ".
std::string character_file_message(const CharacterFileError& e) {
    if (e.kind == CharacterFileError::Kind::Unreadable)
        return "cannot read '" + e.path + "': " + e.reason;
    return "'" + e.path + "' holds " + std::to_string(e.bytes) +
           " bytes, not a whole number of 8-byte characters";
}

// The wording of a plan of slots that cannot be.
std::string slot_plan_message(const SlotPlanError& e, std::string_view reserve_typed) {
    // ReservedOutside leaves the switch for the message at the end, which also gives the function
    // a result for a value outside the listed kinds.
    switch (e.kind) {
        case SlotPlanError::Kind::FixedOutside:
            return "-charset-in: " + std::to_string(e.count) + " characters from slot " +
                   std::to_string(e.slot) + " do not fit in a set of " + std::to_string(e.size) +
                   " slots";
        case SlotPlanError::Kind::ReservedOutside:
            break;
        case SlotPlanError::Kind::Overlap:
            return "-reserve and -charset-in overlap at slot " + std::to_string(e.slot);
        case SlotPlanError::Kind::NoRoom:
            return "-reserve leaves no slot for the picture";
    }
    return "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-" +
           std::to_string(e.size - 1) + " (got '" + std::string(reserve_typed) + "')";
}

// -charset-in, -reserve and -char-colour, for a set of conversion.max_chars slots; the error
// text of the first that is refused.
std::optional<std::string> read_charset_plan(const Arguments& args, RunSettings& s) {
    // read_settings must have settled the mode and the final max_chars before this call: slot
    // limits and the -char-colour test are judged against them.
    ConversionSettings& conversion = s.conversion;
    const int size = conversion.max_chars;
    const std::string last_slot = std::to_string(size - 1);
    if (const auto word = args.value("-charset-in")) {
        const CharsetIn in = split_charset_in(*word);
        if (in.slot) {
            const auto slot = parse_integer(*in.slot);
            // parse_integer allows signs and blanks, so the search for other characters is what
            // refuses "+5" or " 5" here. The upper limit is size - 1: in a set of 256 slots, 255
            // passes and 256 does not.
            if (!slot || slot->value < 0 || slot->value >= size ||
                in.slot->find_first_not_of("0123456789") != std::string::npos)
                return "-charset-in slot must be a whole number from 0 to " + last_slot +
                       " (got '" + *in.slot + "')";
            conversion.fixed.slot = static_cast<int>(slot->value);
        }
        try {
            conversion.fixed.patterns = read_character_file(in.file);
        } catch (const CharacterFileError& e) {
            return "-charset-in: " + character_file_message(e);
        }
        // The file name without its slot part, recorded once the characters have loaded.
        s.charset_in = in.file;
    }
    // An empty string stands for an option that is absent or has an empty value. It is kept beyond
    // the if because slot_plan_message quotes it.
    const std::string reserve = args.value_or("-reserve", "");
    if (!reserve.empty()) {
        const auto ranges = parse_slot_ranges(reserve);
        if (!ranges)
            return "-reserve must be slot ranges such as 0-63 or 0-63,128-191 within 0-" +
                   last_slot + " (got '" + reserve + "')";
        conversion.reserved = *ranges;
    }
    try {
        // Called for its checks alone, and the result is dropped. Ranges can be well formed and
        // still clash with the fixed characters or the size of the set, so this has to follow both
        // options.
        plan_slots(size, conversion.fixed, conversion.reserved);
    } catch (const SlotPlanError& e) {
        return slot_plan_message(e, reserve);
    }
    conversion.char_colour = args.has("-char-colour");
    // Tested last, so a problem with the fixed or reserved slots is reported before one with the
    // mode.
    if (conversion.char_colour && !char_colour_possible(conversion.mode))
        return "-char-colour works in HI and MC modes only";
    return std::nullopt;
}

// -tiles and -ntiles, once the format is known; the error text of the first that is refused.
std::optional<std::string> read_tiles(const Arguments& args, RunSettings& s,
                                      std::vector<std::string>& notes) {
    // Needs s.project and conversion.char_colour, so read_settings calls it after
    // read_charset_plan and after reading -f.
    ConversionSettings& conversion = s.conversion;
    if (const auto typed = args.value("-tiles")) {
        const auto size = parse_tile_size(strip_blanks(*typed));
        if (!size)
            return "-tiles must be WxH with W and H from 1 to " + std::to_string(MAX_TILE_SIDE) +
                   " (got '" + *typed + "')";
        conversion.tiles = *size;
    }
    if (const auto typed = args.value("-ntiles")) {
        const auto count = parse_integer(*typed);
        // The digit search runs on the stripped text, so blanks around the number pass but a sign
        // does not: " 64 " is accepted and "+64" refused. The range is checked even when there is
        // no -tiles.
        if (!count || count->value < 1 || count->value > MAX_TILES ||
            strip_blanks(*typed).find_first_not_of("0123456789") != std::string_view::npos)
            return "-ntiles must be a whole number from 1 to " + std::to_string(MAX_TILES) +
                   " (got '" + *typed + "')";
        if (conversion.tiles.on())
            conversion.max_tiles = static_cast<int>(count->value);
        else
            notes.push_back("  note: -ntiles has no effect without -tiles");
    }
    if (!conversion.tiles.on()) return std::nullopt;
    if (s.project == ProjectFormat::Petmate) {
        notes.push_back("  note: -tiles has no effect with -f petmate (Petmate has no tiles)");
        // Clearing the size makes tiles.on() false from here on, so the later note about -crop and
        // the summary of the run treat this as a conversion without tiles.
        conversion.tiles = {};
        conversion.max_tiles = 0;
    } else if (s.project && !conversion.char_colour) {
        return "a CharPad project with tiles needs -char-colour (CharPad colours per character "
               "or per tile, not per cell)";
    }
    return std::nullopt;
}

// Carries the notes gathered so far along with the error. The settings stay unset, which is how
// run tells a failure from a success.
ReadSettings failed(ReadSettings read, std::string error) {
    read.error = std::move(error);
    return read;
}

}  // namespace

Arguments::Arguments(const std::vector<std::string>& args) : _args(args) {
    // The roles must be filled in order from the front, because _role_of(k) reads the role already
    // stored for k - 1.
    _roles.reserve(args.size());
    for (std::size_t k = 0; k < args.size(); ++k)
        _roles.push_back(_role_of(k));
}

Arguments::Role Arguments::_role_of(std::size_t k) const {
    const std::string& arg = _args[k];
    // The preceding word is looked at first, so whatever follows an option that takes a value is
    // that value, even if it begins with a dash: in "-bg -1" the "-1" is a value.
    const int before = k > 0 ? option_index(_args[k - 1]) : -1;
    if (before >= 0 && OPTIONS[before].takes_value)
        return OPTIONS[before].word == "-i" ? Role::Picture : Role::Value;
    // Must come before the glob rule and looks_like_option, so that a known option ends a list of
    // pictures and isn't reported as unknown.
    if (option_index(arg) >= 0) return Role::Option;
    // The names of a shell glob follow the first one.
    const bool after_picture = k > 0 && _roles[k - 1] == Role::Picture && !_args[k - 1].empty();
    // Each name extends the list by one: in "-i a.png b.png c.png" the first is a picture through
    // -i, b.png through a.png and c.png through b.png. An empty name or a dash ends the chain.
    if (after_picture && !arg.empty() && arg.front() != '-') return Role::Picture;
    return looks_like_option(arg) ? Role::Unknown : Role::Ignored;
}

// The first occurrence of the option decides. If its value is missing or empty the result is
// nothing, even when the option is given again later with a value.
std::optional<std::string> Arguments::value(ValueOption option) const {
    const auto found = std::find(_args.begin(), _args.end(), option.word());
    // The tests run from left to right, so the next word is looked at after it is known to exist.
    if (found == _args.end() || std::next(found) == _args.end() || std::next(found)->empty())
        return std::nullopt;
    return *std::next(found);
}

std::string Arguments::value_or(ValueOption option, std::string_view fallback) const {
    return value(option).value_or(std::string(fallback));
}

bool Arguments::has(Switch word) const {
    return std::find(_args.begin(), _args.end(), word.word()) != _args.end();
}

std::vector<std::string> Arguments::pictures() const {
    std::vector<std::string> found;
    for (std::size_t k = 0; k < _args.size(); ++k)
        if (_roles[k] == Role::Picture) found.push_back(_args[k]);
    // A final -i has no word after it that could get the picture role. The empty name stands in
    // for it, so "-i a.png -i" counts as two inputs and read_settings refuses the second.
    if (!_args.empty() && _args.back() == "-i") found.emplace_back();
    return found;
}

std::vector<std::string> Arguments::notes() const {
    std::vector<std::string> said;
    for (std::size_t k = 0; k < _args.size(); ++k) {
        if (_roles[k] == Role::Ignored) said.push_back("Note: ignored argument '" + _args[k] + "'");
        if (_roles[k] == Role::Unknown)
            said.push_back("Note: ignored unknown option '" + _args[k] + "'");
    }
    return said;
}

// For one picture the bare prefix is used, so its files carry no number. write_files calls this
// for the maps and output picture of each index.
std::string RunSettings::picture_prefix(std::size_t index) const {
    return several() ? prefix + "_" + picture_number(index, inputs.size()) : prefix;
}

// n_chars matters to the second message alone, so read_settings can pass 0 when it asks about the
// mode before any conversion.
std::string petmate_refusal_message(PetmateRefusal refusal, int n_chars) {
    if (refusal == PetmateRefusal::NotHires)
        return "-f petmate needs HI mode (Petmate shows hires screens only)";
    return "-f petmate needs at most " + std::to_string(c64::CHARS_PER_SET) + " characters (got " +
           std::to_string(n_chars) + ")";
}

// The text leaves out the path; read_settings puts it in front when there are several pictures.
std::optional<std::string> input_problem(const std::filesystem::path& path) {
    const ImageFileCheck check = check_image_file(path);
    switch (check.kind) {
        case ImageFileCheck::Kind::Png:
            return std::nullopt;
        case ImageFileCheck::Kind::Unreadable:
            return "Could not open image: " + check.detail;
        case ImageFileCheck::Kind::OtherImage:
            return "not a PNG file (this is " +
                   (check.detail.empty() ? "unknown format" : check.detail) +
                   ") - only PNG input is supported.";
        case ImageFileCheck::Kind::NotAnImage:
            break;
    }
    return "this file is not an image - only PNG input is supported.";
}

// Stops at the first problem, so the order of the steps decides which error is shown. It also
// carries dependencies: the mode sets the default character count, the final count limits the
// slots, and the colour and format options decide which tiles are allowed.
ReadSettings read_settings(const Arguments& args) {
    ReadSettings read;
    read.notes = args.notes();
    RunSettings s;
    ConversionSettings& conversion = s.conversion;
    // Used to see whether there is any input at all; the names themselves come from pictures(),
    // which covers repeated -i and shell globs.
    const auto input = args.value("-i");
    if (!input) {
        read.help_after_error = true;
        return failed(std::move(read), "-i <input.png> is required.");
    }
    s.inputs = args.pictures();
    if (s.inputs.size() == 1) {
        if (auto problem = input_problem(s.inputs[0]))
            return failed(std::move(read), std::move(*problem));
    } else {
        // Every picture is checked before anything is read or written; a problem names it.
        for (const std::string& path : s.inputs) {
            if (path.empty()) return failed(std::move(read), "-i needs a file name each time.");
            if (auto problem = input_problem(path))
                return failed(std::move(read), path + ": " + *problem);
        }
    }

    const std::string mode = ascii_upper(args.value_or("-s", "MC"));
    const auto screen_mode = parse_screen_mode(mode);
    if (!screen_mode)
        return failed(std::move(read), "-s must be MC, HI or ECM (got '" + mode + "')");
    conversion.mode = *screen_mode;

    const auto dither = parse_dither_word(args.value_or("-d", "none"));
    if (!dither) return failed(std::move(read), one_of_message("-d", DITHER_METHODS));
    conversion.dither = *dither;

    // By default one full set of the mode.
    const auto nchars_value = args.value("-nchars");
    // The default passes through the same parsing as typed text, so one path of checks serves
    // both.
    const auto nchars =
        parse_integer(nchars_value.value_or(std::to_string(set_capacity(conversion.mode))));
    if (!nchars) return failed(std::move(read), "-nchars must be an integer.");
    // Checked at full width, before the cast. The message quotes the text and not the value, since
    // the value of a very long number is saturated.
    if (!budget_in_range(nchars->value))
        return failed(std::move(read), budget_range_message("-nchars", nchars->text));
    conversion.max_chars = static_cast<int>(nchars->value);
    // Handled after the checks above, so a malformed -nchars is an error even when this switch
    // overrides it.
    if (args.has("-unrestricted")) {
        if (nchars_value) read.notes.push_back("  note: -unrestricted overrides -nchars");
        conversion.max_chars = c64::MAX_CHARS;
    }
    // Applied after both ways of setting the count, so the mode's own limit holds for
    // -unrestricted too: ECM ends at 64.
    conversion.max_chars = applied_budget(conversion.mode, conversion.max_chars);
    if (auto problem = read_charset_plan(args, s)) return failed(std::move(read), *problem);

    const auto* format = find_word(FORMAT_WORDS, args.value_or("-f", "b"));
    if (!format)
        return failed(std::move(read),
                      "-f must be b (binary), t (text/KickAssembler), ctm, ctm8 (CharPad) or "
                      "petmate");
    s.format = format->format;
    s.project = format->project;
    // The mode is known now; the number of characters only after the conversion.
    if (s.project == ProjectFormat::Petmate)
        if (const auto refusal = petmate_refusal(conversion.mode, 0))
            return failed(std::move(read), petmate_refusal_message(*refusal, 0));

    if (auto problem = read_tiles(args, s, read.notes)) return failed(std::move(read), *problem);

    const auto syntax = parse_source_syntax(args.value_or("-asm", "kick"));
    if (!syntax) return failed(std::move(read), one_of_message("-asm", SOURCE_SYNTAXES));
    s.exports.syntax = *syntax;

    if (const auto crop = args.value("-crop")) {
        s.exports.crop = parse_crop(*crop);
        // parse_crop gave nothing. Without this test a mistyped crop would look the same as no
        // crop and export the whole picture.
        if (!s.exports.crop)
            return failed(std::move(read), "-crop must be four comma-separated integers: L,R,T,B");
        if (conversion.tiles.on())
            read.notes.push_back("  note: -crop leaves the tile set and tile maps whole");
    }

    if (auto problem = read_scaling(args, conversion.scaling))
        return failed(std::move(read), *problem);
    if (conversion.scaling.fit == FitMode::None &&
        (args.value("-size") || args.value("-aspect") || args.value("-filter")))
        read.notes.push_back("  note: -size, -aspect and -filter have no effect with -fit none");

    const std::string guess = ascii_lower(args.value_or("-g", "true"));
    // Three words turn guessing off, in any letter case. Every other word, "off" included, leaves
    // it on.
    s.guess = guess != "false" && guess != "0" && guess != "no";

    // With guessing on, the colour options are not even parsed, so "-bg 99" causes no error then.
    if (!s.guess) {
        // Runs parallel to the options array below: entry k of one belongs to entry k of the
        // other, so both must keep the same order.
        int* targets[] = {&conversion.bg, &conversion.mc0, &conversion.mc1};
        const ValueOption options[] = {"-bg", "-mc0", "-mc1"};
        for (int k = 0; k < 3; ++k) {
            const auto colour = parse_integer(args.value_or(options[k], "0"));
            if (!colour || colour->value < 0 || colour->value > c64::LAST_COLOUR)
                return failed(std::move(read), "-bg / -mc0 / -mc1 must be integers 0-15.");
            *targets[k] = static_cast<int>(colour->value);
        }
        // ECM's other three backgrounds; BG0 is -bg.
        EcmBackgrounds backgrounds{conversion.bg, 0, 0, 0};
        const ValueOption ecm_options[] = {"-bg1", "-bg2", "-bg3"};
        for (int k = 0; k < 3; ++k) {
            const auto colour = parse_integer(args.value_or(ecm_options[k], "0"));
            if (!colour || colour->value < 0 || colour->value > c64::LAST_COLOUR)
                return failed(std::move(read), "-bg1 / -bg2 / -bg3 must be integers 0-15.");
            // Shifted by one because entry 0 already holds -bg: -bg1 at k = 0 goes to entry 1.
            backgrounds[k + 1] = static_cast<int>(colour->value);
        }
        // The three values are checked in every mode but kept for ECM alone.
        if (conversion.mode == ScreenMode::ECM) conversion.ecm_bgs = backgrounds;
    }

    if (const auto word = args.value("-palette")) {
        try {
            const auto palette = read_palette(*word);
            if (!palette)
                return failed(std::move(read), "-palette must be one of: " + palette_choices());
            conversion.palette = *palette;
        } catch (const PaletteError& e) {
            return failed(std::move(read), e.what());
        }
    }

    // An extension typed with -o is cut as well: "-o out/pic.prg" gives "out/pic", and the exports
    // add their own endings.
    s.prefix = output_prefix(args.value_or("-o", s.inputs.front()));

    if (const auto border = args.value("-c64-border")) {
        const auto value = parse_integer(*border);
        if (!value) return failed(std::move(read), "-c64-border must be an integer 0-15.");
        // Negative values are kept on purpose, since program_bytes takes them to mean the
        // background colour. Clamping keeps a huge number positive, so it can't turn into that
        // case.
        s.c64_border = to_int(value->value);
    }

    conversion.one_to_one = args.has("-1to1");
    // The flag stays set even when a note below says it has no effect.
    conversion.optimise = args.has("-optimise");
    if (conversion.optimise && conversion.one_to_one)
        read.notes.push_back("  note: -optimise has no effect with -1to1");
    else if (conversion.optimise && conversion.char_colour)
        read.notes.push_back("  note: -optimise has no effect with -char-colour");
    conversion.inline_sheet = args.has("-inline");
    s.exports.compress_d800 = args.has("-compress");
    s.c64 = args.has("-c64");
    s.img = args.has("-img");
    // The output picture and the sheet only for the files that show them.
    conversion.draw_pictures = s.img;
    if (const auto delay = args.value("-delay")) {
        const auto value = parse_integer(*delay);
        if (!value || value->value < 0 || value->value > c64::PLAYER_MAX_DELAY)
            return failed(std::move(read), "-delay must be an integer 0-" +
                                               std::to_string(c64::PLAYER_MAX_DELAY) +
                                               " (fiftieths of a second, 0: until a key).");
        s.delay = static_cast<int>(value->value);
        // The delay is stored and checked all the same; a single picture gets a note, not an
        // error.
        if (!s.several()) read.notes.push_back("  note: -delay applies only to several pictures");
    }
    // The settings are filled in at this one place, after the last check, so every earlier return
    // leaves them unset.
    read.settings = std::move(s);
    return read;
}

}  // namespace tessel::cli
