// SPDX-License-Identifier: MIT
#pragma once

// The editor's project files a run writes in place of its three data files (-f ctm, ctm8,
// petmate): one CharPad project per picture, or one Petmate workspace of every picture.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli_arguments.h"
#include "tessel/conversion_result.h"
#include "tessel/editor_exports.h"

namespace tessel::cli {

// Why the run's project cannot take its pictures (without "Error: "); nothing when it can
// or the run writes no project. Asked before anything is written.
std::optional<std::string> project_problem(std::span<const ConversionResult> pictures,
                                           const RunSettings& s);

// Writes the project files of the pictures (one, or those of a conversion of several, in
// input order) and returns the lines the run says about them: notes, then what was saved.
// Throws what the engine throws.
std::vector<std::string> write_project_files(std::span<const ConversionResult> pictures,
                                             const RunSettings& s);

}  // namespace tessel::cli
