#include "system/UrlOpener.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "system/AppPaths.h"

extern char** environ;

namespace velmarin::platform {
namespace {

constexpr int kAnswerTimeoutMs = 5000;

enum class Delivery { taken, nobodyListens, noAnswer };

// One request on the instance socket: "open <url>\n", answered "ok\n".
Delivery deliver(const std::filesystem::path& socketPath, const std::string& url) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof address.sun_path) return Delivery::nobodyListens;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Delivery::nobodyListens;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return Delivery::nobodyListens;
    }
    const std::string line = "open " + url + "\n";
    std::size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    char buffer[64];
    while (answer.find('\n') == std::string::npos && answer.size() < 256) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer.starts_with("ok\n") ? Delivery::taken : Delivery::noAnswer;
}

Expected<void> startProgram(const std::filesystem::path& program, const std::string& url) {
    const std::string file = program.string();
    std::vector<char*> argv{const_cast<char*>(file.c_str()), const_cast<char*>("open"), const_cast<char*>(url.c_str()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const bool bare = file.find('/') == std::string::npos;
    const int spawned = bare ? posix_spawnp(&child, file.c_str(), &actions, &attributes, argv.data(), environ)
                             : posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return fail("spawn", "cannot start " + file + ": " + std::strerror(spawned));
    // It runs as long as the application does; whoever waits for it keeps it from lingering as a zombie.
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return {};
}

}  // namespace

UrlOpener::Options UrlOpener::defaults(std::filesystem::path program) {
    return {AppPaths::appFolder() / "velmarin.sock", std::move(program)};
}

bool UrlOpener::accepts(const std::string& url) {
    constexpr std::string_view scheme = "velmarin:";
    if (url.size() <= scheme.size() || url.size() > kMaxURLBytes) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

Expected<void> UrlOpener::open(const std::string& url, const Options& options) {
    if (!accepts(url)) return fail("refused", "only velmarin: links are opened");
    switch (deliver(options.socket, url)) {
        case Delivery::taken: return {};
        case Delivery::noAnswer: return fail("answer", "the running application did not take " + url);
        case Delivery::nobodyListens: break;
    }
    return startProgram(options.program, url);
}

}  // namespace velmarin::platform
