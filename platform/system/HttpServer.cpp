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
#include <thread>

namespace velmarin::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBacklog = 512;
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

// One connection's stream: reads are buffered (the library reads request lines a byte at a time) and
// stop at the current request's deadline; writes wait for room at most the write timeout each.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, milliseconds readTimeout, milliseconds writeTimeout, const std::atomic<socket_t>& listening)
        : sock_(sock), readTimeout_(readTimeout), writeTimeout_(writeTimeout), listening_(listening) {}

    void startRequest(Clock::time_point deadline) { deadline_ = deadline; }
    bool hasBuffered() const { return offset_ < filled_; }

    bool is_readable() const override {
        return ready(sock_, POLLIN, std::min(deadline_, Clock::now() + readTimeout_), listening_);
    }
    bool is_writable() const override { return ready(sock_, POLLOUT, Clock::now() + writeTimeout_, listening_); }

    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!is_readable()) return -1;
            ssize_t n = 0;
            do n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            offset_ = 0;
            filled_ = static_cast<std::size_t>(n);
        }
        const std::size_t count = std::min(size, filled_ - offset_);
        std::memcpy(ptr, buffer_.data() + offset_, count);
        offset_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t n = 0;
        do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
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
    milliseconds readTimeout_;
    milliseconds writeTimeout_;
    const std::atomic<socket_t>& listening_;
    Clock::time_point deadline_ = Clock::time_point::max();
    std::array<char, 4096> buffer_{};
    std::size_t offset_ = 0;
    std::size_t filled_ = 0;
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

}  // namespace

HttpServer::HttpServer(milliseconds requestDeadline, std::size_t workers) : requestDeadline_(requestDeadline) {
    new_task_queue = [workers] { return new WorkerPool(workers); };
}

void HttpServer::standAside() {
    if (WorkerPool::current) WorkerPool::current->standAside();
}

int HttpServer::bindAnyPort(const std::string& host) {
    const int port = bind_to_any_port(host);
    if (port <= 0) return -1;
    // Listening again on a listening socket only changes its backlog.
    ::listen(svr_sock_, kBacklog);
    return port;
}

int HttpServer::bindPort(const std::string& host, int port) {
    if (!bind_to_port(host, port)) return -1;
    ::listen(svr_sock_, kBacklog);
    return port;
}

// The library's keep-alive loop, with one stream per connection whose reads end at each request's deadline.
bool HttpServer::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, timeout(read_timeout_sec_, read_timeout_usec_), timeout(write_timeout_sec_, write_timeout_usec_), svr_sock_);
    const milliseconds keepAlive = std::chrono::seconds(keep_alive_timeout_sec_);
    bool served = false;
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
        // The next request may already be in the buffer (pipelined); otherwise wait for its first byte.
        if (!stream.hasBuffered() && !ready(sock, POLLIN, Clock::now() + keepAlive, svr_sock_)) break;
        stream.startRequest(Clock::now() + requestDeadline_);
        bool closed = false;
        served = process_request(stream, left == 1, closed, nullptr);
        if (!served || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace velmarin::platform
