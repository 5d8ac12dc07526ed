// The heap settings the study server's executable runs with: added to the caller's, never over them,
// and applied by starting the program once more with the same arguments.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <httplib.h>

#include "AllocatorTunables.h"
#include "TempFolder.h"

extern char** environ;

namespace velmarin::testing {
namespace {

using studyserver::serverTunables;

TEST(AllocatorTunables, AddsTheServerSettingsAfterTheCallers) {
    struct Case {
        const char* tunables;
        const char* mallocArenaMax;
        unsigned cores;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, 8, "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=8"},
        {"", nullptr, 4, "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=4"},
        // Unknown core count: one arena still.
        {nullptr, nullptr, 0, "glibc.malloc.tcache_count=0:glibc.malloc.arena_max=1"},
        // Other settings stay, the cache's size limit is not its count.
        {"glibc.malloc.check=3:glibc.malloc.tcache_max=512", nullptr, 8,
         "glibc.malloc.check=3:glibc.malloc.tcache_max=512:glibc.malloc.tcache_count=0:glibc.malloc.arena_max=8"},
        // The caller's own choices win.
        {"glibc.malloc.tcache_count=7", nullptr, 8, "glibc.malloc.tcache_count=7:glibc.malloc.arena_max=8"},
        {"glibc.malloc.arena_max=2", nullptr, 8, "glibc.malloc.arena_max=2:glibc.malloc.tcache_count=0"},
        {nullptr, "2", 8, "glibc.malloc.tcache_count=0"},
        // Nothing to add: the program runs as it is instead of starting itself again (and again).
        {"glibc.malloc.tcache_count=0:glibc.malloc.arena_max=8", nullptr, 8, std::nullopt},
        {"glibc.malloc.arena_max=3:glibc.malloc.tcache_count=1", nullptr, 8, std::nullopt},
        {"glibc.malloc.tcache_count=0", "2", 8, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tunables ? c.tunables : "(unset)") + " / " + (c.mallocArenaMax ? c.mallocArenaMax : "(unset)"));
        EXPECT_EQ(serverTunables(c.tunables, c.mallocArenaMax, c.cores), c.expected);
    }
}

// The executable started without settings runs under its own, with the arguments it was given (a free
// port rather than the default one) and answers.
TEST(AllocatorTunables, TheExecutableStartsAgainUnderItsSettingsWithItsArguments) {
    TempFolder data;
    std::vector<std::string> environment;
    for (char** each = environ; *each; ++each) {
        const std::string_view entry(*each);
        if (entry.rfind("GLIBC_TUNABLES=", 0) != 0 && entry.rfind("MALLOC_ARENA_MAX=", 0) != 0) environment.emplace_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string server = VELMARIN_STUDY_SERVER_EXECUTABLE, folder = data.path().string();
    std::vector<const char*> argv = {server.c_str(), "--port", "0", "--data", folder.c_str(), nullptr};

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, server.c_str(), &actions, nullptr, const_cast<char**>(argv.data()), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ASSERT_EQ(spawned, 0);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;

    // The environment the running program was started with (the same process, started again).
    std::ifstream environFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string started((std::istreambuf_iterator<char>(environFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
    const int port = std::stoi(line.substr(5));
    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/api/v1/health");
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out[0]);

    EXPECT_NE(port, 8085);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // /proc shows the value up to its first ':' once glibc has read it; the first setting is the cache's.
    EXPECT_NE(started.find("GLIBC_TUNABLES=glibc.malloc.tcache_count=0"), std::string::npos);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace velmarin::testing
