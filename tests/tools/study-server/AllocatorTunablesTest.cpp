// The heap settings the study server's executable runs with: added to the caller's, never over them,
// and applied by starting the program once more with the same arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include <httplib.h>

#include "AllocatorTunables.h"
#include "ServerProcess.h"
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
    const std::string folder = data.path().string();
    ServerProcess server(VELMARIN_STUDY_SERVER_EXECUTABLE, {VELMARIN_STUDY_SERVER_EXECUTABLE, "--port", "0", "--data", folder.c_str()}, envp.data());
    ASSERT_TRUE(server.started());

    // The environment the running program was started with (the same process, started again).
    std::ifstream environFile("/proc/" + std::to_string(server.pid()) + "/environ");
    const std::string started((std::istreambuf_iterator<char>(environFile)), std::istreambuf_iterator<char>());
    const int port = server.port();
    ASSERT_GT(port, 0) << server.firstLine();
    httplib::Client client("127.0.0.1", port);
    auto health = client.Get("/api/v1/health");
    const int status = server.stop();

    EXPECT_NE(port, 8085);
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    // /proc shows the value up to its first ':' once glibc has read it; the first setting is the cache's.
    EXPECT_NE(started.find("GLIBC_TUNABLES=glibc.malloc.tcache_count=0"), std::string::npos);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace velmarin::testing
