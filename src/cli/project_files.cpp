// SPDX-License-Identifier: MIT
// -f ctm, ctm8 and petmate: the editors' project files of a run.

#include "project_files.h"

#include <filesystem>

#include "tessel/c64.h"
#include "tessel/editor_exports.h"

namespace tessel::cli {

namespace {

namespace fs = std::filesystem;

// Turns a run's finished conversions into files an editor opens, and returns the lines to report.
// project_problem comes first and can refuse the pictures; write_project_files then picks the
// writer from the project format. The CharPad writer saves one file per picture, the Petmate
// writer a single workspace for them all. Both writers read pictures.front(), so they rely on
// write_project_files having turned an empty span away.
std::vector<std::string> write_charpad_projects(std::span<const ConversionResult> pictures,
                                                const RunSettings& s) {
    // One version serves the whole run: V8 whatever the mode, otherwise the one that suits the
    // first picture's mode.
    const CtmVersion version = *s.project == ProjectFormat::CharPadPro
                                   ? CtmVersion::V8
                                   : classic_ctm_version(pictures.front().mode);
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const std::string path = s.picture_prefix(k) + ".ctm";
        const CharPadProject project = charpad_project_of(pictures[k], s.exports.crop);
        save_charpad_project(path, project, version);
        // Only tiles the run did not ask for get the note: the project has them although the
        // picture's own tile size is off.
        if (project.tiles && !pictures[k].tiles.size.on())
            lines.push_back("  note: characters appear in several colours, so " + path +
                            " holds 1×1 tiles coloured per tile (" +
                            std::to_string(project.tiles->count()) +
                            " tiles); -char-colour gives every character one colour");
        lines.push_back("  Saved: " + path);
    }
    return lines;
}

std::vector<std::string> write_petmate_workspace(std::span<const ConversionResult> pictures,
                                                 const RunSettings& s) {
    std::vector<std::string> names;
    // Names come from the inputs, in the same order as the pictures; "art/logo.png" gives "logo".
    for (const std::string& input : s.inputs)
        names.push_back(fs::path(input).stem().string());
    // A negative border means the background, as for the .prg.
    const int border = s.c64_border >= 0 ? s.c64_border : pictures.front().background();
    const fs::path path = s.prefix + ".petmate";
    save_petmate_workspace(path, pictures, s.exports.crop, names, border);
    return {"  Saved: " + path.string() + ", " + c64_font_path(path).string()};
}

}  // namespace

std::optional<std::string> project_problem(std::span<const ConversionResult> pictures,
                                           const RunSettings& s) {
    // An unset project also compares unequal to Petmate, so this covers runs that write no
    // project.
    if (s.project != ProjectFormat::Petmate || pictures.empty()) return std::nullopt;
    // Only the first picture's mode and character count are checked, standing for the whole run.
    const ConversionResult& first = pictures.front();
    if (const auto refusal = petmate_refusal(first.mode, first.n_chars))
        return petmate_refusal_message(*refusal, first.n_chars);
    return std::nullopt;
}

std::vector<std::string> write_project_files(std::span<const ConversionResult> pictures,
                                             const RunSettings& s) {
    if (!s.project || pictures.empty()) return {};
    if (*s.project == ProjectFormat::Petmate) return write_petmate_workspace(pictures, s);
    return write_charpad_projects(pictures, s);
}

}  // namespace tessel::cli
