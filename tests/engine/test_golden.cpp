// SPDX-License-Identifier: MIT

// The bundled sample converts to the same files on every platform and every run. The
// expected files were written once by the command line and pin every mode and method, with
// a budget small enough that substitution takes part. On a mismatch the actual file is
// written beside the expected one (NAME.actual.EXT), so that the two can be compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;

struct GoldenCase {
    const char* mode;
    const char* method;  // the -d word
    int budget;
};

std::vector<GoldenCase> golden_cases() {
    std::vector<GoldenCase> cases;
    for (const char* mode : {"HI", "MC", "ECM"})
        for (const char* method : {"none", "floyd", "atkinson", "diffuse", "levenshtein"})
            for (int budget : {64, 2048})
                if (std::string(mode) != "ECM" || std::string(method) != "levenshtein")
                    cases.push_back({mode, method, budget});
    return cases;
}

const char* const OUTPUT_FILES[] = {"_charset.bin", "_charmap.bin", "_d800.bin", "_output.png",
                                    "_sheet.png"};

bool same_picture(const fs::path& a, const fs::path& b) {
    const DecodedPng first = decode_png_rgb(read_bytes(a));
    const DecodedPng second = decode_png_rgb(read_bytes(b));
    return first.width == second.width && first.height == second.height &&
           first.pixels == second.pixels;
}

// Files byte for byte; pictures pixel for pixel, since another PNG encoder may compress the
// same pixels differently.
void expect_same_file(const fs::path& actual, const fs::path& expected) {
    const bool same = expected.extension() == ".png" ? same_picture(actual, expected)
                                                     : read_bytes(actual) == read_bytes(expected);
    if (same) return;
    const fs::path kept = expected.parent_path() /
                          (expected.stem().string() + ".actual" + expected.extension().string());
    fs::copy_file(actual, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "expected " << expected << ", got " << kept;
}

// Runs every golden case with the extra arguments and compares its files.
void expect_golden_files(const std::vector<std::string>& extra_args) {
    const fs::path sample = source_dir() / "examples" / "sample.png";
    const fs::path golden = source_dir() / "tests" / "fixtures" / "golden";
    TempDir dir;
    for (const GoldenCase& c : golden_cases()) {
        const std::string name =
            std::string(c.mode) + "_" + c.method + "_" + std::to_string(c.budget);
        SCOPED_TRACE(name);
        std::vector<std::string> args = extra_args;
        args.insert(args.begin(), {"-i", sample.string(), "-s", c.mode, "-g", "false", "-bg", "6",
                                   "-mc0", "14", "-mc1", "3", "-nchars", std::to_string(c.budget),
                                   "-d", c.method, "-img", "-o", (dir / name).string()});
        const RunResult r = run_tesselrun(args);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        for (const char* file : OUTPUT_FILES)
            expect_same_file(dir / (name + file), golden / (name + file));
    }
}

TEST(Golden, SampleConvertsToTheExpectedFiles) {
    expect_golden_files({});
}

// With scaling off, its other settings change nothing.
TEST(Golden, ScalingOffLeavesEveryFileAsItWas) {
    expect_golden_files(
        {"-fit", "none", "-size", "640x400", "-aspect", "ntsc", "-filter", "nearest"});
}

}  // namespace
}  // namespace tessel::test
