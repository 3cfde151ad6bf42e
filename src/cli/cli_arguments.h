// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/converter.h"
#include "tessel/crop.h"
#include "tessel/editor_exports.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel::cli {

// An option of the command line: its word, and whether the argument after it is its value.
struct OptionInfo {
    std::string_view word;
    bool takes_value;
};

// Every option the command line knows. Reading the settings names options only through
// ValueOption and Switch, which accept the words of this table alone.
inline constexpr OptionInfo OPTIONS[] = {
    {"-i", true},
    {"-s", true},
    {"-g", true},
    {"-bg", true},
    {"-mc0", true},
    {"-mc1", true},
    {"-bg1", true},
    {"-bg2", true},
    {"-bg3", true},
    {"-palette", true},
    {"-nchars", true},
    {"-unrestricted", false},
    {"-d", true},
    {"-f", true},
    {"-asm", true},
    {"-o", true},
    {"-crop", true},
    {"-fit", true},
    {"-size", true},
    {"-aspect", true},
    {"-filter", true},
    {"-1to1", false},
    {"-optimise", false},
    {"-inline", false},
    {"-compress", false},
    {"-c64", false},
    {"-c64-border", true},
    {"-delay", true},
    {"-img", false},
    {"-h", false},
    {"-version", false},
    {"--version", false},
    {"-charset-in", true},
    {"-reserve", true},
    {"-char-colour", false},
    {"-tiles", true},
    {"-ntiles", true},
};

// The index of a word in OPTIONS; -1 for a word that is no option. An index, not a pointer:
// with GCC's checks of undefined behaviour on, a pointer into the table is no constant.
constexpr int option_index(std::string_view word) {
    for (std::size_t k = 0; k < std::size(OPTIONS); ++k)
        if (OPTIONS[k].word == word) return static_cast<int>(k);
    return -1;
}

// The word of an option of OPTIONS that takes a value (or, for Switch, that takes none). A
// word the table doesn't hold so is refused when the program is compiled.
template <bool TakesValue>
class KnownOption {
  public:
    consteval KnownOption(const char* word) : _word(word) {
        const int option = option_index(_word);
        if (option < 0 || OPTIONS[option].takes_value != TakesValue)
            throw "not an option of this kind";
    }
    constexpr std::string_view word() const { return _word; }

  private:
    std::string_view _word;
};
using ValueOption = KnownOption<true>;
using Switch = KnownOption<false>;

// The argument list as the options see it. An argument right after the word of an option
// that takes a value is that option's value, whatever it is; the arguments after a picture's
// name that are no options are more pictures (a shell glob after -i); every other argument
// is an option, or is ignored with a note.
class Arguments {
  public:
    explicit Arguments(const std::vector<std::string>& args);

    // The argument after the first occurrence of the option word, whatever it is; nothing
    // when the word is missing, last, or followed by an empty argument.
    std::optional<std::string> value(ValueOption option) const;
    std::string value_or(ValueOption option, std::string_view fallback) const;
    // A switch counts wherever its word stands, also as another option's value.
    bool has(Switch word) const;
    // The pictures in the order given: the argument after every -i, then the arguments after
    // it up to the first that is an option, an option's value, empty or begins with a dash.
    // An -i that is last or followed by an empty argument gives an empty name.
    std::vector<std::string> pictures() const;
    // "Note: ignored argument 'X'" for an argument that is no option, no option's value and
    // no picture; "Note: ignored unknown option '-X'" for one that only looks like an option.
    // (The launcher has dropped the -psn_ arguments macOS adds, which get no note.)
    std::vector<std::string> notes() const;

  private:
    enum class Role { Option, Value, Picture, Ignored, Unknown };

    // The role of argument k; those of the arguments before it are known.
    Role _role_of(std::size_t k) const;

    const std::vector<std::string>& _args;
    std::vector<Role> _roles;  // one for each argument
};

// An editor's project written in place of the three data files: -f ctm (CharPad, version 5,
// or 7 for ECM), -f ctm8 (CharPad Pro, version 8), -f petmate.
enum class ProjectFormat { CharPad, CharPadPro, Petmate };

// Everything one run does, read from the options.
struct RunSettings {
    std::vector<std::string> inputs;  // one or more, in the order given
    // With guess set, the run guesses the mode's shared colours into it.
    ConversionSettings conversion;
    bool guess = true;
    ExportFormat format = ExportFormat::Binary;
    std::optional<ProjectFormat> project;  // in place of the data files
    ExportOptions exports;  // the crop as typed, the D800 packing, the syntax of text files
    std::string prefix;
    int c64_border = -1;  // below 0: the background
    bool c64 = false;
    bool img = false;
    int delay = 0;           // fiftieths of a second per picture in the player; 0: until a key
    std::string charset_in;  // the file of the fixed characters, as given; empty for none

    bool several() const { return inputs.size() > 1; }
    // What the names of picture index's own files start with: the prefix, and with several
    // pictures "_00", "_01", ... (three digits from 100 pictures on).
    std::string picture_prefix(std::size_t index) const;
};

// The outcome of reading the options: the settings, or the first failure.
struct ReadSettings {
    std::optional<RunSettings> settings;
    std::vector<std::string> notes;  // said before the outcome
    std::string error;               // the failure, without "Error: "
    bool help_after_error = false;   // the input is missing: the help text follows
};

// Reads and checks the options in their documented order; the first failure ends it.
ReadSettings read_settings(const Arguments& args);

// A refusal of -f petmate as the command line says it (without "Error: ").
std::string petmate_refusal_message(PetmateRefusal refusal, int n_chars);

// An error text, or nothing when the file is a readable PNG (only its header is read).
std::optional<std::string> input_problem(const std::filesystem::path& path);

}  // namespace tessel::cli
