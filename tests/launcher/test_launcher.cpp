// SPDX-License-Identifier: MIT

// The launcher, tested through copies of the real tesselrun binary: with arguments it runs
// the command line, without any it starts the window module found beside it or in the
// installed layout, and nowhere else.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/gui_module.h"
#include "support/test_support.h"

namespace tessel::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

const std::string QT_MISSING =
    "Error: Qt is not available. Install it or use command-line mode (-h for help).\n";

// A copy of the launcher in a folder of its own, with or without a module beside it.
class LauncherCopy {
  public:
    explicit LauncherCopy(bool with_module) {
        fs::create_directory(_dir / "bin");
        fs::copy_file(TESSELRUN_PATH, program());
        if (with_module) fs::copy_file(FAKE_GUI_MODULE_PATH, _dir / "bin" / gui::MODULE_FILE_NAME);
    }
    fs::path program() const { return _dir / "bin/tesselrun"; }
    const TempDir& dir() const { return _dir; }

  private:
    TempDir _dir;
};

TEST(Launcher, WithoutArgumentsAndWithoutTheGuiModuleItSaysSo) {
    LauncherCopy launcher(false);
    const std::vector<Args> cases = {{}, {"-psn_0_12345"}, {"-psn_", "-psn_x"}};
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = run_program(launcher.program(), args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.out, QT_MISSING);
    }
}

TEST(Launcher, PsnArgumentsAreDroppedBeforeTheCommandLineSeesThem) {
    TempDir dir;
    write_png(dir / "pic.png",
              make_palette_image(16, 8, [](int x, int) { return x < 12 ? 6 : 1; }));
    const RunResult help = run_tesselrun({"-psn_0_1", "-h"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out, help_text());
    // "-psn_1" would otherwise be -o's value.
    const RunResult r = run_tesselrun({"-i", "pic.png", "-o", "-psn_1", "out"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "out_charset.bin"));
}

TEST(Launcher, GuiModuleBesideTheExecutableIsStarted) {
    LauncherCopy launcher(true);
    const std::vector<Args> cases = {{}, {"-psn_0_1"}};
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = run_program(launcher.program(), args, launcher.dir().path());
        EXPECT_EQ(r.exit_code, 42);
        EXPECT_EQ(r.out, "fake window: argc=1, argv[argc] null\n");
    }
    // With arguments the module plays no part.
    const RunResult cli = run_program(launcher.program(), {"-h"});
    EXPECT_EQ(cli.exit_code, 0);
    EXPECT_EQ(cli.out, help_text());
}

TEST(Launcher, GuiModuleIsNeverTakenFromTheCurrentDirectoryOrASearchPath) {
    LauncherCopy launcher(false);
    fs::copy_file(FAKE_GUI_MODULE_PATH, launcher.dir() / gui::MODULE_FILE_NAME);
    const std::string search_path = launcher.dir().path().string();
    setenv("LD_LIBRARY_PATH", search_path.c_str(), 1);
    const RunResult r = run_program(launcher.program(), {}, launcher.dir().path());
    unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, QT_MISSING);
}

}  // namespace
}  // namespace tessel::test
