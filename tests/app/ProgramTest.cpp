// The velmarin program as the desktop and a shell run it: an intent started without a terminal (the
// desktop entry's actions) answers on the desktop's notification service, on a private bus; the
// command line refuses `search --open` without an identifier with its usage, in Vietnamese; settings
// changed just before a stop signal are on disk when the program has ended; a data folder of another
// user, no home at all, or a port another program listens on, stops the start (the last before anything
// is written); the desktop's search starts `velmarin search-provider` on the bus and finds a
// saved item.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// The program serving its page (`--no-browser --port 0` unless `arguments` say otherwise), with no study
// server (a refused port: nothing it starts waits on the network at its stop); when given, the copy another
// user can reach runs instead, as that user (by setpriv) in the copy's folder, and the `unset` variables are
// not passed on.
class Serving {
public:
    explicit Serving(const ProgramForAnotherUser* asAnotherUser = nullptr, const std::vector<std::string>& unset = {},
                     const std::vector<std::string>& arguments = {"--no-browser", "--port", "0"}) {
        std::vector<std::string> words;
        if (asAnotherUser) {
            const std::string id = std::to_string(kAnotherUser);
            words = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", asAnotherUser->path().string()};
        } else {
            words = {VELMARIN_PROGRAM};
        }
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        if (asAnotherUser) posix_spawn_file_actions_addchdir_np(&actions, asAnotherUser->folder().c_str());
        std::vector<std::string> variables{"VELMARIN_SERVER_URL=http://127.0.0.1:9/api/v1"};
        for (char** variable = environ; *variable; ++variable) {
            const std::string_view text(*variable);
            const auto passed = [&](const std::string& name) { return !text.starts_with(name + "="); };
            if (passed("VELMARIN_SERVER_URL") && std::all_of(unset.begin(), unset.end(), passed)) variables.emplace_back(text);
        }
        std::vector<char*> envp;
        for (auto& variable : variables) envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        err_ = err[0];
        // Its first line (the page's address), or all it printed before it ended.
        char buffer[256];
        pollfd ready{.fd = out[0], .events = POLLIN, .revents = 0};
        for (ssize_t n; firstLine.find('\n') == std::string::npos && poll(&ready, 1, 60000) == 1 &&
                        (n = read(out[0], buffer, sizeof buffer)) > 0;)
            firstLine.append(buffer, static_cast<std::size_t>(n));
        close(out[0]);
    }
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;
    ~Serving() { (void)stop(SIGKILL); }

    // Sends `signal` unless the program has ended, waits for its end, and answers its wait status.
    int stop(int signal = SIGTERM) {
        if (pid_ <= 0) return status_;
        kill(pid_, signal);
        waitpid(pid_, &status_, 0);
        pid_ = -1;
        char buffer[4096];
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<std::size_t>(n));
        close(err_);
        return status_;
    }

    std::string firstLine;
    std::string errors;  // what it wrote to stderr, once stopped

private:
    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = -1;
};

TEST(Program, SettingsChangedJustBeforeAStopSignalAreWritten) {
    HomeOverride home;
    // The first start makes the device's identifier, a setting, well under a second before the ready line.
    Serving program;
    const int status = program.stop();
    ASSERT_TRUE(program.firstLine.starts_with("Velmarin: http")) << program.firstLine;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(readText(home.path() / "velmarin/defaults.json").find("velmarin_device_id"), std::string::npos);
}

// Another user made the data folder first (in the shared place the program's home names) and put their
// port and token in it as the page's address: the program does not start, rather than serve the
// learner's page where that user holds the token.
TEST(Program, ADataFolderOfAnotherUserStopsTheStart) {
    HomeOverride home;
    const std::string token = "0123456789abcdef0123456789abcdef";
    writeText(home.path() / "velmarin" / "page_address.json", R"({"port": 41234, "token": ")" + token + R"("})");
    if (!giveToAnotherUser(home.path() / "velmarin")) GTEST_SKIP() << "only root can make a folder of another user";
    Serving program;
    const int status = program.stop();
    EXPECT_EQ(program.firstLine.find(token), std::string::npos) << "served with the planted token: " << program.firstLine;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(program.errors.find("velmarin: không dùng được thư mục dữ liệu:"), std::string::npos) << program.errors;
    EXPECT_NE(program.errors.find("belongs to another user"), std::string::npos) << program.errors;
}

// A port asked for that another program listens on: the start is refused before the program writes
// anything (vault, settings, the notifications' schedule), so a mistyped port leaves no trace.
TEST(Program, ATakenPortRefusesTheStartBeforeAnythingIsWritten) {
    HomeOverride home;
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    Serving program(nullptr, {}, {"--no-browser", "--port", port});
    const int status = program.stop();
    ::close(taken);
    EXPECT_EQ(program.firstLine, "") << "it served its page";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(program.errors.find("velmarin: không mở được cổng trên 127.0.0.1:" + port + "\n"), std::string::npos) << program.errors;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        if (!entry.is_directory()) written.push_back(entry.path().lexically_relative(home.path()).string());
    EXPECT_EQ(written, std::vector<std::string>{});
}

// Started without HOME by a user the password database does not know, the program has no home: it does
// not start, rather than keep the learner's data in a shared place such as the temporary folder.
TEST(Program, WithoutAHomeTheProgramDoesNotStart) {
    const ProgramForAnotherUser homeless(VELMARIN_PROGRAM);
    if (!homeless.unreachable().empty()) GTEST_SKIP() << homeless.unreachable();
    Serving program(&homeless, {"HOME", "VELMARIN_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"});
    const int status = program.stop();
    EXPECT_EQ(program.firstLine, "") << "it served its page";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(program.errors.find("velmarin: không dùng được thư mục dữ liệu: HOME is not set and the password database has no home"),
              std::string::npos)
        << program.errors;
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
