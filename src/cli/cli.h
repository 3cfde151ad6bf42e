#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessel {

// The command-line front end: one run converts one picture and writes its exports.
class CLI {
  public:
    // args: the arguments after the program name, "-psn_" ones already dropped. Returns 0
    // after a complete run, 1 after a reported error, nothing after printing the help.
    static std::optional<int> run(const std::vector<std::string>& args);

    static void _help();
    // An error text, or nothing when the file is a readable PNG (only its header is read).
    static std::optional<std::string> _validate_image(const std::filesystem::path& path);
};

}  // namespace tessel
