#include "system/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin::platform {

namespace {

constexpr std::size_t kMaxLine = 4096;
// How long one client may take to say its line.
constexpr std::chrono::milliseconds kClientTimeout{500};
// Clients heard at once; past it the one that has waited longest is let go for the newcomer.
constexpr std::size_t kMaxClients = 64;
constexpr int kBacklog = 64;

Expected<sockaddr_un> addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return fail("path", "socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Reads the running instance's answer: one line (without its newline), at most kMaxLine bytes, within
// `timeoutMs` in all.
std::optional<std::string> readLine(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    char buffer[256];
    while (line.size() < kMaxLine) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_PEEK);
        if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
        // Take bytes up to and including a newline, leaving nothing of a later line unread.
        const char* newline = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
        const ssize_t take = newline ? (newline - buffer) + 1 : n;
        if (read(fd, buffer, static_cast<std::size_t>(take)) != take) return std::nullopt;
        line.append(buffer, static_cast<std::size_t>(newline ? take - 1 : take));
        if (newline) return line;
    }
    return std::nullopt;
}

void writeAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::filesystem::path InstanceChannel::defaultPath() { return AppPaths::appFolder() / "velmarin.sock"; }

Expected<std::string> InstanceChannel::request(const std::filesystem::path& path, const std::string& line) {
    auto address = addressOf(path);
    if (!address) return tl::unexpected(address.error());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket", std::strerror(errno));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        close(fd);
        return fail("absent", std::strerror(error));
    }
    writeAll(fd, line + "\n");
    auto answer = readLine(fd, 5000);
    close(fd);
    if (!answer) return fail("answer", "no answer from the running instance");
    return *answer;
}

InstanceChannel::~InstanceChannel() { stop(); }

Expected<void> InstanceChannel::start(Handlers handlers) {
    handlers_ = std::move(handlers);
    if (auto folder = platform::ensureFolder(path_.parent_path()); !folder) return tl::unexpected(folder.error());
    auto address = addressOf(path_);
    if (!address) return tl::unexpected(address.error());
    // A socket file nobody accepts on is a leftover. One that accepts belongs to a running instance,
    // even when it is too busy to answer at once: it is never taken from its owner.
    if (std::filesystem::exists(path_)) {
        auto ping = request(path_, "ping");
        if (ping || ping.error().code != "absent") return fail("running", "another Velmarin is running");
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) return fail("socket", std::strerror(errno));
    const mode_t previous = umask(0077);  // owner-only from the moment it exists
    const int bound = bind(listener_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    umask(previous);
    if (bound != 0 || listen(listener_, kBacklog) != 0) {
        const std::string message = std::strerror(errno);
        close(listener_);
        listener_ = -1;
        return fail("socket", message);
    }
    thread_ = std::thread([this] { serve(); });
    return {};
}

void InstanceChannel::stop() {
    if (listener_ < 0) return;
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
    listener_ = -1;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

// Clients are heard side by side, each until its deadline: one that connects and says nothing holds up
// no other, however many there are.
void InstanceChannel::serve() {
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd;
        std::string line;
        Clock::time_point deadline;
    };
    std::deque<Client> clients;  // oldest first
    auto finish = [this](const Client& client, const std::optional<std::string>& line) {
        writeAll(client.fd, answerTo(line) + "\n");
        close(client.fd);
    };
    std::vector<pollfd> watched;
    while (!stopping_) {
        watched.assign(1, pollfd{listener_, POLLIN, 0});
        auto wait = std::chrono::milliseconds(200);
        const auto now = Clock::now();
        for (const Client& client : clients) {
            watched.push_back({client.fd, POLLIN, 0});
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(std::max(client.deadline - now, Clock::duration::zero())));
        }
        if (poll(watched.data(), watched.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) break;
        // A client is answered once its line has ended (a newline, its hang-up) or cannot end well (its
        // deadline, the cap, an error); a line that did not end well is none.
        std::deque<Client> waiting;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            bool ended = false, whole = false;
            if (watched[i + 1].revents != 0) {
                char buffer[256];
                const ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    client.line.append(buffer, static_cast<std::size_t>(n));
                    const auto newline = client.line.find('\n');
                    if (newline != std::string::npos) client.line.resize(newline);
                    whole = newline != std::string::npos;
                    ended = whole || client.line.size() >= kMaxLine;
                } else if (n == 0) {
                    ended = true;
                    whole = !client.line.empty();
                } else {
                    ended = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
                }
            }
            ended = ended || Clock::now() >= client.deadline;
            if (ended) finish(client, whole ? std::optional(client.line) : std::nullopt);
            else waiting.push_back(std::move(client));
        }
        clients = std::move(waiting);
        if (watched[0].revents == 0) continue;
        for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
            if (clients.size() >= kMaxClients) {
                finish(clients.front(), std::nullopt);
                clients.pop_front();
            }
            clients.push_back({fd, {}, Clock::now() + kClientTimeout});
        }
    }
    for (const Client& client : clients) close(client.fd);
}

std::string InstanceChannel::answerTo(const std::optional<std::string>& line) const {
    if (line && line->rfind("open ", 0) == 0 && handlers_.open) {
        handlers_.open(line->substr(5));
        return "ok";
    }
    if (line && line->rfind("activity ", 0) == 0 && handlers_.activity) {
        handlers_.activity(line->substr(9));
        return "ok";
    }
    if (line && *line == "handover" && handlers_.handOver) {
        handlers_.handOver();
        return "ok";
    }
    if (line && *line == "address" && handlers_.address) return handlers_.address();
    if (line && *line == "ping") return "pong";
    Log::info("app", "instance channel: unknown request");
    return "error";
}

}  // namespace velmarin::platform
