// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <vector>

namespace tessel::cli {

// The command-line front end: one run converts one picture and writes its exports, or
// prints the help text. args: the arguments after the program name, "-psn_" ones already
// dropped. Returns the exit code: 0 after the help or a complete run, 1 after a reported
// error.
int run(const std::vector<std::string>& args);

}  // namespace tessel::cli
