// The study server's executable keeps its data only in this user's own folders, by the app's rules: no
// home, an app folder that is a link or another user's, or a data folder shared with other users, and
// it refuses to start (status 1, the app's message) before it makes or changes anything. The user with
// no home runs a copy of the server it can reach, wherever the build stands. One data folder serves one
// server: a second on it is refused the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <httplib.h>

#include "ServerProcess.h"
#include "TempFolder.h"

namespace velmarin::testing {
namespace {

namespace fs = std::filesystem;

struct Ending {
    bool exited = false;  // false: still serving after the wait, then stopped
    int status = -1;      // exit status, or 128 + the signal that ended it
    std::string errors;   // what it printed on its error stream
};

// Runs the server with `arguments` under `environment` (or, when given, the copy another user can reach,
// as that user with no groups, in the copy's folder) and waits up to ten seconds for it to end by itself.
Ending runServer(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 const ProgramForAnotherUser* asAnotherUser = nullptr) {
    const std::string executable = asAnotherUser ? asAnotherUser->path().string() : VELMARIN_STUDY_SERVER_EXECUTABLE;
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errors[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        if (asAnotherUser && (::setgroups(0, nullptr) != 0 || ::setgid(kAnotherUser) != 0 || ::setuid(kAnotherUser) != 0 ||
                              ::chdir(asAnotherUser->folder().c_str()) != 0))
            ::_exit(99);
        std::vector<char*> argv{const_cast<char*>(executable.c_str())}, envp;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        for (const auto& variable : environment) envp.push_back(const_cast<char*>(variable.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(98);
    }
    ::close(errors[1]);
    Ending ending;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd readable{errors[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[512];
        const ssize_t n = ::read(errors[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the stream closed: the server ended
        ending.errors.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    for (const auto stop = until + std::chrono::seconds(1); ::waitpid(pid, &status, WNOHANG) == 0;) {
        if (std::chrono::steady_clock::now() > stop) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
            return ending;
        }
        ::usleep(10'000);
    }
    ending.exited = true;
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ending;
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

constexpr const char* kRefused = "velmarin-study-server: không dùng được thư mục dữ liệu: ";

TEST(StudyServerFolders, ARefusedStartSaysWhyAndTouchesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    TempFolder root;
    const std::string rounds = "VELMARIN_STUDY_SERVER_PASSWORD_ROUNDS=1000";
    struct Case {
        const char* name;
        std::function<void(const fs::path& home)> prepare;  // makes the home's velmarin folder as the case has it
        std::vector<std::string> arguments;
        const char* reason;
        fs::path untouched;  // below the home: where nothing may appear
    };
    const std::vector<Case> cases = {
        {"the app folder is a link",
         [](const fs::path& home) {
             fs::create_directory(home / "elsewhere");
             fs::create_directory_symlink(home / "elsewhere", home / "velmarin");
         },
         {"--port", "0"}, "is a symbolic link", "elsewhere/study-server"},
        {"the app folder is another user's, open to all",
         [](const fs::path& home) {
             fs::create_directory(home / "velmarin");
             ::chmod((home / "velmarin").c_str(), 0777);
             giveToAnotherUser(home / "velmarin");
         },
         {"--port", "0"}, "belongs to another user", "velmarin/study-server"},
        {"the data folder is shared and sticky",
         [](const fs::path& home) {
             fs::create_directory(home / "shared");
             ::chmod((home / "shared").c_str(), 01777);
         },
         {"--port", "0", "--data", "shared"}, "is shared with other users (mode 1777)", "shared/study.sqlite"},
    };
    for (const auto& folders : cases) {
        SCOPED_TRACE(folders.name);
        const fs::path home = root / std::to_string(&folders - cases.data());
        fs::create_directory(home);
        folders.prepare(home);
        std::vector<std::string> arguments = folders.arguments;
        for (auto& argument : arguments)
            if (argument == "shared") argument = (home / "shared").string();
        const Ending ending = runServer(arguments, {"VELMARIN_HOME=" + home.string(), "HOME=" + home.string(), rounds});
        EXPECT_TRUE(ending.exited) << "it started";
        EXPECT_EQ(ending.status, 1) << ending.errors;
        EXPECT_EQ(ending.errors.rfind(kRefused, 0), 0u) << ending.errors;
        EXPECT_NE(ending.errors.find(folders.reason), std::string::npos) << ending.errors;
        EXPECT_FALSE(fs::exists(home / folders.untouched)) << "made inside the refused folder";
    }
    EXPECT_EQ(modeOf(root / "2" / "shared"), 01777u) << "the shared folder was narrowed";
}

// A user the password database does not know, started without HOME: there is no home to keep data in.
TEST(StudyServerFolders, AUserWithNoHomeIsRefused) {
    ASSERT_EQ(::getpwuid(kAnotherUser), nullptr) << "uid 4242 has an entry in the password database";
    const ProgramForAnotherUser server(VELMARIN_STUDY_SERVER_EXECUTABLE);
    if (!server.unreachable().empty()) GTEST_SKIP() << server.unreachable();
    const Ending homeless = runServer({"--port", "0"}, {"VELMARIN_STUDY_SERVER_PASSWORD_ROUNDS=1000"}, &server);
    EXPECT_TRUE(homeless.exited) << "it started";
    EXPECT_EQ(homeless.status, 1) << homeless.errors;
    EXPECT_EQ(homeless.errors.rfind(kRefused, 0), 0u) << homeless.errors;
    EXPECT_NE(homeless.errors.find("HOME is not set"), std::string::npos) << homeless.errors;
}

// Each entry of a folder with its size and time of change.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        entries.push_back(entry.path().filename().string() + " " + std::to_string(status.st_size) + " " +
                          std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Two servers on one folder would each keep their own login throttle, giving a guesser each one's free
// failures. A second server, on another port, is refused while the first serves, says why and leaves
// the folder as it was; once the first has stopped, the folder serves a new one.
TEST(StudyServerFolders, OneDataFolderServesOneServer) {
    TempFolder home;
    const std::string data = (home / "data").string();
    const std::string homeVar = "VELMARIN_HOME=" + home.path().string();
    const std::string rounds = "VELMARIN_STUDY_SERVER_PASSWORD_ROUNDS=1000";
    std::vector<char*> environment{const_cast<char*>(homeVar.c_str()), const_cast<char*>(rounds.c_str()), nullptr};
    auto first = std::make_unique<ServerProcess>(VELMARIN_STUDY_SERVER_EXECUTABLE,
                                                 std::vector<const char*>{"velmarin-study-server", "--port", "0", "--data", data.c_str()},
                                                 environment.data());
    ASSERT_GT(first->port(), 0) << first->firstLine();
    const auto before = listing(data);

    const Ending second = runServer({"--port", "0", "--data", data}, {homeVar, "HOME=" + home.path().string(), rounds});
    EXPECT_TRUE(second.exited) << "a second server serves the same folder";
    EXPECT_EQ(second.status, 1) << second.errors;
    EXPECT_EQ(second.errors, "velmarin-study-server: the data folder " + data + " is in use by another study server\n");
    EXPECT_EQ(listing(data), before);
    auto health = httplib::Client("127.0.0.1", first->port()).Get("/api/v1/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << "the first server stopped serving";

    EXPECT_EQ(first->stop(), 0);
    first.reset();
    ServerProcess next(VELMARIN_STUDY_SERVER_EXECUTABLE,
                       std::vector<const char*>{"velmarin-study-server", "--port", "0", "--data", data.c_str()}, environment.data());
    EXPECT_GT(next.port(), 0) << "the folder stayed held: " << next.firstLine();
}

}  // namespace
}  // namespace velmarin::testing
