// SPDX-License-Identifier: MIT

// The bash completion (packaging/tesselrun.bash) against the real program: after each option
// with fixed words it offers the words of the engine's table, the same words that the program
// names when it refuses another one, and the program takes every word it offers. A word added
// to a table or to the program's checks, and missing from the completion, fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tessel/palette.h"
#include "tessel/scaling.h"
#include "tessel/settings.h"
#include "tessel/text.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using Words = std::set<std::string>;

// The words of a table's entries, by the member that holds them.
template <typename Table, typename Word>
Words words_of(const Table& table, Word word) {
    Words words;
    for (const auto& entry : table)
        words.insert(std::string(std::invoke(word, entry)));
    return words;
}

Words lower(const Words& words) {
    Words lowered;
    for (const std::string& word : words)
        lowered.insert(ascii_lower(word));
    return lowered;
}

// What the completion offers after "tesselrun OPTION ", asked as bash asks it: the function
// that "complete -p tesselrun" names, with the command line in COMP_WORDS. Run in an empty
// folder, so that no file name is among the words.
Words offered_after(const std::string& option) {
    const auto bash = find_program("bash");
    if (!bash) {
        ADD_FAILURE() << "no bash";
        return {};
    }
    const std::string script = R"(
        source "$0" || exit 3
        registered=$(complete -p tesselrun) || exit 4
        function=${registered#*-F }
        function=${function%% *}
        COMP_WORDS=(tesselrun "$1" "")
        COMP_CWORD=2
        COMP_LINE="tesselrun $1 "
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        "$function" tesselrun "" "$1"
        printf '%s\n' "${COMPREPLY[@]}")";
    const fs::path completion = source_dir() / "packaging/tesselrun.bash";
    TempDir empty;
    const RunResult r =
        run_program(*bash, {"--norc", "--noprofile", "-c", script, completion.string(), option},
                    empty.path(), true);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    Words words;
    std::size_t start = 0;
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) words.insert(r.out.substr(start, end - start));
    return words;
}

// The words a refusal names, whatever its form: "-d must be one of: none, floyd, ...",
// "-s must be MC, HI or ECM (got 'ZZ')", "-f must be b (binary) or t (text/KickAssembler)".
// The choices are parted by commas and "or"; asides in brackets and phrases ("a palette
// file") are no words.
Words words_named_in(const std::string& refusal) {
    std::string list = refusal.substr(std::min(refusal.find("must be "), refusal.size()));
    list = list.substr(std::min<std::size_t>(8, list.size()));
    if (list.starts_with("one of: ")) list = list.substr(8);
    std::string plain;
    int depth = 0;
    for (char c : list) {
        if (c == '(') ++depth;
        if (depth == 0) plain += c == ',' ? std::string(" , ") : std::string(1, c);
        if (c == ')') --depth;
    }
    Words words;
    std::vector<std::string> choice;
    std::istringstream tokens(plain + " ,");
    for (std::string token; tokens >> token;) {
        if (token == "," || token == "or") {
            if (choice.size() == 1) words.insert(choice.front());
            choice.clear();
        } else {
            choice.push_back(token);
        }
    }
    return words;
}

struct FixedWords {
    std::string option;
    std::optional<Words> table;  // the engine's words, where a table holds them
};

TEST(CliCompletion, FixedWordsAreTheProgramsOwn) {
    Words mode_names;
    for (ScreenMode mode : SCREEN_MODES)
        mode_names.insert(std::string(screen_mode_name(mode)));
    const std::vector<FixedWords> cases = {
        {"-s", mode_names},
        {"-d", words_of(DITHER_METHODS, &DitherMethodInfo::word)},
        {"-f", std::nullopt},
        {"-asm", words_of(SOURCE_SYNTAXES, &SourceSyntaxInfo::word)},
        {"-fit", words_of(FIT_MODES, &FitModeInfo::word)},
        {"-aspect", words_of(PIXEL_SHAPES, &PixelShapeInfo::word)},
        {"-filter", words_of(SCALE_FILTERS, &ScaleFilterInfo::word)},
        {"-palette", words_of(NAMED_PALETTES, &NamedPalette::name)},
    };
    TempDir dir;
    write_png(dir / "pic.png", make_palette_image(16, 8, [](int x, int) { return x < 8 ? 6 : 1; }));
    for (const FixedWords& c : cases) {
        SCOPED_TRACE(c.option);
        const Words offered = offered_after(c.option);
        if (c.table) {
            EXPECT_EQ(offered, *c.table);
        }

        const RunResult refusal = run_tesselrun({"-i", "pic.png", c.option, "zz"}, dir.path());
        ASSERT_EQ(refusal.exit_code, 1) << refusal.out;
        EXPECT_EQ(lower(offered), lower(words_named_in(refusal.out))) << refusal.out;

        for (const std::string& word : offered) {
            // In HI, where every word is taken (Petmate shows hires screens only).
            std::vector<std::string> args = {"-i", "pic.png", c.option, word, "-o", "out/pic"};
            if (c.option != "-s") args.insert(args.end(), {"-s", "HI"});
            const RunResult r = run_tesselrun(args, dir.path());
            EXPECT_EQ(r.exit_code, 0) << word << ": " << r.out;
        }
    }
}

// Options of sizes offer common ones, each taken as it is offered.
TEST(CliCompletion, OfferedTileSizesAreTaken) {
    const Words offered = offered_after("-tiles");
    EXPECT_EQ(offered, (Words{"2x2", "3x3", "4x4"}));
    EXPECT_TRUE(offered_after("-ntiles").empty());
    TempDir dir;
    write_png(dir / "pic.png", make_palette_image(16, 8, [](int x, int) { return x < 8 ? 6 : 1; }));
    for (const std::string& word : offered) {
        const RunResult r =
            run_tesselrun({"-i", "pic.png", "-tiles", word, "-o", "out/pic"}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << word << ": " << r.out;
    }
}

}  // namespace
}  // namespace tessel::test
