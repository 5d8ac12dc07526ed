#include <gtest/gtest.h>

#include <string>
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
        auto lock = FileLock::acquire(file);
        if (!lock) _exit(3);
        auto text = readFile(file);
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
