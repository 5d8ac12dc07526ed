/*
 * Checks the file helpers against a fresh temporary folder. writeFileAtomically must create
 * missing folders, replace a file whole and leave only the owner able to read it. readFile must
 * tell a missing file from other failures. A child process killed mid-write must leave either the
 * old or the new contents, and moveAside must keep the bytes under a name marked corrupt.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "system/AtomicFile.h"

using namespace velmarin::platform;
using velmarin::testing::TempFolder;
using velmarin::testing::readText;
using velmarin::testing::writeText;

TEST(AtomicFile, WritesCreatesFolderAndReplacesWhole) {
    TempFolder folder;
    // Neither folder level exists yet; the write has to create both.
    auto file = folder / "nested/deeper/state.json";
    // The first text is longer than the second, so a write in place without truncation would leave
    // a tail and fail the check below.
    ASSERT_TRUE(writeFileAtomically(file, "first version, rather long"));
    ASSERT_TRUE(writeFileAtomically(file, "second"));
    EXPECT_EQ(readText(file), "second");
    auto read = readFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "second");
    // Only state.json remains, so whatever temporary file the write used is gone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left behind";
}

// Settings, queued reviews and study data are the owner's alone, even under a umask that shares everything
// and over a file that other users could read before.
TEST(AtomicFile, WritesFilesOnlyTheirOwnerCanRead) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const auto file = folder / "pending_sync.json";
    writeText(file, "[]");
    // Mode 0644 before the rewrite, readable by group and others.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // With umask 0 the process mask narrows nothing, so any narrowing comes from the write itself;
    // the old mask is restored straight after.
    const mode_t previous = ::umask(0);
    auto rewritten = writeFileAtomically(file, "[1]");
    auto created = writeFileAtomically(folder / "fresh.json", "{}");
    ::umask(previous);
    ASSERT_TRUE(rewritten);
    ASSERT_TRUE(created);
    const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_EQ(fs::status(file).permissions(), ownerOnly);
    EXPECT_EQ(fs::status(folder / "fresh.json").permissions(), ownerOnly);
}

TEST(AtomicFile, ReadReportsMissingApartFromOtherFailures) {
    TempFolder folder;
    auto missing = readFile(folder / "absent.json");
    ASSERT_FALSE(missing);
    // "missing" is kept for an absent path; reading a directory fails with some other code.
    EXPECT_EQ(missing.error().code, "missing");
    auto directory = readFile(folder.path());
    ASSERT_FALSE(directory);
    EXPECT_NE(directory.error().code, "missing");
}

// A writer killed at any moment leaves the old file or the new one, never a mixture or a truncation.
TEST(AtomicFile, KilledWriterLeavesOldOrNewWhole) {
    TempFolder folder;
    auto file = folder / "queue.json";
    // The two sizes differ fourfold, so a truncated or mixed file shows up as neither string.
    const std::string before(64 * 1024, 'a');
    const std::string after(256 * 1024, 'b');
    writeText(file, before);
    for (int attempt = 0; attempt < 20; ++attempt) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child only writes, alternating the two contents, until it is killed; it never
        // returns to the test.
        if (child == 0) {
            for (;;) {
                (void)writeFileAtomically(file, after);
                (void)writeFileAtomically(file, before);
            }
        }
        ::usleep(useconds_t(200 + attempt * 150));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::string seen = readText(file);
        ASSERT_TRUE(seen == before || seen == after) << "size " << seen.size() << " after kill " << attempt;
    }
}

TEST(AtomicFile, MoveAsideKeepsTheBytesUnderANewName) {
    TempFolder folder;
    auto file = folder / "saved-items.json";
    writeText(file, "{not json");
    auto aside = moveAside(file);
    ASSERT_TRUE(aside);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(readText(*aside), "{not json");
    // The new name keeps the old file name followed by ".corrupt-".
    EXPECT_NE(aside->filename().string().find("saved-items.json.corrupt-"), std::string::npos);
}
