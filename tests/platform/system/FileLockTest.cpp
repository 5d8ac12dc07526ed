/*
 * Tests FileLock across processes, and the permissions of its lock file. Two forked children each
 * increment a counter file 200 times under the lock, so the counter ends at 400 only if every
 * read-modify-write cycle is serialised. The children report trouble through their exit status.
 * The lock file is the guarded file's name plus ".lock", and must be mode 0600 whether it is new
 * or already present with wider bits.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "system/AtomicFile.h"
#include "system/FileLock.h"

using namespace velmarin::platform;
using velmarin::testing::TempFolder;
using velmarin::testing::readText;

namespace {
// Read-modify-write of a counter; without the lock, two processes lose increments.
void incrementMany(const std::filesystem::path& file, int times) {
    for (int i = 0; i < times; ++i) {
        // The lock lives for one iteration, so it is released only after the atomic write has
        // replaced the file.
        auto lock = FileLock::acquire(file);
        // _exit skips the exit handlers and static destructors that the forked copy of the test
        // program would otherwise run; codes 3 and 4 tell a lock failure from a write failure.
        if (!lock) _exit(3);
        auto text = readFile(file);
        // The first increment finds no file and starts from 0.
        int value = text ? std::stoi(*text) : 0;
        if (!writeFileAtomically(file, std::to_string(value + 1))) _exit(4);
    }
}
}  // namespace

TEST(FileLock, SerialisesReadModifyWriteAcrossProcesses) {
    TempFolder folder;
    auto file = folder / "widget_reviews.json";
    constexpr int kEach = 200;
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            incrementMany(file, kEach);
            // Each child exits here so that it never returns to the loop and forks children of its
            // own.
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(readText(file), std::to_string(2 * kEach));
}

// Whatever the umask, and for a lock file an older version left readable by everyone.
TEST(FileLock, LockFilesAreTheOwnersOnly) {
    TempFolder folder;
    const auto file = folder / "widget_snapshot.json";
    const auto lockFile = folder / "widget_snapshot.json.lock";
    // With the umask at 0, a new file gets exactly the mode it is created with, so 0600 shows the
    // lock asks for it; the destructor restores the old mask.
    struct NoUmask {
        mode_t previous = ::umask(0);
        ~NoUmask() { ::umask(previous); }
    } noUmask;
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing 0644" : "new");
        // Removing the lock file first gives the "new" case a fresh file and the "existing" case a
        // known starting state.
        std::filesystem::remove(lockFile);
        if (existing) {
            ASSERT_TRUE(writeFileAtomically(lockFile, ""));
            // Mode 0644 stands for a lock file left readable by everyone, which acquiring the lock
            // must tighten.
            std::filesystem::permissions(lockFile, std::filesystem::perms(0644));
        }
        {
            auto lock = FileLock::acquire(file);
            ASSERT_TRUE(lock);
        }
        struct stat status {};
        ASSERT_EQ(::stat(lockFile.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}
