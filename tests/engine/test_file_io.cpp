// SPDX-License-Identifier: MIT

// Whole-or-nothing file writes and file reads.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "tessel/errors.h"
#include "tessel/file_io.h"

namespace {

namespace fs = std::filesystem;
using tessel::FileError;
using tessel::test::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Directory iteration has no defined order, so the names are sorted to make two listings
// comparable. The iterator throws if dir does not exist; expect_failed_write checks for that
// first.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileIo, WriteReplacesAnExistingFileWholeAndLeavesNothingElse) {
    TempDir dir;
    const fs::path target = dir / "out.bin";
    // Much longer than what replaces it, so old bytes left behind after the new three would show.
    tessel::test::write_bytes(target, Bytes(1000, 0xAA));

    tessel::write_file_atomic(target, Bytes{1, 2, 3});
    EXPECT_EQ(tessel::test::read_bytes(target), (Bytes{1, 2, 3}));

    // The text form is written as it stands: the two-byte × and the '\n' are expected back
    // unchanged. Platform line ends are the job of as_text_file.
    tessel::write_file_atomic(target, std::string_view("text ×\n"));
    EXPECT_EQ(tessel::test::read_text(target), "text ×\n");

    // Empty data must leave an empty file, neither the old content nor a missing file. The listing
    // after it covers all three writes, so a temporary left by one of them would be found.
    tessel::write_file_atomic(target, Bytes{});
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.bin"});
}

TEST(FileIo, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    const fs::path target = dir / "out.bin";
    tessel::test::write_bytes(target, Bytes{9});
    // Mode 0640 differs from the 0644 that new files commonly get and from the 0600 usual for
    // temporaries, so a replacement that did not take over the old bits would be noticed.
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(target, mode);
    tessel::write_file_atomic(target, Bytes{1, 2});
    EXPECT_EQ(fs::status(target).permissions(), mode);
}

TEST(FileIo, TextFilesGetThePlatformsLineEnds) {
    const std::string end(tessel::LINE_END);
    // The last line gets a line end although the input has none, and an empty text becomes one
    // line end, not an empty file.
    EXPECT_EQ(tessel::as_text_file("a\nb"), "a" + end + "b" + end);
    EXPECT_EQ(tessel::as_text_file(""), end);
}

TEST(FileIo, ReadReturnsTheBytesAsWritten) {
    TempDir dir;
    Bytes bytes(200000);
    // 31 is odd, so the product runs through all 256 byte values, among them zero and the line end
    // characters that a text-mode read or write could alter.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 31);
    tessel::write_file_atomic(dir / "big.bin", bytes);
    EXPECT_EQ(tessel::read_file(dir / "big.bin"), bytes);
}

// Files read whole or up to a limit, the size known beforehand (a regular file) or not (a
// pipe, read while it is written), around the reading step of 64 KiB.
TEST(FileIo, ReadTakesEveryByteUpToTheLimitWhateverTheSource) {
    struct Case {
        std::size_t size;
        std::size_t max_bytes;
    };
    // A writer whose reader stopped at its limit gets an error, not the signal that ends it.
    struct IgnoreBrokenPipes {
        // The initialiser itself installs SIG_IGN and keeps the previous handler. The setting
        // holds for the whole process, so it covers the writer threads, and the destructor
        // restores it even when an ASSERT leaves the test early.
        void (*before)(int) = signal(SIGPIPE, SIG_IGN);
        ~IgnoreBrokenPipes() { signal(SIGPIPE, before); }
    } ignore_broken_pipes;
    // Sizes one below and exactly at the step, and 200001 = 3 * 65536 + 3393 for several steps
    // with a rest. The limits lie below, at and one above the size, and a limit of 0 must give an
    // empty result.
    const Case cases[] = {{0, SIZE_MAX},     {1, SIZE_MAX},      {65535, SIZE_MAX},
                          {65536, SIZE_MAX}, {200001, SIZE_MAX}, {200001, 65536},
                          {200001, 200001},  {200000, 200001},   {10, 0}};
    for (const bool pipe : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE((pipe ? "pipe of " : "file of ") + std::to_string(c.size) +
                         " bytes, limit " + std::to_string(c.max_bytes));
            TempDir dir;
            const fs::path path = dir / "in.bin";
            Bytes bytes(c.size);
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
            const Bytes expected(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                    std::min(c.size, c.max_bytes)));
            if (!pipe) {
                tessel::write_file_atomic(path, bytes);
                EXPECT_EQ(tessel::read_file(path, c.max_bytes), expected);
                continue;
            }
            // mkfifo fails if the name exists, which is why each case has its own directory.
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            // Opening a named pipe waits for the other end, so writing and reading on one thread
            // would block for good.
            std::thread writer([&] {
                std::FILE* out = std::fopen(path.c_str(), "wb");
                if (!out) return;
                if (!bytes.empty())  // may stop at the limit
                    std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            });
            // The pipe has to be opened even for a limit of 0: the writer's fopen waits for a
            // reader, and the join below would otherwise not return.
            const Bytes read = tessel::read_file(path, c.max_bytes);
            // A reader that stops at its limit closes the pipe, which ends the writer.
            writer.join();
            EXPECT_EQ(read, expected);
        }
    }
}

// Writes to a target that cannot be written and checks that the error names it and that the
// target and its directory are as they were.
void expect_failed_write(const fs::path& target) {
    const fs::path parent = target.parent_path();
    // names_in throws for a missing directory, so the listing is taken, and compared later, just
    // when there is one.
    const bool parent_exists = fs::exists(parent);
    const auto before = parent_exists ? names_in(parent) : std::vector<std::string>{};
    const bool had_file = fs::is_regular_file(target);
    const Bytes old_bytes = had_file ? tessel::test::read_bytes(target) : Bytes{};
    const bool was_directory = fs::is_directory(target);
    const auto inside = was_directory ? names_in(target) : std::vector<std::string>{};

    try {
        tessel::write_file_atomic(target, Bytes{1, 2, 3});
        // Not fatal, so the checks of the directory and the old content below still run after an
        // unexpected success.
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }

    if (parent_exists) {
        EXPECT_EQ(names_in(parent), before);  // no temporary left behind
    }
    // Also covers a target that did not exist before: a failed write must not have created it.
    EXPECT_EQ(fs::is_regular_file(target), had_file);
    if (had_file) {
        EXPECT_EQ(tessel::test::read_bytes(target), old_bytes);
    }
    if (was_directory) {
        EXPECT_TRUE(fs::is_directory(target));
        EXPECT_EQ(names_in(target), inside);
    }
}

TEST(FileIo, FailedWriteThrowsNamingThePathAndChangesNothing) {
    const std::vector<std::pair<const char*, std::function<fs::path(const fs::path&)>>> cases = {
        {"missing directory", [](const fs::path& dir) { return dir / "no such dir" / "out.bin"; }},
        {"target is a directory",
         [](const fs::path& dir) {
             // The inner file gives the directory content, so expect_failed_write can tell an
             // untouched directory from one that was removed and made again.
             fs::create_directory(dir / "out.bin");
             tessel::test::write_bytes(dir / "out.bin" / "inner", {5});
             return dir / "out.bin";
         }},
    };
    for (const auto& [name, prepare] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        expect_failed_write(prepare(dir.path()));
    }
}

TEST(FileIo, FailedWriteInReadOnlyDirectoryKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores directory permissions";
    TempDir dir;
    const fs::path sub = dir / "locked";
    fs::create_directory(sub);
    tessel::test::write_bytes(sub / "out.bin", {7, 7, 7});
    // Read and execute still allow listing the directory and opening its file, which the checks
    // need, but no entry can be created or renamed. The file itself stays writable, so a write
    // straight into it would succeed and fail this test.
    fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);
    expect_failed_write(sub / "out.bin");
}

TEST(FileIo, ReadingAMissingFileThrowsNamingThePath) {
    TempDir dir;
    const fs::path missing = dir / "absent.png";
    try {
        tessel::read_file(missing);
        FAIL() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
    }
}

}  // namespace
