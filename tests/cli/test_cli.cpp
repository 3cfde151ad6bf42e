// SPDX-License-Identifier: MIT

// The command line, tested through the real tesselrun binary: its output, its exit code and
// the files it writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/png.h"
#include "support/test_support.h"
#include "tessel/palette.h"
#include "tessel/version.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;
using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// What wipes the progress line: back to the first column, 24 spaces over the old text, and back
// again. The longest progress text, "  converting… 100%", is 18 characters, so the spaces cover
// it. A longer progress text would need more of them.
const std::string ERASE = "\r" + std::string(24, ' ') + "\r";

// .prg layout: screen codes and colour-RAM values of the 40x25 cells.
constexpr std::size_t PRG_SIZE = 4560;
// The offsets count from the first byte of the file, because the tests index the bytes just as
// they are read.
constexpr std::size_t PRG_BORDER = 17;
// The screen and colour tables start 1024 bytes apart. The tests read 1000 bytes of each, one per
// cell.
constexpr std::size_t PRG_SCREEN = 257;
constexpr std::size_t PRG_COLOUR = 1281;

// Every file below dir, as paths relative to it.
std::set<std::string> files_in(const fs::path& dir) {
    // Folders are not listed, only the regular files in them, so a test that creates a folder
    // doesn't have to expect it here. The names come as a set, so comparisons don't depend on the
    // order in which the system lists a directory.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), dir).string());
    return names;
}

// A picture of cols x rows blocks; pixel (x, y) of block (c, r) is colour(c, r, x, y).
fs::path write_blocks(const fs::path& path, int cols, int rows,
                      const std::function<int(int c, int r, int x, int y)>& colour) {
    // Splits the picture's coordinates into block and offset: pixel (13, 2) is pixel (5, 2) of
    // block (1, 0).
    return write_png(path, make_palette_image(cols * 8, rows * 8, [&](int x, int y) {
                         return colour(x / 8, y / 8, x % 8, y % 8);
                     }));
}

// 16x8: block 0 all blue (6), block 1 blue on the left half, white (1) on the right.
fs::path write_two_blocks(const fs::path& path) {
    // Many expected values below rest on this picture: two blocks, two different patterns, two
    // colours, 16x8 pixels. Changing it changes the printed counts, the guessed colours and the
    // map bytes that the tests compare.
    return write_blocks(path, 2, 1,
                        [](int c, int, int x, int) { return c == 1 && x >= 4 ? 1 : 6; });
}

// 40x25 blocks, white on black, 41 different patterns: block (c, r) shows pattern
// (c + 2r) mod 41, so a column holds several characters and the sheet two rows.
fs::path write_screen(const fs::path& path) {
    // Pattern k is a white rectangle in the block's top-left corner, k % 8 + 1 pixels wide and k /
    // 8 + 1 high. Pattern 7 is 8x1 and pattern 40 is 1x6, so no two of the 41 are alike and none
    // is blank.
    return write_blocks(path, 40, 25, [](int c, int r, int x, int y) {
        const int k = (c + 2 * r) % 41;
        return x <= k % 8 && y <= k / 8 ? 1 : 0;
    });
}

// 20x15 blocks, every one a different pattern: 300 characters in HI on black.
fs::path write_300_patterns(const fs::path& path) {
    // The block's number, counted from 1, is written in binary in its first nine pixels: eight in
    // the top row and one at the start of the second. Block number 257 sets the first pixel of
    // both rows. Nine bits reach 511, enough for 300, and starting at 1 means that no block is
    // blank.
    return write_blocks(path, 20, 15, [](int c, int r, int x, int y) {
        const int number = r * 20 + c + 1;
        const int bit = y * 8 + x;
        return bit < 9 && (number >> bit & 1) ? 1 : 0;
    });
}

// The decoded picture has three bytes per pixel, so the tests find pixel i at byte 3 * i.
DecodedPng read_picture(const fs::path& path) {
    return decode_png_rgb(read_bytes(path));
}

// Runs program with its standard output on a pipe, or on a terminal when terminal is set.
RunResult run_program(const fs::path& program, const Args& args, const fs::path& cwd = {},
                      bool terminal = false) {
    // The child's output goes through a pipe or a pseudo-terminal, and the parent reads it to the
    // end before it waits for the exit code. The other order could hang: a child that fills the
    // pipe stops until someone reads. Only standard output is redirected; standard error stays
    // that of the test.
    int read_fd = -1;
    int write_fd = -1;
    std::string terminal_name;
    if (terminal) {
        // O_NOCTTY keeps this terminal from becoming the test process's own. grantpt and unlockpt
        // must both succeed before the other end can be opened.
        read_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (read_fd < 0 || grantpt(read_fd) != 0 || unlockpt(read_fd) != 0)
            throw std::runtime_error("no pseudo-terminal");
        // ptsname returns a pointer to storage it may reuse, so the name is copied before the
        // fork. write_fd stays -1 here, because the child opens that end itself.
        terminal_name = ptsname(read_fd);
    } else {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        read_fd = fds[0];
        write_fd = fds[1];
    }
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (terminal) {
            // A new session frees the child from the test's terminal before it opens its own. The
            // parent does not open this end, so its reading stops once the child is gone.
            setsid();
            write_fd = open(terminal_name.c_str(), O_RDWR);
            if (write_fd < 0) _exit(127);
            termios settings{};
            tcgetattr(write_fd, &settings);
            cfmakeraw(&settings);  // no line-end translation: the bytes arrive as written
            tcsetattr(write_fd, TCSANOW, &settings);
        }
        // Standard output takes over the writing end, after which the two original descriptors are
        // not needed in the program that is about to run.
        dup2(write_fd, STDOUT_FILENO);
        close(write_fd);
        close(read_fd);
        // Any failure between fork and exec ends with code 127, as shells report a command they
        // cannot run. _exit is used so that the child doesn't flush the test's buffers or run its
        // exit handlers a second time.
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        // execv wants an array of writable strings that ends in a null pointer, with the program
        // itself as the first entry. The copies own the text and have to live until execv replaces
        // the process.
        std::vector<std::string> copies(args);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent has to give up its own writing end of the pipe, or the read loop would wait for
    // an end of file that can't come.
    if (write_fd >= 0) close(write_fd);
    RunResult result;
    char buffer[4096];
    ssize_t n;
    // Stops at 0 and at an error alike. When the last user of a terminal closes it, Linux reports
    // an error to the reader and not an end of file, so an error here is the normal end of a
    // terminal run.
    while ((n = read(read_fd, buffer, sizeof buffer)) > 0)
        result.out.append(buffer, n);
    close(read_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit by signal becomes 128 plus the signal's number, as in a shell: an abort, signal 6,
    // gives 134. A crash can therefore not pass for exit code 0 or 1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Tests that use a plain pipe go through here and get one more check with each run. It is an
// EXPECT, so the result is still returned and the caller's own checks add to the report. Tests of
// the progress line call run_program with a terminal instead.
RunResult run_cli(const Args& args, const fs::path& cwd = {}) {
    RunResult result = run_tesselrun(args, cwd);
    // Output that is no terminal never gets the progress line.
    EXPECT_EQ(result.out.find('\r'), std::string::npos) << result.out;
    return result;
}

// The first list is taken by value, so a shared one such as PLAIN stays unchanged. The second
// list's arguments come after those of the first.
Args concat(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- Help and the argument list ----

TEST(CliHelp, HelpAloneWhereverHIsEvenAsAnotherOptionsValue) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    // In the second and third cases -h stands where another option would look for its value, and
    // in the last it stands between an unknown word and an option without a value. Help wins in
    // all of them.
    const std::vector<Args> cases = {
        {"-h"},
        {"-i", "pic.png", "-o", "-h"},
        {"-i", "-h"},
        {"-i", "pic.png", "-s", "xy", "-h"},  // -h wins over a validation error
        {"whatever", "-h", "-nchars"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = run_cli(args, dir.path());
        EXPECT_EQ(r.exit_code, 0);
        // The whole output must be the help text, so a note about "whatever" or an error beside it
        // fails the test. The file list shows that nothing was converted, even with a valid -i.
        EXPECT_EQ(r.out, help_text());
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
    }
}

// Both spellings are accepted, and like help the version wins over bad values, stray words and a
// value's place after -img. The output is that one line and no file is written.
TEST(CliHelp, VersionAloneWhereverItStandsUnlessHelpIsAsked) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    // Built from VERSION, so a new version number needs no change here.
    const std::string version = std::string("tesselrun ") + VERSION + "\n";
    const std::vector<Args> cases = {
        {"--version"},
        {"-version"},
        {"-i", "pic.png", "-img", "-version"},
        {"-i", "pic.png", "-s", "xy", "--version"},  // wins over a validation error
        {"whatever", "--version", "-nchars"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = run_cli(args, dir.path());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, version);
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
    }
    // With both asked for, help is shown even though --version comes first.
    const RunResult both = run_cli({"--version", "-h"});
    EXPECT_EQ(both.exit_code, 0);
    EXPECT_EQ(both.out, help_text());
}

TEST(CliHelp, MissingInputPrintsErrorThenHelp) {
    const std::vector<Args> cases = {
        {"-s", "HI"},
        {"-s", "HI", "-i"},      // -i as the last argument has no value
        {"-i", "", "-s", "HI"},  // an empty value is no value
        {"-o", "-i"},            // "-i" only as -o's value: -i itself is last
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 1);
        // The error line comes first and the complete help follows it. The exit code is 1, unlike
        // help that was asked for, which exits with 0.
        EXPECT_EQ(r.out, "Error: -i <input.png> is required.\n" + help_text());
    }
}

// ---- Arguments that are no option ----

// The files below dir with their bytes.
std::map<std::string, Bytes> contents_of(const fs::path& dir) {
    // Keyed by relative path, so comparing two of these maps checks the names and the bytes of two
    // runs at once. The input picture is part of it, which also shows that a run leaves it as it
    // was.
    std::map<std::string, Bytes> contents;
    for (const std::string& name : files_in(dir))
        contents[name] = read_bytes(dir / name);
    return contents;
}

// The run of args in a folder of its own holding pic.png: what it said and every file.
struct Outcome {
    RunResult run;
    std::map<std::string, Bytes> files;
};

// Each call has a folder of its own, so no run can see the files of another. The program runs
// inside that folder and is given relative names, which keeps the random folder name out of its
// output and lets two outputs be compared as they are. The files are read before the folder object
// is destroyed.
Outcome run_on_two_blocks(const Args& args) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    RunResult run = run_cli(args, dir.path());
    return {std::move(run), contents_of(dir.path())};
}

// Guessing is off, so the output starts with the conversion line. -c64 adds the .prg, so that a
// comparison with this run covers that file too.
const Args PLAIN = {"-i", "pic.png", "-g", "no", "-c64"};

// An argument that is no option, no option's value and no picture is ignored with a note,
// before anything else is said; the run is the run without it.
TEST(CliArguments, StrayArgumentsAndUnknownOptionsAreNotedAndLeftOut) {
    struct Case {
        Args args;
        std::string notes;
    };
    // The notes are listed in the order of the arguments, one line each. An unknown option claims
    // no value: after "-fitt" the word "fit" is noted by itself, as an argument and not as an
    // option.
    const std::vector<Case> cases = {
        {{"stray", "-i", "pic.png", "-g", "no", "-c64"}, "Note: ignored argument 'stray'\n"},
        // After an option's value: no picture.
        {{"-i", "pic.png", "-g", "no", "stray", "-c64"}, "Note: ignored argument 'stray'\n"},
        // A switch takes no value.
        {{"-i", "pic.png", "-g", "no", "-c64", "yes"}, "Note: ignored argument 'yes'\n"},
        {{"-i", "pic.png", "-fitt", "fit", "-g", "no", "-c64"},
         "Note: ignored unknown option '-fitt'\nNote: ignored argument 'fit'\n"},
        // Options are spelt in lower case; a number or an empty argument is no option.
        {{"-i", "pic.png", "-5", "", "--help", "-g", "no", "-C64", "-c64"},
         "Note: ignored argument '-5'\nNote: ignored argument ''\n"
         "Note: ignored unknown option '--help'\nNote: ignored unknown option '-C64'\n"},
    };
    // This run without extra arguments is the measure for the cases. If it failed, comparing with
    // it would mean nothing, hence the ASSERT.
    const Outcome plain = run_on_two_blocks(PLAIN);
    ASSERT_EQ(plain.run.exit_code, 0) << plain.run.out;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome outcome = run_on_two_blocks(c.args);
        EXPECT_EQ(outcome.run.exit_code, 0);
        // Equality over the whole text puts all notes ahead of the first ordinary line and rules
        // out any other difference. The files must match byte for byte.
        EXPECT_EQ(outcome.run.out, c.notes + plain.run.out);
        EXPECT_EQ(outcome.files, plain.files);
    }
    // The note comes before the refusal it may explain.
    const RunResult forgotten = run_cli({"pic.png", "-s", "HI"});
    // A picture's name without -i in front is not taken as the input: it is noted like any other
    // word, and the run then fails for want of -i.
    EXPECT_EQ(forgotten.exit_code, 1);
    EXPECT_EQ(forgotten.out,
              "Note: ignored argument 'pic.png'\n"
              "Error: -i <input.png> is required.\n" +
                  help_text());
}

// macOS adds a -psn_ argument to a program opened from the Finder: never a note.
TEST(CliArguments, PsnArgumentsStaySilent) {
    const Outcome plain = run_on_two_blocks(PLAIN);
    // The argument is tried at the start, after an option's value and at the end, the last time as
    // the bare prefix "-psn_". The output must equal the plain run's, so a note in any of these
    // places fails the test.
    for (const Args& args : std::vector<Args>{{"-psn_0_1", "-i", "pic.png", "-g", "no", "-c64"},
                                              {"-i", "pic.png", "-psn_0_1", "-g", "no", "-c64"},
                                              {"-i", "pic.png", "-g", "no", "-c64", "-psn_"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome outcome = run_on_two_blocks(args);
        EXPECT_EQ(outcome.run.out, plain.run.out);
        EXPECT_EQ(outcome.files, plain.files);
    }
}

// The argument after an option that takes a value is its value, even a negative number or
// a word that begins with a dash.
TEST(CliArguments, AValueBeginningWithADashIsTheOptionsValue) {
    const Outcome plain = run_on_two_blocks(PLAIN);
    // A border below 0 is the background, the default.
    const Outcome border = run_on_two_blocks(concat(PLAIN, {"-c64-border", "-3"}));
    // Had "-3" not been taken as the border's value, a note about it would stand in the output.
    // Equal files show that the border became the same as without the option.
    EXPECT_EQ(border.run.out, plain.run.out);
    EXPECT_EQ(border.files, plain.files);
    // Each value reaches its option's check.
    const std::vector<std::pair<Args, std::string>> refused = {
        {{"-g", "no", "-mc1", "-1"}, "Error: -bg / -mc0 / -mc1 must be integers 0-15.\n"},
        {{"-o", "-fitt", "-s", "-HI"}, "Error: -s must be MC, HI or ECM (got '-HI')\n"},
        {{"-i", "pic.png", "-delay", "-1"},
         "Error: -delay must be an integer 0-65535 (fiftieths of a second, 0: until a key).\n"},
    };
    for (const auto& [args, error] : refused) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Outcome outcome = run_on_two_blocks(concat({"-i", "pic.png"}, args));
        EXPECT_EQ(outcome.run.exit_code, 1);
        EXPECT_EQ(outcome.run.out, error);
        // The one file left is the input picture.
        EXPECT_EQ(outcome.files.size(), 1u);
    }
}

// ---- Validation ----

TEST(CliValidation, FailuresInOrderWriteNothing) {
    // Each case adds its arguments to a valid -i, and out is everything the program may print. A
    // second error, a missing note or checks made in another order all change that text.
    struct Case {
        Args args;
        std::string out;
    };
    // The cases append the number they passed and a full stop. The same range is stated with
    // -unrestricted and in ECM mode, so neither of them changes this check.
    const std::string nchars_range =
        "Error: -nchars must be between 1 and 2048 (8 C64 charsets of 256) — got ";
    const std::string crop = "Error: -crop must be four comma-separated integers: L,R,T,B\n";
    const std::string colours = "Error: -bg / -mc0 / -mc1 must be integers 0-15.\n";
    const std::string format =
        "Error: -f must be b (binary), t (text/KickAssembler), ctm, ctm8 (CharPad) or "
        "petmate\n";
    const std::string dither =
        "Error: -d must be one of: none, floyd, atkinson, diffuse, levenshtein\n";
    const std::string syntax = "Error: -asm must be one of: kick, acme, 64tass, ca65, c\n";
    const std::string fit = "Error: -fit must be one of: none, fit, fill, stretch\n";
    const std::string aspect = "Error: -aspect must be one of: square, pal, ntsc\n";
    const std::string filter = "Error: -filter must be one of: smooth, nearest\n";
    // The message repeats the size as it was typed. It serves for the wrong form, such as "320x",
    // and for sides that are zero, negative or no multiple of 8, such as 321 or 196.
    const auto size = [](const std::string& typed) {
        return "Error: -size must be WIDTHxHEIGHT in pixels, each a positive multiple of 8 (got '" +
               typed + "')\n";
    };
    // Sizes with this message pass the form check, as their sides are multiples of 8, and fail on
    // the area alone. 16000x8000 is 128 million pixels. The other one comes to about 8 * 10^17,
    // far past what 32 bits hold, so it also tests that the product is not worked out in a small
    // type.
    const auto size_limit = [](const std::string& typed) {
        return "Error: -size must be at most 100 million pixels in all (got '" + typed + "')\n";
    };
    const std::string palette =
        "Error: -palette must be one of: pepto, pepto-ntsc, colodore, vice-colodore, deekay, "
        "ptoing, or a palette file (.vpl, .gpl, .txt)\n";
    // The message of -s shows the value in capitals, so "xy" appears as 'XY', while -size repeats
    // it unchanged. The colour options are tested with guessing off, since their values are not
    // checked otherwise, as the accepted settings further down show. The palette cases include a
    // folder and a device, which exist but are no regular files.
    const std::vector<Case> cases = {
        {{"-s", "xy"}, "Error: -s must be MC, HI or ECM (got 'XY')\n"},
        {{"-s", "-g"}, "Error: -s must be MC, HI or ECM (got '-G')\n"},
        {{"-d", "bayer"}, dither},
        {{"-d", "floyd-steinberg"}, dither},
        {{"-nchars", "0"}, nchars_range + "0.\n"},
        {{"-nchars", "2049"}, nchars_range + "2049.\n"},
        {{"-nchars", "-5"}, nchars_range + "-5.\n"},
        {{"-nchars", "0", "-unrestricted"}, nchars_range + "0.\n"},
        {{"-s", "ecm", "-nchars", "2049"}, nchars_range + "2049.\n"},
        {{"-nchars", "12x"}, "Error: -nchars must be an integer.\n"},
        {{"-nchars", "1.5"}, "Error: -nchars must be an integer.\n"},
        {{"-f", "x"}, format},
        {{"-f", "t", "-asm", "kickass"}, syntax},
        {{"-asm", "tass"}, syntax},
        {{"-asm", " c"}, syntax},
        {{"-crop", "1,2,3"}, crop},
        {{"-crop", "1,2,3,4,5"}, crop},
        {{"-crop", "1,2,3,x"}, crop},
        {{"-crop", "1,,3,4"}, crop},
        {{"-crop", "1.0,2,3,4"}, crop},
        {{"-g", "false", "-bg", "16"}, colours},
        {{"-g", "NO", "-mc1", "-1"}, colours},
        {{"-g", "0", "-mc0", "x"}, colours},
        {{"-g", "false", "-s", "ecm", "-bg2", "16"},
         "Error: -bg1 / -bg2 / -bg3 must be integers 0-15.\n"},
        {{"-c64-border", "x"}, "Error: -c64-border must be an integer 0-15.\n"},
        {{"-fit", "shrink"}, fit},
        {{"-fit", "fit-to"}, fit},
        {{"-fit", "fit", "-aspect", "wide"}, aspect},
        {{"-aspect", "0.9365"}, aspect},
        {{"-filter", "lanczos"}, filter},
        {{"-fit", "fit", "-size", "320"}, size("320")},
        {{"-size", "320x"}, size("320x")},
        {{"-size", "x200"}, size("x200")},
        {{"-size", "321x200"}, size("321x200")},
        {{"-size", "320x196"}, size("320x196")},
        {{"-size", "0x200"}, size("0x200")},
        {{"-size", "-320x200"}, size("-320x200")},
        {{"-size", "320x200x8"}, size("320x200x8")},
        {{"-size", "320*200"}, size("320*200")},
        {{"-size", "320.0x200"}, size("320.0x200")},
        {{"-fit", "fill", "-size", "16000x8000"}, size_limit("16000x8000")},
        {{"-size", "8x99999999999999992"}, size_limit("8x99999999999999992")},
        {{"-palette", "colodor"}, palette},
        {{"-palette", "missing.vpl"}, palette},  // not a readable file
        {{"-palette", "."}, palette},            // a folder
        {{"-palette", "/dev/null"}, palette},    // no regular file
        // The order: the first failing check speaks, whatever the option order.
        {{"-d", "bayer", "-s", "xy"}, "Error: -s must be MC, HI or ECM (got 'XY')\n"},
        {{"-nchars", "0", "-d", "bayer"}, dither},
        {{"-f", "x", "-nchars", "x"}, "Error: -nchars must be an integer.\n"},
        {{"-crop", "1", "-f", "x"}, format},
        {{"-asm", "x", "-f", "x"}, format},
        {{"-crop", "1", "-asm", "x"}, syntax},
        {{"-g", "false", "-bg", "99", "-crop", "1"}, crop},
        {{"-c64-border", "x", "-g", "false", "-bg", "99"}, colours},
        {{"-fit", "x", "-crop", "1"}, crop},
        {{"-g", "false", "-bg", "99", "-fit", "x"}, fit},
        {{"-filter", "x", "-aspect", "x", "-size", "1x1", "-fit", "x"}, fit},
        {{"-filter", "x", "-aspect", "x", "-size", "1x1"}, size("1x1")},
        {{"-filter", "x", "-aspect", "x"}, aspect},
        {{"-palette", "x", "-g", "false", "-bg", "99"}, colours},
        {{"-c64-border", "x", "-palette", "x"}, palette},
        // The note comes with the budget step, before later failures.
        {{"-nchars", "5", "-unrestricted", "-f", "x"},
         "  note: -unrestricted overrides -nchars\n" + format},
    };
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    // Read together, the cases with two or more errors fix the order of the checks: -s, -d,
    // -nchars, -f, -asm, -crop, -fit, then the colours, -palette and last -c64-border. Among the
    // picture options -fit comes before -size, then -aspect, then -filter. A new check needs a
    // place in this order and a case that pins it.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = run_cli(concat({"-i", "pic.png"}, c.args), dir.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.out);
        // The checks must all be done before the first file is written; a refused run leaves just
        // its input.
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
    }
}

// Reads the settings back from the conversion line, which the program prints when all checks have
// passed. The exit code is left out on purpose, because the case with -nchars 1 and -1to1 passes
// the checks and fails afterwards, in the conversion.
TEST(CliValidation, AcceptedSettingsReachTheConversion) {
    struct Case {
        Args args;
        std::string converting;  // the conversion line, which shows mode, method and budget
        bool guesses;
    };
    // The budget is 256 by default and 2048 with -unrestricted. In ECM it is held to 64, so
    // -unrestricted and -nchars 256 both show 64 there. Words are taken in any letter case and
    // shown in one fixed spelling: "FLOYD" becomes Floyd-Steinberg. The default palette is not
    // mentioned, even when it is named. With guessing on, "-bg 16" and "-mc0 x" do no harm.
    const std::vector<Case> cases = {
        {{}, "Converting (MC, dither=None, max_chars=256)…", true},
        {{"-s", "ecm"}, "Converting (ECM, dither=None, max_chars=64)…", true},
        {{"-s", "Hi", "-d", "FLOYD"},
         "Converting (HI, dither=Floyd-Steinberg, max_chars=256)…",
         true},
        {{"-d", "atkinson"}, "Converting (MC, dither=Atkinson, max_chars=256)…", true},
        {{"-d", "Diffuse"}, "Converting (MC, dither=Diffuse, max_chars=256)…", true},
        {{"-d", "levenshtein"}, "Converting (MC, dither=Levenshtein, max_chars=256)…", true},
        {{"-unrestricted"}, "Converting (MC, dither=None, max_chars=2048)…", true},
        {{"-s", "ECM", "-unrestricted"}, "Converting (ECM, dither=None, max_chars=64)…", true},
        {{"-s", "ECM", "-nchars", "256"}, "Converting (ECM, dither=None, max_chars=64)…", true},
        {{"-nchars", "2048"}, "Converting (MC, dither=None, max_chars=2048)…", true},
        {{"-nchars", "1", "-1to1", "-g", "x"},  // 2 blocks > 1 fails later, in the conversion
         "Converting (MC, dither=None, max_chars=1, 1:1)…",
         true},
        {{"-1to1"}, "Converting (MC, dither=None, max_chars=256, 1:1)…", true},
        {{"-g", "true", "-bg", "16", "-mc0", "x"},
         "Converting (MC, dither=None, max_chars=256)…",
         true},
        {{"-g", "False", "-bg", "15"}, "Converting (MC, dither=None, max_chars=256)…", false},
        {{"-g", "no"}, "Converting (MC, dither=None, max_chars=256)…", false},
        {{"-g", "0"}, "Converting (MC, dither=None, max_chars=256)…", false},
        {{"-f", "T", "-crop", " 1 , 1,0 ,0 ", "-c64-border", "-7"},
         "Converting (MC, dither=None, max_chars=256)…",
         true},
        {{"-crop", "+0,-3,0,9"}, "Converting (MC, dither=None, max_chars=256)…", true},
        {{"-f", "t", "-asm", "64TASS"}, "Converting (MC, dither=None, max_chars=256)…", true},
        {{"-asm", "Ca65"}, "Converting (MC, dither=None, max_chars=256)…", true},
        {{"-optimise", "-s", "hi"}, "Converting (HI, dither=None, max_chars=256, optimise)…", true},
        {{"-palette", "COLODORE"},
         "Converting (MC, dither=None, max_chars=256, palette=colodore)…",
         true},
        {{"-palette", "pepto"}, "Converting (MC, dither=None, max_chars=256)…", true},
    };
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = run_cli(concat({"-i", "pic.png"}, c.args), dir.path());
        // A line break is put in front of the output and around the expected text, so the match
        // must be a whole line, even when it is the first one.
        EXPECT_NE(("\n" + r.out).find("\n" + c.converting + "\n"), std::string::npos) << r.out;
        // Guessing is on unless -g is false, no or 0 in any letter case; another word such as "x"
        // leaves it on. When it is on, its line opens the output.
        EXPECT_EQ(r.out.starts_with("Guessing colours for "), c.guesses) << r.out;
        // Settings that are accepted cause no note, not even an ECM budget that is lowered to 64.
        EXPECT_EQ(r.out.find("note"), std::string::npos) << r.out;
    }
}

// The note comes first and the conversion line then shows 2048, not the 5 that was asked for. With
// guessing off, no other line stands between the two. The run goes on and succeeds.
TEST(CliValidation, UnrestrictedOverridingABudgetSaysSo) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r =
        run_cli({"-i", "pic.png", "-nchars", "5", "-unrestricted", "-g", "no"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(
        r.out.starts_with("  note: -unrestricted overrides -nchars\n"
                          "Converting (MC, dither=None, max_chars=2048)…\n"))
        << r.out;
}

// The run succeeds, and its conversion line shows 1:1 but not "optimise", which it would show if
// the setting were still in force.
TEST(CliValidation, OptimiseWithOneToOneSaysItHasNoEffect) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r = run_cli({"-i", "pic.png", "-optimise", "-1to1", "-g", "no"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(
        r.out.starts_with("  note: -optimise has no effect with -1to1\n"
                          "Converting (MC, dither=None, max_chars=256, 1:1)…\n"))
        << r.out;
}

// ---- A whole run ----

TEST(CliRun, CompleteOutputPerMode) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    // The three modes and the run without guessing end in the same lines, because the picture has
    // two different patterns in each of them. The expected texts are joined from these parts and
    // compared in full, so a change of wording in the program has to be made here too.
    const std::string saved = "  Saved: pic_charset.bin, pic_charmap.bin, pic_d800.bin\nDone.\n";
    const std::string converted = "  2 unique chars, 16×8\n" + saved;
    struct Case {
        Args args;
        std::string out;
    };
    // The guesses seen here are used again further down: BG=1 in MC and BG0=6 in ECM are the
    // border colours that the .prg test expects. The last case turns guessing off, and its two
    // lines disappear from the output.
    const std::vector<Case> cases = {
        {{"-s", "MC"},
         "Guessing colours for MC mode…\n  BG=1  MC0=1  MC1=1  (2/2 blocks valid)\n"
         "Converting (MC, dither=None, max_chars=256)…\n" +
             converted},
        {{"-s", "HI"},
         "Guessing colours for HI mode…\n"
         "  BG=6  (image fits HI in 2/2 blocks, i.e. having <=2 colours)\n"
         "Converting (HI, dither=None, max_chars=256)…\n" +
             converted},
        {{"-s", "ECM"},
         "Guessing colours for ECM mode…\n  BG0=6 BG1=1 BG2=1 BG3=1  (2/2 blocks valid)\n"
         "Converting (ECM, dither=None, max_chars=64)…\n" +
             converted},
        {{"-s", "HI", "-g", "false", "-bg", "6"},
         "Converting (HI, dither=None, max_chars=256)…\n" + converted},
    };
    // The cases share a folder, so from the second on a run also writes over the files of the run
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = run_cli(concat({"-i", "pic.png"}, c.args), dir.path());
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliRun, FileSetFollowsTheSwitches) {
    struct Case {
        Args args;
        std::set<std::string> files;
    };
    // The extension follows -f and -asm together: "-asm c" without "-f t" still gives .bin files,
    // and ACME source gets .asm like KickAssembler's. -crop and -compress change what the files
    // hold, not their names or number.
    const std::vector<Case> cases = {
        {{}, {"p_charset.bin", "p_charmap.bin", "p_d800.bin"}},
        {{"-f", "t"}, {"p_charset.asm", "p_charmap.asm", "p_d800.asm"}},
        {{"-f", "t", "-asm", "acme"}, {"p_charset.asm", "p_charmap.asm", "p_d800.asm"}},
        {{"-f", "t", "-asm", "C"}, {"p_charset.h", "p_charmap.h", "p_d800.h"}},
        {{"-asm", "c"}, {"p_charset.bin", "p_charmap.bin", "p_d800.bin"}},
        {{"-img"}, {"p_charset.bin", "p_charmap.bin", "p_d800.bin", "p_output.png", "p_sheet.png"}},
        {{"-c64"}, {"p_charset.bin", "p_charmap.bin", "p_d800.bin", "p.prg"}},
        {{"-f", "t", "-img", "-c64", "-crop", "0,0,0,0", "-compress"},
         {"p_charset.asm", "p_charmap.asm", "p_d800.asm", "p_output.png", "p_sheet.png", "p.prg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        // Input and output have separate folders, so a file written beside the input would be
        // noticed. The output name ends in .png, which must be dropped from the prefix: p.png
        // gives p_charset.bin.
        TempDir in, out;
        write_two_blocks(in / "pic.png");
        const RunResult r = run_cli(
            concat({"-i", (in / "pic.png").string(), "-o", (out / "p.png").string()}, c.args));
        EXPECT_EQ(r.exit_code, 0) << r.out;
        EXPECT_EQ(files_in(out.path()), c.files);
        EXPECT_EQ(files_in(in.path()), std::set<std::string>{"pic.png"});
    }
}

// One line for each group: the maps, then the pictures, then the program. Only the end of the
// output is compared, as the lines before it have a test of their own.
TEST(CliRun, SavedLinesNameEveryFileInOrder) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r = run_cli(
        {"-i", "pic.png", "-s", "hi", "-g", "false", "-f", "t", "-img", "-c64"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(
        r.out.ends_with("  Saved: pic_charset.asm, pic_charmap.asm, pic_d800.asm\n"
                        "  Saved: pic_output.png, pic_sheet.png\n"
                        "  Saved: pic.prg\n"
                        "Done.\n"))
        << r.out;
}

// Guessing is on here and prints first, so only the end is compared. The names follow the C
// extension in the Saved line as they do on disk.
TEST(CliRun, SavedLineOfCHeaders) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r = run_cli({"-i", "pic.png", "-f", "t", "-asm", "c"}, dir.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.ends_with("  Saved: pic_charset.h, pic_charmap.h, pic_d800.h\nDone.\n"))
        << r.out;
}

// The missing folders of the output prefix are made, at any depth.
TEST(CliRun, OutputFoldersAreMade) {
    // A prefix that ends in a slash has no name part, so the files are called by their suffix
    // alone: out/sub/_charset.bin.
    for (const std::string prefix : {"out/pic", "out/sub/pic", "out/sub/"}) {
        SCOPED_TRACE(prefix);
        TempDir dir;
        write_two_blocks(dir / "pic.png");
        const RunResult r = run_cli({"-i", "pic.png", "-o", prefix, "-img"}, dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.out;
        // The picture is checked along with the three maps, so that the pictures are known to go
        // to the new folders too.
        for (const std::string name : {"_charset.bin", "_charmap.bin", "_d800.bin", "_output.png"})
            EXPECT_TRUE(fs::is_regular_file(dir / (prefix + name))) << name;
    }
}

TEST(CliRun, OutputPrefixDropsOnlyTheLastComponentsExtension) {
    struct Case {
        Args args;  // besides -i
        std::string prefix;
    };
    // An extension is what follows the last dot of the last path part, if something other than
    // dots comes before it. So a.b.c loses just .c, .hidden and ..cfg stay whole, .cfg.png becomes
    // .cfg, and the dot in the folder out.d doesn't count. Without -o the input's own path gives
    // the prefix: in/pic.v2.png becomes in/pic.v2.
    const std::vector<Case> cases = {
        {{}, "in/pic.v2"},
        {{"-o", "out/result.prg"}, "out/result"},
        {{"-o", "out/result"}, "out/result"},
        {{"-o", "out.d/pic"}, "out.d/pic"},
        {{"-o", "out/a.b.c"}, "out/a.b"},
        {{"-o", "out/.hidden"}, "out/.hidden"},
        {{"-o", "out/..cfg"}, "out/..cfg"},
        {{"-o", "out/.cfg.png"}, "out/.cfg"},
        {{"-o", ""}, "in/pic.v2"},  // an empty value counts as none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        // All three folders are made for each case, so the cases differ in nothing but the prefix.
        fs::create_directory(dir / "in");
        fs::create_directory(dir / "out");
        fs::create_directory(dir / "out.d");
        write_two_blocks(dir / "in/pic.v2.png");
        const RunResult r =
            run_cli(concat({"-i", "in/pic.v2.png", "-c64", "-s", "hi"}, c.args), dir.path());
        EXPECT_EQ(r.exit_code, 0) << r.out;
        const std::string& p = c.prefix;
        // The printed paths must have the same prefix as the files, folder included.
        EXPECT_NE(r.out.find("  Saved: " + p + "_charset.bin, " + p + "_charmap.bin, " + p +
                             "_d800.bin\n  Saved: " + p + ".prg\n"),
                  std::string::npos)
            << r.out;
        for (const std::string suffix : {"_charset.bin", "_charmap.bin", "_d800.bin", ".prg"})
            EXPECT_TRUE(fs::is_regular_file(dir / (p + suffix))) << p + suffix;
        // The input and four outputs. A file written under a wrong name as well would raise the
        // count.
        EXPECT_EQ(files_in(dir.path()).size(), 5u);
    }
}

// ---- File contents ----

TEST(CliExports, BinaryFilesHoldTheMaps) {
    struct Case {
        Args args;
        Bytes d800;
    };
    // Block 0 is all background (its foreground becomes 7), block 1 has white.
    const std::vector<Case> cases = {
        {{}, {7, 1}},
        {{"-compress"}, {0x71}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        write_two_blocks(dir / "pic.png");
        const RunResult r = run_cli(
            concat({"-i", "pic.png", "-s", "hi", "-g", "false", "-bg", "6"}, c.args), dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // Two characters of eight bytes. The charset and the character map are the same in both
        // cases, since -compress packs the D800 map alone.
        EXPECT_EQ(read_bytes(dir / "pic_charset.bin").size(), 16u);
        EXPECT_EQ(read_bytes(dir / "pic_charmap.bin"), (Bytes{0, 1}));
        EXPECT_EQ(read_bytes(dir / "pic_d800.bin"), c.d800);
    }
}

TEST(CliExports, KickAssemblerFilesAreHeaderPlusList) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r =
        run_cli({"-i", "pic.png", "-s", "hi", "-g", "false", "-bg", "6", "-f", "t"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The three files carry this same header. Colons stand in one column because the labels are
    // padded to 12 characters, and the empty line at the end parts the header from the list.
    const std::string header =
        "// ════════════════════════════════════════════════════\n"
        "//  KARVO - KickAssembler export\n"
        "//  Mode        : HI\n"
        "//  Image size  : 16×8  (2×1 blocks)\n"
        "//  BG          : $06  (blue)\n"
        "//  Unique chars: 2\n"
        "// ════════════════════════════════════════════════════\n"
        "\n";
    // The list itself has no line end; the one at the end of the file is added when it is written.
    EXPECT_EQ(read_text(dir / "pic_charmap.asm"),
              header + ".var character_map = List().add($00,$01)\n");
    EXPECT_EQ(read_text(dir / "pic_d800.asm"), header + ".var d800_map = List().add($07,$01)\n");
    EXPECT_TRUE(read_text(dir / "pic_charset.asm").starts_with(header + ".var charset_data = "));
}

TEST(CliExports, CropCutsMapsAndPictureButNotTheCharset) {
    // 6x2 blocks, each filled with its own colour 1..12 on black: the D800 value (the
    // foreground) names the block.
    struct Case {
        std::string crop;
        Args more;
        Bytes d800;
        int picture_w, picture_h;
        int first_colour;  // palette index of the picture's top-left block
    };
    // The crop is left, right, top, bottom in blocks, with both ends included. Columns 1 to 3 of
    // row 1 are the blocks of colours 8, 9 and 10, since a block's colour is 1 + col + 6 * row.
    // Packed, an odd count leaves the last lower half at 0: 8, 9, 10 give 0x89 and 0xA0. The
    // expected picture is eight pixels per kept block, here 24x8.
    const std::vector<Case> cases = {
        {"1,3,1,1", {}, {8, 9, 10}, 24, 8, 8},
        {"1,3,1,1", {"-compress"}, {0x89, 0xA0}, 24, 8, 8},
        {"-5,99,1,7", {}, {7, 8, 9, 10, 11, 12}, 48, 8, 7},  // clamped to row 1
        {"4,2,0,0", {}, {5}, 8, 8, 5},                       // right below left keeps left
        {"0,5,0,1", {"-compress"}, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, 48, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.crop + " " + ::testing::PrintToString(c.more));
        TempDir dir;
        write_blocks(dir / "pic.png", 6, 2,
                     [](int col, int row, int, int) { return 1 + col + 6 * row; });
        const RunResult r = run_cli(
            concat({"-i", "pic.png", "-s", "hi", "-g", "false", "-img", "-crop", c.crop}, c.more),
            dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        // The number of blocks kept, taken from the picture's size: 24x8 pixels are 3 blocks.
        const std::size_t kept = static_cast<std::size_t>(c.picture_w / 8 * (c.picture_h / 8));
        EXPECT_EQ(read_bytes(dir / "pic_d800.bin"), c.d800);
        // Every pixel of every block is foreground, so one solid character serves them all and the
        // map holds only zeros. The charset is that one character of 8 bytes, whatever the crop.
        EXPECT_EQ(read_bytes(dir / "pic_charmap.bin"), Bytes(kept, 0));  // one shared character
        EXPECT_EQ(read_bytes(dir / "pic_charset.bin").size(), 8u);
        const DecodedPng picture = read_picture(dir / "pic_output.png");
        EXPECT_EQ(picture.width, c.picture_w);
        EXPECT_EQ(picture.height, c.picture_h);
        // The top-left pixel is enough to tell which block the picture starts with, because each
        // block has one colour of its own.
        const auto& rgb = DEFAULT_PALETTE.rgb(c.first_colour);
        EXPECT_EQ(picture.pixels[0], rgb[0]);
        EXPECT_EQ(picture.pixels[1], rgb[1]);
        EXPECT_EQ(picture.pixels[2], rgb[2]);
    }
}

// Two rules for the same crop are compared. For the maps and the picture, 5,2 keeps column 5 alone
// and the bottom 99 ends at the last row; in the .prg the crop leaves no block at all. A run
// without a crop gives the values to compare with.
TEST(CliExports, CropWithRightBelowLeftKeepsOneColumnButBlanksTheWholePrg) {
    TempDir dir;
    write_screen(dir / "pic.png");
    const Args base = {"-i", "pic.png", "-s", "hi", "-g", "false", "-img"};
    ASSERT_EQ(run_cli(concat(base, {"-o", "full"}), dir.path()).exit_code, 0);
    const RunResult r = run_cli(concat(base, {"-crop", "5,2,0,99", "-c64"}), dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The expected sheet size and the blank screen code below both follow from this count, so the
    // test stops here if it is wrong.
    ASSERT_NE(r.out.find("  41 unique chars, 320×200\n"), std::string::npos) << r.out;

    const Bytes full_map = read_bytes(dir / "full_charmap.bin");
    const Bytes full_d800 = read_bytes(dir / "full_d800.bin");
    ASSERT_EQ(full_map.size(), 1000u);
    Bytes column_map, column_d800;
    for (int row = 0; row < 25; ++row) {
        // Column 5 of each row, found in the full map of 40 entries per row: row 2 is entry 85.
        column_map.push_back(full_map[row * 40 + 5]);
        column_d800.push_back(full_d800[row * 40 + 5]);
    }
    EXPECT_EQ(read_bytes(dir / "pic_charmap.bin"), column_map);
    EXPECT_EQ(read_bytes(dir / "pic_d800.bin"), column_d800);
    EXPECT_EQ(read_bytes(dir / "pic_charset.bin"), read_bytes(dir / "full_charset.bin"));

    const DecodedPng full = read_picture(dir / "full_output.png");
    const DecodedPng strip = read_picture(dir / "pic_output.png");
    ASSERT_EQ(strip.width, 8);
    ASSERT_EQ(strip.height, 200);
    for (int y = 0; y < 200; ++y) {
        // The strip starts at pixel 40, which is column 5 times 8, and is 8 pixels or 24 bytes
        // wide. Rows are 320 pixels apart in the full picture and follow each other directly in
        // the strip.
        const auto row = full.pixels.begin() + (y * 320 + 40) * 3;
        EXPECT_TRUE(std::equal(row, row + 24, strip.pixels.begin() + y * 24)) << "row " << y;
    }
    // The sheet shows every character, not only the cropped ones.
    const DecodedPng sheet = read_picture(dir / "pic_sheet.png");
    // 41 characters at 40 per row need a second row, hence 16 pixels of height.
    EXPECT_EQ(sheet.width, 320);
    EXPECT_EQ(sheet.height, 16);

    // The .prg compares the crop as typed: no block lies in columns 5..2.
    const Bytes prg = read_bytes(dir / "pic.prg");
    ASSERT_EQ(prg.size(), PRG_SIZE);
    // The 41 characters have the codes 0 to 40, so code 41 is the first one after them and marks a
    // cell outside the crop. Such cells have colour 0.
    EXPECT_EQ(Bytes(prg.begin() + PRG_SCREEN, prg.begin() + PRG_SCREEN + 1000), Bytes(1000, 41));
    EXPECT_EQ(Bytes(prg.begin() + PRG_COLOUR, prg.begin() + PRG_COLOUR + 1000), Bytes(1000, 0));
}

TEST(CliExports, InlineSheetIsOneRow) {
    struct Case {
        Args args;
        int width, height;
    };
    // The picture has 41 characters. In rows of 40 they make a sheet of 320x16; in one row they
    // are 41 * 8 = 328 pixels wide and 8 high.
    const std::vector<Case> cases = {{{}, 320, 16}, {{"-inline"}, 328, 8}};
    for (const Case& c : cases) {
        TempDir dir;
        write_screen(dir / "pic.png");
        ASSERT_EQ(
            run_cli(concat({"-i", "pic.png", "-s", "hi", "-g", "0", "-img"}, c.args), dir.path())
                .exit_code,
            0);
        const DecodedPng sheet = read_picture(dir / "pic_sheet.png");
        EXPECT_EQ(sheet.width, c.width);
        EXPECT_EQ(sheet.height, c.height);
    }
}

TEST(CliExports, PrgBorderIsTheOptionOrTheBackground) {
    struct Case {
        Args args;
        int border;
    };
    // A border above 15 becomes 15, so 20 gives 15, while one below 0 stands for the background. 0
    // is a real colour and must not be mistaken for an option left out: with background 6 it still
    // gives 0. In ECM the background is the first of its four.
    const std::vector<Case> cases = {
        {{"-s", "hi", "-g", "false", "-bg", "6"}, 6},
        {{"-s", "hi", "-g", "false", "-bg", "6", "-c64-border", "3"}, 3},
        {{"-s", "hi", "-g", "false", "-bg", "6", "-c64-border", "0"}, 0},
        {{"-s", "hi", "-g", "false", "-bg", "6", "-c64-border", "20"}, 15},
        {{"-s", "hi", "-g", "false", "-bg", "6", "-c64-border", "-1"}, 6},
        {{"-s", "ecm", "-g", "false", "-bg", "4"}, 4},
        {{"-s", "ecm"}, 6},  // the guessed BG0
        {{"-s", "mc"}, 1},   // the guessed BG
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempDir dir;
        write_two_blocks(dir / "pic.png");
        const RunResult r = run_cli(concat({"-i", "pic.png", "-c64"}, c.args), dir.path());
        ASSERT_EQ(r.exit_code, 0) << r.out;
        const Bytes prg = read_bytes(dir / "pic.prg");
        // The size is checked first, because the border is then read at a fixed offset.
        ASSERT_EQ(prg.size(), PRG_SIZE);
        EXPECT_EQ(prg[PRG_BORDER], c.border);
    }
}

TEST(CliExports, ThreeHundredCharactersNeedTwoByteMapsAndNoPrg) {
    TempDir dir;
    write_300_patterns(dir / "pic.png");
    const Args base = {"-i", "pic.png", "-s", "hi", "-g", "false", "-nchars", "300"};

    const RunResult r = run_cli(concat(base, {"-c64"}), dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.ends_with(
        "  300 unique chars, 160×120\n"
        "  note: 300 chars spans 2 charsets, so the char map is 2 bytes/block (little-endian: "
        "low = char, high = charset)\n"
        "  Saved: pic_charset.bin, pic_charmap.bin, pic_d800.bin\n"
        "Error: PRG export supports up to 256 unique characters (current: 300).\n"))
        << r.out;
    EXPECT_EQ(files_in(dir.path()), (std::set<std::string>{"pic.png", "pic_charset.bin",
                                                           "pic_charmap.bin", "pic_d800.bin"}));
    EXPECT_EQ(read_bytes(dir / "pic_charset.bin").size(), 300u * 8);
    const Bytes map = read_bytes(dir / "pic_charmap.bin");
    ASSERT_EQ(map.size(), 600u);
    // Block 299 uses character 299, which is 256 + 43: low byte 43, then high byte 1.
    EXPECT_EQ(map[2 * 299], 299 % 256);  // every block its own character, little-endian
    EXPECT_EQ(map[2 * 299 + 1], 1);
    EXPECT_EQ(read_bytes(dir / "pic_d800.bin").size(), 300u);

    // The width is decided on the blocks written: rows 0-11 use characters 0-239 only.
    const RunResult cropped =
        run_cli(concat(base, {"-crop", "0,19,0,11", "-o", "top"}), dir.path());
    // 12 rows of 20 blocks are 240 entries of one byte each. The same characters were found as
    // before, so the width depends on the numbers written and not on the size of the charset.
    EXPECT_EQ(cropped.exit_code, 0);
    EXPECT_EQ(cropped.out.find("note"), std::string::npos) << cropped.out;
    EXPECT_EQ(read_bytes(dir / "top_charmap.bin").size(), 240u);

    // The -unrestricted budget gives the same, and text output needs no note.
    const RunResult text =
        run_cli({"-i", "pic.png", "-s", "hi", "-g", "false", "-unrestricted", "-f", "t", "-o", "t"},
                dir.path());
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(text.out.find("note"), std::string::npos) << text.out;
    // The list shows an entry as one whole value: the last, 299, is $12b, not two bytes.
    EXPECT_NE(read_text(dir / "t_charmap.asm").find(",$12b)\n"), std::string::npos);
}

// ---- Failures ----

Bytes text_bytes(std::string_view text) {
    // Takes a view and not a C string, so zero bytes inside the text are kept if the caller gives
    // the length.
    return Bytes(text.begin(), text.end());
}

// ---- Palettes ----

// The palette as a VICE palette file, or as a GIMP one with extra colours after the sixteen.
std::string vice_palette(const Palette& palette) {
    std::string text = "# VICE Palette file\n";
    for (int k = 0; k < c64::COLOURS; ++k) {
        const std::string hex = palette.hex(k);
        // The hex form starts with "#", so red, green and blue begin at 1, 3 and 5.
        text += hex.substr(1, 2) + " " + hex.substr(3, 2) + " " + hex.substr(5, 2) + " 0\n";
    }
    return text;
}

std::string gimp_palette(const Palette& palette) {
    std::string text = "GIMP Palette\nName: test\n#\n";
    // Entries 16 and 17 repeat the first two colours through the remainder. A reader has to stop
    // after sixteen to get the same palette.
    for (int k = 0; k < c64::COLOURS + 2; ++k) {
        const Rgb8& c = palette.rgb8(k % c64::COLOURS);
        text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) +
                "\tcolour\n";
    }
    return text;
}

// 4x2 blocks on black: a solid grey block, a half grey one, and blocks of colours that fall
// nearest to other indices in pepto's and colodore's colours (grey 136 is pepto's light gray
// 15 but colodore's gray 12), beside plain palette colours.
fs::path write_palette_picture(const fs::path& path) {
    const Rgb8 colours[] = {{136, 136, 136}, {150, 110, 100}, {95, 85, 60},  {60, 60, 60},
                            {255, 255, 255}, {200, 40, 60},   {90, 160, 170}};
    return write_png(path, make_image(32, 16, [&](int x, int y) {
                         // Blocks are numbered 0 to 7, four to a row. Blocks 2 to 7 take colours 1
                         // to 6, with every third diagonal left black. No block has more than one
                         // colour besides black, which is as much as HI can show, so in that mode
                         // any difference comes from the choice of the nearest colour.
                         const int block = y / 8 * 4 + x / 8;
                         if (block == 1 && x % 8 < 4) return Rgb8{0, 0, 0};
                         if (block == 0 || block == 1) return colours[0];
                         return (x + y) % 3 ? colours[(block - 1) % 7] : Rgb8{0, 0, 0};
                     }));
}

// Every pixel of the picture is one of the palette's colours.
void expect_only_palette_colours(const fs::path& png, const Palette& palette) {
    const DecodedPng picture = read_picture(png);
    std::set<Rgb8> allowed(palette.colours().begin(), palette.colours().end());
    // The loop stops at the first wrong pixel, so that a picture in the wrong palette gives one
    // message and not hundreds. The ASSERT leaves this helper only; the calling test goes on.
    for (std::size_t i = 0; i + 2 < picture.pixels.size(); i += 3) {
        const Rgb8 pixel{picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2]};
        ASSERT_TRUE(allowed.count(pixel)) << png << " pixel " << i / 3;
    }
}

TEST(CliPalette, ConvertsInTheChosenPalettesColours) {
    TempDir dir;
    write_palette_picture(dir / "pic.png");
    const Palette pepto, colodore = *named_palette("colodore");
    // Each file holds the colours of a palette that also has a name or is the default. That gives
    // pairs of runs that must agree: mine.vpl with colodore, and pepto.gpl with no option.
    write_bytes(dir / "mine.vpl", text_bytes(vice_palette(colodore)));
    write_bytes(dir / "pepto.gpl", text_bytes(gimp_palette(pepto)));
    struct Case {
        std::string palette;  // the -palette word, or none
        const Palette& colours;
        std::string header;  // the source header's palette line, if any
    };
    const Case cases[] = {
        {"", pepto, ""},
        {"colodore", colodore, "//  Palette     : colodore\n"},
        {"mine.vpl", colodore, "//  Palette     : mine.vpl\n"},
        {"pepto.gpl", pepto, ""},  // the default's colours, whatever the name
    };
    // One run of each mode, without guessing, with it, and with guessing and dithering together,
    // because each of these steps has to use the chosen colours.
    const Args modes[] = {{"-s", "hi", "-g", "false"}, {"-s", "mc"}, {"-s", "ecm", "-d", "floyd"}};
    for (const Args& mode : modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(mode) + " " + c.palette);
            std::string out = c.palette.empty() ? "default" : c.palette;
            std::replace(out.begin(), out.end(), '.', '_');  // an output prefix keeps no dot
            Args args = concat({"-i", "pic.png", "-img", "-o", out}, mode);
            if (!c.palette.empty()) args = concat(args, {"-palette", c.palette});
            ASSERT_EQ(run_cli(args, dir.path()).exit_code, 0);
            expect_only_palette_colours(dir / (out + "_output.png"), c.colours);
            expect_only_palette_colours(dir / (out + "_sheet.png"), c.colours);
            // The same run again as text, to see the header. It writes .asm files beside the .bin
            // files of the first run, which stay for the comparison after the loop.
            ASSERT_EQ(run_cli(concat(args, {"-f", "t"}), dir.path()).exit_code, 0);
            const std::string text = read_text(dir / (out + "_d800.asm"));
            EXPECT_EQ(text.find("//  Palette"),
                      c.header.empty() ? std::string::npos : text.find(c.header));
        }
        // The same colours give the same files; pepto's and colodore's differ.
        for (const char* file :
             {"_charset.bin", "_charmap.bin", "_d800.bin", "_output.png", "_sheet.png"}) {
            // A palette named by a word and the same one read from a file must not differ in a
            // single byte of maps or pictures.
            EXPECT_EQ(read_bytes(dir / ("mine_vpl" + std::string(file))),
                      read_bytes(dir / ("colodore" + std::string(file))))
                << file;
            EXPECT_EQ(read_bytes(dir / ("pepto_gpl" + std::string(file))),
                      read_bytes(dir / ("default" + std::string(file))))
                << file;
        }
        // The text files are equal too, header included: a file with the default's colours gets no
        // palette line.
        EXPECT_EQ(read_text(dir / "pepto_gpl_d800.asm"), read_text(dir / "default_d800.asm"));
        // Without this check the comparisons above would also pass if the option had no effect at
        // all.
        EXPECT_NE(read_bytes(dir / "colodore_output.png"), read_bytes(dir / "default_output.png"));
        EXPECT_NE(read_bytes(dir / "colodore_d800.bin"), read_bytes(dir / "default_d800.bin"));
    }
    // In HI on black, the solid grey block's foreground is the nearest colour to grey 136.
    ASSERT_EQ(
        run_cli({"-i", "pic.png", "-s", "hi", "-g", "false", "-o", "hi"}, dir.path()).exit_code, 0);
    ASSERT_EQ(run_cli({"-i", "pic.png", "-s", "hi", "-g", "false", "-o", "hi_colodore", "-palette",
                       "colodore"},
                      dir.path())
                  .exit_code,
              0);
    // The first byte of the map belongs to the solid block. In pepto, grey 136 is 13 away from
    // light gray's 149 and 28 from gray's 108, so 15 wins.
    EXPECT_EQ(read_bytes(dir / "hi_d800.bin")[0], 15);
    EXPECT_EQ(read_bytes(dir / "hi_colodore_d800.bin")[0], 12);
}

TEST(CliPalette, MalformedPaletteFileIsRefusedNamingFileAndLine) {
    struct Case {
        std::string file;
        std::string text;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"bad.vpl", "00 00 00\nff fg ff\n",
         "Error: Palette file bad.vpl, line 2: \"fg\" is not a hexadecimal number of one or "
         "two digits.\n"},
        {"few.gpl", "GIMP Palette\n0 0 0 black\n255 255 255 white\n",
         "Error: Palette file few.gpl, line 3: the file ends after 2 colours; a palette needs "
         "16.\n"},
        {"past.gpl", "GIMP Palette\n0 0 300 blue\n",
         "Error: Palette file past.gpl, line 2: 300 is past 255.\n"},
        {"empty.txt", "", "Error: Palette file empty.txt, line 1: the file is empty.\n"},
        {"picture.txt", std::string("\x89PNG\r\n\x1a\n\0\0", 10),
         "Error: Palette file picture.txt, line 2: binary data, not a palette.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        write_two_blocks(dir / "pic.png");
        write_bytes(dir / c.file, text_bytes(c.text));
        write_bytes(dir / "pic_charset.bin", {1, 2, 3});  // an earlier run's file stays
        const RunResult r = run_cli({"-i", "pic.png", "-img", "-palette", c.file}, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.out);
        // The palette is read before any output is opened, so no picture appears and the older
        // charset keeps its three bytes.
        EXPECT_EQ(files_in(dir.path()),
                  (std::set<std::string>{"pic.png", c.file, "pic_charset.bin"}));
        EXPECT_EQ(read_bytes(dir / "pic_charset.bin"), (Bytes{1, 2, 3}));
    }
}

Bytes with_zeros(std::string_view magic, std::size_t total = 64) {
    Bytes bytes = text_bytes(magic);
    // Pads a file's first bytes to a plausible length. The max keeps a longer beginning from being
    // cut.
    bytes.resize(std::max(total, bytes.size()), 0);
    return bytes;
}

// An ISO media file's ftyp box with the given major and compatible brands.
Bytes ftyp(std::string_view major, const std::vector<std::string_view>& compatible) {
    // The box is 4 bytes of size, "ftyp", the major brand and 4 bytes of version, 16 in all, and 4
    // more per compatible brand: two brands give 24. The size is big-endian, so only its last byte
    // is set. The list must stay at 12 brands or fewer, or the resize to 64 would cut it.
    const std::size_t size = 16 + 4 * compatible.size();
    Bytes bytes = {0, 0, 0, static_cast<std::uint8_t>(size)};
    for (std::string_view part : {std::string_view("ftyp"), major}) {
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    bytes.insert(bytes.end(), {0, 0, 0, 0});
    for (std::string_view brand : compatible)
        bytes.insert(bytes.end(), brand.begin(), brand.end());
    bytes.resize(64, 0);
    return bytes;
}

Bytes small_png() {
    // Two solid blocks, white and blue, encoded in memory so that the tests can damage single
    // bytes before writing the file.
    return encode_png(make_palette_image(16, 8, [](int x, int) { return x < 8 ? 1 : 6; }));
}

TEST(CliErrors, InputThatIsNoPngIsRefusedBeforeAnythingElse) {
    const std::string not_image =
        "Error: this file is not an image - only PNG input is supported.\n";
    auto other = [](std::string_view format) {
        return "Error: not a PNG file (this is " + std::string(format) +
               ") - only PNG input is supported.\n";
    };
    const Bytes png = small_png();
    Bytes broken_header = png;
    // The signature takes 8 bytes and the chunk's length and type 8 more, so the header's data
    // start at byte 16; byte 20 is the first of the height.
    broken_header[20] ^= 0xFF;  // inside IHDR: its CRC no longer matches
    Bytes bmp = with_zeros("BM");
    // The size of the common 40-byte information header, which follows the 14-byte file header.
    // "BM" alone is not much to tell a bitmap by.
    bmp[14] = 40;
    struct Case {
        std::string name;
        Bytes content;
        std::string out;
    };
    // The sv suffix keeps the zero bytes inside a literal; without it the text would end at the
    // first one. RIFF and ftyp are containers, so the brand inside decides: WAVE and a video brand
    // are no image, WEBP and avif are. A brand may also be found among the compatible ones. The
    // three PNM kinds are all called PPM.
    const std::vector<Case> cases = {
        {"empty", {}, not_image},
        {"text", text_bytes("just some words, no picture\n"), not_image},
        {"signature only", Bytes(png.begin(), png.begin() + 8), not_image},
        {"broken header", broken_header, not_image},
        {"wave", with_zeros("RIFF\x24\0\0\0WAVEfmt "sv), not_image},
        {"video", ftyp("isom", {"isom", "mp41"}), not_image},
        {"jpeg", with_zeros("\xFF\xD8\xFF\xE0\0\x10JFIF"sv), other("JPEG")},
        {"gif", with_zeros("GIF89a"), other("GIF")},
        {"bmp", bmp, other("BMP")},
        {"tiff le", with_zeros("II*\0\x08\0\0\0"sv), other("TIFF")},
        {"tiff be", with_zeros("MM\0*\0\0\0\x08"sv), other("TIFF")},
        {"webp", with_zeros("RIFF\x24\0\0\0WEBPVP8 "sv), other("WEBP")},
        {"ico", with_zeros("\0\0\1\0\1\0"sv), other("ICO")},
        {"ppm", text_bytes("P6\n2 2\n255\n" + std::string(12, '\x7f')), other("PPM")},
        {"pgm", text_bytes("P5 2 2 255\n" + std::string(4, '\x7f')), other("PPM")},
        {"pbm", text_bytes("P1\n2 2\n0 1\n1 0\n"), other("PPM")},
        {"qoi", with_zeros("qoif"), other("QOI")},
        {"psd", with_zeros("8BPS\0\1"sv), other("PSD")},
        {"jp2", with_zeros("\0\0\0\x0CjP  \r\n\x87\n"sv), other("JPEG2000")},
        {"pcx", with_zeros("\x0A\x05\x01\x08"sv), other("PCX")},
        {"sgi", with_zeros("\x01\xDA\x01\x01"sv), other("SGI")},
        {"avif", ftyp("avif", {"mif1", "avif"}), other("AVIF")},
        {"avif by compatible brand", ftyp("mif1", {"mif1", "avif"}), other("AVIF")},
        {"heic", ftyp("heic", {"mif1", "heic"}), other("HEIF")},
        {"heif unnamed", ftyp("mif1", {"mif1"}), other("unknown format")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_bytes(dir / "pic.png", c.content);
        // Later options are all wrong too: the input check comes first.
        const RunResult r = run_cli({"-i", "pic.png", "-s", "xy", "-f", "q"}, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        // The full text is compared, so no complaint about the wrong -s or -f may follow.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
    }
}

TEST(CliErrors, InputThatCannotBeOpenedGivesTheSystemsReason) {
    TempDir dir;
    fs::create_directory(dir / "folder.png");
    struct Case {
        std::string input;
        std::string out;
    };
    std::vector<Case> cases = {
        {"missing.png", "Error: Could not open image: No such file or directory\n"},
        {"folder.png", "Error: Could not open image: Is a directory\n"},
    };
    if (geteuid() != 0) {  // permissions don't stop root
        write_bytes(dir / "locked.png", small_png());
        // The folder's permissions are unchanged, so the locked file can still be removed with it
        // at the end.
        fs::permissions(dir / "locked.png", fs::perms::none);
        cases.push_back({"locked.png", "Error: Could not open image: Permission denied\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // The reason after the colon is the system's own text for the error, which ties these
        // lines to the wording of the C library.
        const RunResult r = run_cli({"-i", c.input}, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliErrors, PngThatCannotBeDecodedIsReportedWithoutOutput) {
    const Bytes good = small_png();
    // The end chunk takes 12 bytes and the checksum of the image data 4, so cutting 20 also takes
    // the last 4 bytes of the data. The header can still be read, and the failure comes only when
    // the pixels are decoded.
    Bytes truncated(good.begin(), good.end() - 20);  // IHDR intact, image data cut
    Bytes corrupt = good;
    corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the IDAT chunk: bad CRC
    struct Case {
        std::string name;
        Bytes content;
        Args args;
    };
    // With guessing on, the picture is first needed for the guess, and with it off for the
    // conversion. Both kinds of damage are tried on both ways, as each has to end in the same kind
    // of report.
    const std::vector<Case> cases = {
        {"truncated, guessing", truncated, {}},
        {"truncated, converting", truncated, {"-g", "false"}},
        {"corrupt, guessing", corrupt, {"-s", "ECM"}},
        {"corrupt, converting", corrupt, {"-g", "no", "-s", "HI"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_bytes(dir / "pic.png", c.content);
        const RunResult r =
            run_cli(concat({"-i", "pic.png", "-img", "-c64", "-f", "t"}, c.args), dir.path());
        EXPECT_EQ(r.exit_code, 1);
        // Lines about guessing or converting may come before the error, so it is searched for and
        // not expected at the start.
        const std::size_t error = r.out.find("Error: ");
        ASSERT_NE(error, std::string::npos) << r.out;
        // The first line end after the error is the last character of the output: the message
        // takes one line and nothing follows it.
        EXPECT_EQ(r.out.find('\n', error), r.out.size() - 1) << r.out;  // one last line
        EXPECT_EQ(r.out.find("Error: ", error + 1), std::string::npos) << r.out;
        EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
    }
}

// The budget of 1 is a valid setting. That it is too small shows only when the picture's two
// blocks are counted, which is why the conversion line is already there. The error comes before
// any file is written.
TEST(CliErrors, OneToOneOverBudgetFailsAfterTheConversionLine) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r =
        run_cli({"-i", "pic.png", "-s", "hi", "-g", "0", "-nchars", "1", "-1to1"}, dir.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out,
              "Converting (HI, dither=None, max_chars=1, 1:1)…\n"
              "Error: 1:1 conversion needs one character per block — this image has 2 blocks "
              "(2×1) but max chars is 1.\n");
    EXPECT_EQ(files_in(dir.path()), std::set<std::string>{"pic.png"});
}

TEST(CliErrors, UnwritableOutputNamesThePath) {
    struct Case {
        std::string prefix;
        std::string failing;  // the file whose write fails
        std::set<std::string> left;
    };
    // Folders are made before the conversion's files, so a regular file in the way leaves nothing
    // new behind. In the last case the folders are fine and the second map fails: the charset
    // written just before it stays, and the later files are not begun.
    const std::vector<Case> cases = {
        // A regular file where a folder of the prefix should be: nothing is written.
        {"file/sub/out", "Could not create the output folder file/sub: ", {"pic.png", "file"}},
        {"file/out", "Could not create the output folder file: ", {"pic.png", "file"}},
        // A folder where the map should go: the character set before it stays.
        {"blocked", "blocked_charmap.bin", {"pic.png", "file", "blocked_charset.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        TempDir dir;
        write_two_blocks(dir / "pic.png");
        // This folder exists in all cases but is in the way of the third prefix only. It is
        // missing from the expected lists because files_in returns regular files alone.
        fs::create_directory(dir / "blocked_charmap.bin");
        write_bytes(dir / "file", {1, 2, 3});
        const RunResult r = run_cli({"-i", "pic.png", "-o", c.prefix, "-c64"}, dir.path());
        EXPECT_EQ(r.exit_code, 1);
        // The error is not the first line, as the guessing and converting lines come before it;
        // hence the line break in the search.
        const std::size_t error = r.out.rfind("\nError: ");
        ASSERT_NE(error, std::string::npos) << r.out;
        // The search starts at the error, so the path must be part of that message. What the
        // system adds after it is not compared.
        EXPECT_NE(r.out.find(c.failing, error), std::string::npos) << r.out;
        EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
        // The Saved line names a whole group and is printed only when the group is complete, so it
        // is absent even though a charset was written.
        EXPECT_EQ(r.out.find("Saved"), std::string::npos) << r.out;
        EXPECT_EQ(files_in(dir.path()), c.left);
    }
}

// ---- The progress line on a terminal ----

TEST(CliTerminal, ProgressLineIsShownAndErased) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    // The last argument gives the program a terminal as its standard output, which is what makes
    // it show progress.
    const RunResult r = run_program(
        TESSELRUN_PATH, {"-i", "pic.png", "-s", "hi", "-g", "false", "-bg", "6"}, dir.path(), true);
    EXPECT_EQ(r.exit_code, 0);
    const std::string converting = "Converting (HI, dither=None, max_chars=256)…\n";
    const std::size_t start = r.out.find(converting);
    ASSERT_NE(start, std::string::npos) << r.out;
    // The erase text must stand directly before the result line, so that the result begins on a
    // blank line.
    const std::size_t end = r.out.find(ERASE + "  2 unique chars, 16×8\n");
    ASSERT_NE(end, std::string::npos) << r.out;
    // Only progress lines lie between: each a carriage return and a percentage.
    const std::string progress =
        r.out.substr(start + converting.size(), end - start - converting.size());
    // The first report overwrites the line from its start and the last one shows 100%. With no
    // line break between them, all the reports share one line of the terminal.
    EXPECT_TRUE(progress.starts_with("\r  converting… ")) << progress;
    EXPECT_TRUE(progress.ends_with("\r  converting… 100%")) << progress;
    EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
}

// The percentages in a progress text, in order.
std::vector<int> percentages(const std::string& progress) {
    std::vector<int> shown;
    const std::string mark = "\r  converting… ";
    // Each report begins with a carriage return and the same words, which tell it from the
    // carriage returns of the erase text. stoi reads the number and stops at the percent sign.
    for (std::size_t at = progress.find(mark); at != std::string::npos;
         at = progress.find(mark, at + 1))
        shown.push_back(std::stoi(progress.substr(at + mark.size())));
    return shown;
}

// The line keeps moving while the character set is optimised, after the blocks are done.
TEST(CliTerminal, ProgressRisesThroughTheOptimisation) {
    TempDir dir;
    write_screen(dir / "pic.png");
    // The screen has 41 patterns and the budget is 8, so the character set must really be reduced
    // and the optimisation has work to report.
    const RunResult r =
        run_program(TESSELRUN_PATH, {"-i", "pic.png", "-s", "hi", "-nchars", "8", "-optimise"},
                    dir.path(), true);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::vector<int> shown = percentages(r.out);
    ASSERT_FALSE(shown.empty()) << r.out;
    // The same percentage may appear twice in a row, but it must not fall when the work passes
    // from the blocks to the optimisation.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << r.out;
    EXPECT_EQ(shown.back(), 100);
    // Blocks take the first fifth; the optimisation reports between that and the end.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](int p) { return p > 20 && p < 100; }))
        << r.out;
}

TEST(CliTerminal, FailedConversionErasesTheProgressLineFirst) {
    TempDir dir;
    write_two_blocks(dir / "pic.png");
    const RunResult r = run_program(
        TESSELRUN_PATH, {"-i", "pic.png", "-g", "0", "-nchars", "1", "-1to1"}, dir.path(), true);
    // The budget fails inside the conversion, when the progress line may already be on the screen.
    // It has to be erased first, or the error would be written over its beginning and leave its
    // end visible.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.ends_with(ERASE + "Error: 1:1 conversion needs one character per block — "
                                        "this image has 2 blocks (2×1) but max chars is 1.\n"))
        << r.out;
}

}  // namespace
}  // namespace tessel::test
