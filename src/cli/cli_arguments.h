// SPDX-License-Identifier: MIT

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/converter.h"
#include "tessel/crop.h"
#include "tessel/palette.h"
#include "tessel/settings.h"

namespace tessel::cli {

// The argument list as the options see it.
class Arguments {
  public:
    explicit Arguments(const std::vector<std::string>& args) : _args(args) {}

    // The argument after the first occurrence of the option word, whatever it is; nothing
    // when the word is missing, last, or followed by an empty argument.
    std::optional<std::string> value(std::string_view option) const;
    std::string value_or(std::string_view option, std::string_view fallback) const;
    // The argument after every occurrence of the option word, in order; an occurrence that
    // is last or followed by an empty argument gives an empty text.
    std::vector<std::string> values(std::string_view option) const;
    // A switch counts wherever its word stands, also as another option's value.
    bool has(std::string_view word) const;

  private:
    const std::vector<std::string>& _args;
};

// Everything one run does, read from the options.
struct RunSettings {
    std::vector<std::string> inputs;  // one or more, in the order given
    // With guess set, the run guesses the mode's shared colours into it.
    ConversionSettings conversion;
    bool guess = true;
    ExportFormat format = ExportFormat::Binary;
    ExportOptions exports;  // the crop as typed, the D800 packing, the syntax of text files
    std::string prefix;
    int c64_border = -1;  // below 0: the background
    bool c64 = false;
    bool img = false;
    int delay = 0;  // fiftieths of a second per picture in the player; 0: until a key

    bool several() const { return inputs.size() > 1; }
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

// An error text, or nothing when the file is a readable PNG (only its header is read).
std::optional<std::string> input_problem(const std::filesystem::path& path);

}  // namespace tessel::cli
