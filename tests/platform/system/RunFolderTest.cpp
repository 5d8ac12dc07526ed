// This run's private temporary folder: made owner-only under an unpredictable name, removed when the
// program exits, and, when a run was killed and could not remove its own, by the next run's sweep,
// while a running program's folder is left alone.
#include "system/RunFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TempFolder.h"

using namespace velmarin;
namespace fs = std::filesystem;

namespace {

// A child process that makes its run folder, tells where, then exits normally or waits to be killed.
struct Child {
    pid_t pid = -1;
    fs::path folder;
};

Child runChild(bool exitAtOnce) {
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        auto folder = platform::runFolder();
        const std::string path = folder ? folder->string() : "";
        [[maybe_unused]] auto written = ::write(pipeEnds[1], path.data(), path.size());
        ::close(pipeEnds[1]);
        if (exitAtOnce) std::exit(0);  // static destructors run, as at a normal exit
        for (;;) ::pause();
    }
    ::close(pipeEnds[1]);
    std::string path;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) path.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    return {pid, path};
}

void waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

TEST(RunFolder, IsPrivateRemovedAtExitAndSweptAfterAKill) {
    velmarin::testing::TempFolder temporary;
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", temporary.path().c_str(), 1);

    // A run that exits removes its folder.
    const Child tidy = runChild(true);
    waitFor(tidy.pid);
    ASSERT_FALSE(tidy.folder.empty());
    EXPECT_EQ(tidy.folder.parent_path(), temporary.path());
    EXPECT_FALSE(fs::exists(tidy.folder));

    // A run killed leaves it; a run still going holds its own; each made a different name.
    const Child killed = runChild(false);
    const Child running = runChild(false);
    ::kill(killed.pid, SIGKILL);
    waitFor(killed.pid);
    ASSERT_TRUE(fs::exists(killed.folder));
    EXPECT_NE(killed.folder, running.folder);
    EXPECT_NE(killed.folder, tidy.folder);
    // Preview folders of earlier versions: one of a process that is gone, one of this one.
    const fs::path goneProcess = temporary / ("velmarin-worksheet-" + std::to_string(killed.pid));
    const fs::path thisProcess = temporary / ("velmarin-worksheet-" + std::to_string(::getpid()));
    fs::create_directory(goneProcess);
    fs::create_directory(thisProcess);

    platform::sweepEarlierRuns();
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_TRUE(fs::exists(running.folder));
    EXPECT_FALSE(fs::exists(goneProcess));
    EXPECT_TRUE(fs::exists(thisProcess));
    ::kill(running.pid, SIGKILL);
    waitFor(running.pid);

    // This process's own: owner-only, named at random, the same for every call.
    auto folder = platform::runFolder();
    ASSERT_TRUE(folder) << folder.error().message;
    struct stat status {};
    ASSERT_EQ(::stat(folder->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(folder->filename().string().starts_with("velmarin-run-"));
    EXPECT_NE(folder->filename().string(), "velmarin-run-XXXXXX");
    EXPECT_EQ(*platform::runFolder(), *folder);

    if (previous) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
}
