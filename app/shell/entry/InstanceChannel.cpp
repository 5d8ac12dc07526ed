/*
 * Serves and queries a one-line request and answer protocol over a Unix-domain stream socket found
 * at a file path. A client's request connects, sends one newline-ended line and waits up to 5 s
 * for one answer line. start() claims the path: if something there answers "ping" it gives up with
 * code "running", otherwise it removes the leftover file, binds owner-only and runs serve() on its
 * own thread. stop() ends that thread and removes the file. Each connection carries one request
 * and one answer, then is closed.
 */
#include "shell/entry/InstanceChannel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/AppPaths.h"
#include "system/Log.h"

namespace velmarin {

namespace {

// Longest line read; 4096 bytes without a newline count as no line at all.
constexpr std::size_t kMaxLine = 4096;

Expected<sockaddr_un> addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The comparison is >= because sun_path must also hold the terminating NUL copied below: with
    // Linux's 108-byte sun_path, a 107-character path fits and a 108-character one fails.
    if (text.size() >= sizeof address.sun_path) return fail("path", "socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// Reads one line (without its newline), at most kMaxLine bytes, waiting at most `timeoutMs`.
std::optional<std::string> readLine(int fd, int timeoutMs) {
    std::string line;
    char c = 0;
    while (line.size() < kMaxLine) {
        pollfd ready{fd, POLLIN, 0};
        // The timeout covers each byte's wait, not the whole line; a timeout or poll error yields
        // no line.
        if (poll(&ready, 1, timeoutMs) <= 0) return std::nullopt;
        const ssize_t n = read(fd, &c, 1);
        // At end of stream or on a read error, a partial line that lacks its newline still counts
        // as the answer, and an empty one counts as none.
        if (n <= 0) return line.empty() ? std::nullopt : std::optional(line);
        if (c == '\n') return line;
        line += c;
    }
    return std::nullopt;
}

void writeAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL keeps a peer that closed its end from raising SIGPIPE; the send then fails
        // and the rest of the text is dropped.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::filesystem::path InstanceChannel::defaultPath() { return platform::AppPaths::appFolder() / "velmarin.sock"; }

Expected<std::string> InstanceChannel::request(const std::filesystem::path& path, const std::string& line) {
    auto address = addressOf(path);
    if (!address) return tl::unexpected(address.error());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("socket", std::strerror(errno));
    if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int error = errno;
        close(fd);
        // The code "absent" covers every connect failure, such as no socket file or a file nobody
        // accepts on.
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
    // A live instance answers; a socket file nobody accepts on is a leftover.
    if (std::filesystem::exists(path_)) {
        // Any answer to ping, even "error", proves a live listener; the distinct code lets callers
        // tell this case apart from real failures.
        if (request(path_, "ping")) return fail("running", "another Velmarin is running");
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return fail("socket", std::strerror(errno));
    const mode_t previous = umask(0077);  // owner-only from the moment it exists
    const int bound = bind(listener_, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    umask(previous);
    if (bound != 0 || listen(listener_, 8) != 0) {
        const std::string message = std::strerror(errno);
        close(listener_);
        listener_ = -1;
        return fail("socket", message);
    }
    // The thread uses this, so stop(), which the destructor also runs, must join it before the
    // object goes.
    thread_ = std::thread([this] { serve(); });
    return {};
}

void InstanceChannel::stop() {
    // A listener_ of -1 marks a channel never started or already stopped, which makes repeated
    // calls harmless.
    if (listener_ < 0) return;
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    // The descriptor is closed only after join, so serve() never polls a closed or reused number.
    if (thread_.joinable()) thread_.join();
    close(listener_);
    listener_ = -1;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

void InstanceChannel::serve() {
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        // The 200 ms timeout makes the loop recheck stopping_ about five times a second.
        if (poll(&ready, 1, 200) <= 0) continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        auto line = readLine(client, 2000);
        std::string answer = "error";
        // rfind(…, 0) == 0 is a prefix test: "open abc" hands "abc" to the handler.
        if (line && line->rfind("open ", 0) == 0 && handlers_.open) {
            handlers_.open(line->substr(5));
            answer = "ok";
        } else if (line && *line == "address" && handlers_.address) {
            answer = handlers_.address();
        } else if (line && *line == "ping") {
            answer = "pong";
        } else {
            platform::Log::info("app", "instance channel: unknown request");
        }
        writeAll(client, answer + "\n");
        close(client);
    }
}

}  // namespace velmarin
