// The velmarin program as the desktop and a shell run it: an intent started without a terminal (the
// desktop entry's actions) answers on the desktop's notification service, on a private bus; the
// command line refuses `search --open` without an identifier with its usage, in Vietnamese; settings
// changed just before a stop signal are on disk when the program has ended; the desktop's search
// starts `velmarin search-provider` on the bus and finds a saved item.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "BusClient.h"
#include "NotificationBus.h"
#include "TempFolder.h"
#include "appmodel/AccountFolder.h"
#include "spotlight/SpotlightIndexer.h"
#include "system/search/DesktopSearchProvider.h"
#include "system/search/FileSearchIndex.h"

extern char** environ;

namespace velmarin::testing {
namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the program with stdout and stderr on pipes (no terminal) and the environment of the test
// (its home and bus), and waits for it.
Ran runProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{VELMARIN_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    Ran ran;
    auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        return text;
    };
    ran.out = drain(out[0]);
    ran.err = drain(err[0]);
    if (spawned != 0) return ran;
    int status = 0;
    waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

TEST(Program, AnIntentRunWithoutATerminalAnswersOnTheDesktopsNotificationService) {
    HomeOverride home;
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());

    const Ran ran = runProgram({"intent", "DueCountIntent"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "Không có thẻ nào đến hạn — nghỉ ngơi thôi!\n0\n") << "a script still reads the answer";
    const auto shown = server.notified();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Số thẻ đến hạn");
    EXPECT_EQ(shown[0].body, "Không có thẻ nào đến hạn — nghỉ ngơi thôi!");
}

TEST(Program, SearchOpenWithoutAnIdentifierIsAUsageError) {
    HomeOverride home;
    const Ran ran = runProgram({"search", "--open"});
    EXPECT_EQ(ran.status, 2);
    EXPECT_NE(ran.err.find("velmarin search --open: hãy cho biết mã của mục cần mở"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("cách dùng:"), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out, "");
}

TEST(Program, SettingsChangedJustBeforeAStopSignalAreWritten) {
    HomeOverride home;
    std::vector<std::string> words{VELMARIN_PROGRAM, "--no-browser", "--port", "0"};
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // No study server (a refused port): nothing the program starts waits on the network at its stop.
    std::vector<std::string> variables{"VELMARIN_SERVER_URL=http://127.0.0.1:9/api/v1"};
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("VELMARIN_SERVER_URL=")) variables.emplace_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // The first start makes the device's identifier, a setting, well under a second before the ready line.
    std::string printed;
    char buffer[256];
    pollfd ready{.fd = out[0], .events = POLLIN, .revents = 0};
    for (ssize_t n; printed.find('\n') == std::string::npos && poll(&ready, 1, 60000) == 1 &&
                    (n = read(out[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(printed.starts_with("Velmarin: http")) << printed;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(readText(home.path() / "velmarin/defaults.json").find("velmarin_device_id"), std::string::npos);
}

// As the session bus of a desktop does it: the service file (as installed, pointed at this build)
// starts the provider for the first search, which answers from the signed-out learner's index.
TEST(Program, TheDesktopsSearchStartsTheProviderOnTheBus) {
    HomeOverride home;
    {
        platform::FileSearchIndex index(signedOutFolder() / kSearchIndexFileName);
        index.indexItems({SpotlightIndexer::searchableItem(
            {SavedItemsStore::Kind::vocab, "42", "猫", "ねこ", "con mèo", "N5", std::nullopt, {}})});
    }
    TempFolder services;
    writeText(services / "app.velmarin.Velmarin.SearchProvider.service",
              std::string("[D-BUS Service]\nName=app.velmarin.Velmarin.SearchProvider\nExec=") + VELMARIN_PROGRAM +
                  " search-provider\n");
    PrivateBus bus(services.path().string());
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    BusClient shell(bus.address());
    GVariantBuilder terms;
    g_variant_builder_init(&terms, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&terms, "s", "meo");
    std::string failure;
    GVariant* reply = shell.call(platform::DesktopSearchProvider::kBusName, platform::DesktopSearchProvider::kShellPath,
                                 "org.gnome.Shell.SearchProvider2", "GetInitialResultSet",
                                 g_variant_new("(@as)", g_variant_builder_end(&terms)), "(as)", &failure);
    ASSERT_TRUE(reply) << failure;
    GVariant* found = g_variant_get_child_value(reply, 0);
    ASSERT_EQ(g_variant_n_children(found), 1u);
    const gchar* id = nullptr;
    g_variant_get_child(found, 0, "&s", &id);
    EXPECT_STREQ(id, "vocab:42");
    g_variant_unref(found);
    g_variant_unref(reply);
}

}  // namespace
}  // namespace velmarin::testing
