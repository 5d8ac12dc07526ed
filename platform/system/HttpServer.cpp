#include "system/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "system/ReadingStage.h"

namespace velmarin::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBacklog = 512;
// The largest request head (its line and headers): a browser's or a program's is a few hundred bytes.
constexpr std::size_t kMaxHead = 32 * 1024;
// Waits are cut into slices this long, so that a stopping server's workers notice it soon.
constexpr milliseconds kSlice{100};

template <class Seconds, class Micros>
milliseconds timeout(Seconds seconds, Micros micros) {
    return std::chrono::duration_cast<milliseconds>(std::chrono::seconds(seconds) + std::chrono::microseconds(micros));
}

// Waits until `sock` is ready for `events` (or has failed, which the next call reports), until `until`
// or until the server stops.
bool ready(socket_t sock, short events, Clock::time_point until, const std::atomic<socket_t>& listening) {
    for (;;) {
        if (listening == INVALID_SOCKET) return false;
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{sock, events, 0};
        const int n = ::poll(&entry, 1, static_cast<int>(std::min(left, kSlice).count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

void describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// One request's stream on a worker: reads come from the request's bytes, which the reading stage has
// read whole (nothing past them: a request cannot read into the next one); writes go to the socket and
// wait for room at most the write timeout each.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(socket_t sock, std::string_view request, milliseconds writeTimeout, const std::atomic<socket_t>& listening)
        : sock_(sock), request_(request), writeTimeout_(writeTimeout), listening_(listening) {}

    bool is_readable() const override { return offset_ < request_.size(); }
    bool is_writable() const override { return ready(sock_, POLLOUT, Clock::now() + writeTimeout_, listening_); }

    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = std::min(size, request_.size() - offset_);
        std::memcpy(ptr, request_.data() + offset_, count);
        offset_ += count;
        return static_cast<ssize_t>(count);
    }

    // The socket does not block (the reading stage waits on it): a full send buffer answers 0, and the
    // library's write loop comes back here to wait for room.
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n = 0;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    socket_t sock_;
    std::string_view request_;
    std::size_t offset_ = 0;
    milliseconds writeTimeout_;
    const std::atomic<socket_t>& listening_;
};

// The workers: detached threads taking connections in turn. One whose connection stands aside is
// replaced at once and ends with that connection; shutdown waits until every thread has ended.
class WorkerPool final : public httplib::TaskQueue {
public:
    explicit WorkerPool(std::size_t workers) {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < workers; ++i) spawn();
    }
    ~WorkerPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        ready_.notify_all();
        ended_.wait(lock, [this] { return threads_ == 0; });
    }

    void standAside() {
        if (leaving_) return;
        leaving_ = true;
        std::lock_guard lock(mutex_);
        if (!stopping_) spawn();
    }

    // The pool whose thread runs this, if any.
    static thread_local WorkerPool* current;

private:
    void spawn() {  // under mutex_
        ++threads_;
        std::thread([this] { run(); }).detach();
    }

    void run() {
        current = this;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) break;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
            if (leaving_) break;
        }
        current = nullptr;
        std::lock_guard lock(mutex_);
        if (--threads_ == 0) ended_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> jobs_;
    std::size_t threads_ = 0;
    bool stopping_ = false;
    static thread_local bool leaving_;
};

thread_local WorkerPool* WorkerPool::current = nullptr;
thread_local bool WorkerPool::leaving_ = false;

// The socket of the request this thread serves, for peerGone().
thread_local socket_t servedSocket = INVALID_SOCKET;

// What the library takes for its task queue: the listener's job (handing a new connection on) runs at
// once on the listener's thread; the reading stage and the workers behind it serve the requests.
class Stages final : public httplib::TaskQueue {
public:
    Stages(ReadingStage::Limits limits, ReadingStage::Serve serve, std::size_t workers)
        : workers_(workers), reading_(limits, std::move(serve), [this](std::function<void()> job) { workers_.enqueue(std::move(job)); }) {
        reading_.start();
    }
    ~Stages() override { shutdown(); }

    void enqueue(std::function<void()> job) override { job(); }
    void shutdown() override {
        reading_.stop();
        workers_.shutdown();
    }

    ReadingStage& reading() { return reading_; }

private:
    WorkerPool workers_;
    ReadingStage reading_;
};

// An answer as sent on the wire; the connection closes after it.
std::string rawAnswer(const HttpServer::Refusal& refusal) {
    std::string text = "HTTP/1.1 " + std::to_string(refusal.status) + " " + refusal.reason + "\r\n";
    for (const auto& [name, value] : refusal.headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(refusal.body.size()) + "\r\nConnection: close\r\n\r\n" + refusal.body;
    return text;
}

}  // namespace

HttpServer::HttpServer(milliseconds requestDeadline, std::size_t workers) : requestDeadline_(requestDeadline) {
    // The library's own option is SO_REUSEPORT, with which a second server of this user binds the port
    // one already listens on and the kernel splits the clients between the two. SO_REUSEADDR alone
    // still lets a restarted server bind while its last connections linger.
    set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    new_task_queue = [this, workers]() -> httplib::TaskQueue* {
        ReadingStage::Limits limits{requestDeadline_, std::chrono::seconds(keep_alive_timeout_sec_), kMaxHead,
                                    payload_max_length_, keep_alive_max_count_};
        if (!largerBodies_.empty()) {
            const std::size_t ordinary = payload_max_length_;
            limits.bodyCapOf = [this, ordinary](std::string_view head) { return bodyCapOf(head, ordinary); };
            // The reading stage has applied each request's own cap by the time the library reads the
            // body, so the library's check must let the largest through.
            for (const LargerBody& route : largerBodies_) payload_max_length_ = std::max(payload_max_length_, route.cap);
        }
        limits.budget = budget_;
        for (const LargerBody& route : largerBodies_) limits.budget.total = std::max(limits.budget.total, 2 * route.cap);
        if (screen_)
            limits.screen = [this](std::string_view head) -> std::optional<std::string> {
                auto refusal = screen_(head);
                if (!refusal) return std::nullopt;
                return rawAnswer(*refusal);
            };
        auto* stages = new Stages(limits, [this](int sock, std::string_view request, bool last) { return serve(sock, request, last); }, workers);
        stages_ = stages;
        return stages;
    };
}

void HttpServer::allowLargerBody(std::string path, std::size_t cap, std::function<bool(std::string_view head)> admits) {
    largerBodies_.push_back({std::move(path), cap, std::move(admits)});
}

std::size_t HttpServer::bodyCapOf(std::string_view head, std::size_t ordinary) const {
    // The target is the request line's second word; its path ends at the query.
    const std::size_t start = head.find(' ');
    if (start == std::string_view::npos) return ordinary;
    const std::size_t end = head.find_first_of(" ?\r\n", start + 1);
    if (end == std::string_view::npos) return ordinary;
    const std::string_view path = head.substr(start + 1, end - start - 1);
    for (const LargerBody& route : largerBodies_)
        if (path == route.path && route.admits(head)) return route.cap;
    return ordinary;
}

void HttpServer::standAside() {
    if (WorkerPool::current) WorkerPool::current->standAside();
}

bool HttpServer::peerGone() {
    if (servedSocket == INVALID_SOCKET) return false;
    pollfd entry{servedSocket, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

HttpServer::~HttpServer() {
    // A start that failed after its bind would otherwise keep the port taken for the process's life.
    if (!is_running() && svr_sock_ != INVALID_SOCKET) {
        ::close(svr_sock_);
        svr_sock_ = INVALID_SOCKET;
    }
}

int HttpServer::bindAnyPort(const std::string& host) {
    errno = 0;
    const int port = bind_to_any_port(host);
    bindError_ = port <= 0 ? errno : 0;
    if (port <= 0) return -1;
    // Listening again on a listening socket only changes its backlog.
    ::listen(svr_sock_, kBacklog);
    return port;
}

int HttpServer::bindPort(const std::string& host, int port) {
    errno = 0;
    const bool bound = bind_to_port(host, port);
    bindError_ = bound ? 0 : errno;
    if (!bound) return -1;
    ::listen(svr_sock_, kBacklog);
    return port;
}

// The listener's thread: the connection waits in the reading stage until a request has arrived whole.
bool HttpServer::process_and_close_socket(socket_t sock) {
    static_cast<Stages*>(stages_)->reading().adopt(sock);
    return true;
}

// A worker: one whole request, answered.
bool HttpServer::serve(int sock, std::string_view request, bool last) {
    RequestStream stream(sock, request, timeout(write_timeout_sec_, write_timeout_usec_), svr_sock_);
    servedSocket = sock;
    bool closed = false;
    const bool served = process_request(stream, last, closed, nullptr);
    servedSocket = INVALID_SOCKET;
    return served && !closed;
}

std::string HttpServer::bindFailure() const {
    if (bindError_ == EADDRINUSE) return "the port is in use (another server listens on it)";
    return bindError_ ? std::strerror(bindError_) : "the address cannot be used";
}

}  // namespace velmarin::platform
