/*
 * Runs one epoll thread that reads adopted connections until RequestFraming finds a whole request,
 * then hands the connection to a worker through enqueue_. New connections and connections coming
 * back from a worker pass through inbox_ under inboxMutex_, and an eventfd write wakes the loop to
 * take them. Each read appends to the connection's buffer and runs advance. advance either screens
 * the head and charges the body to the BodyBudget, or refuses with a fixed answer and lingers. A
 * sweep every kSweep closes connections past their deadline and trims the heap when the budget
 * allows. adopt and giveBack write to the eventfd that start creates, and stop joins the thread
 * before closing what is left.
 */
#include "system/ReadingStage.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "system/ClientKey.h"
#include "system/Log.h"
#include "system/RequestFraming.h"

namespace velmarin::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often deadlines are looked at; a deadline may be overrun by this much.
constexpr milliseconds kSweep{50};
// After a refusal, the rest of the request is read and dropped for this long (or this much), so the
// client reads the answer instead of a reset; then the connection is closed.
constexpr milliseconds kLinger{500};
// The byte side of kLinger: a lingering connection that sends more than 8 MiB is closed before its
// deadline.
constexpr std::size_t kMaxDropped = 8 * 1024 * 1024;
// Each recv reads at most this into a stack array; handOver also uses it to decide when an idle
// buffer is shrunk.
constexpr std::size_t kReadSize = 64 * 1024;
// The heap's free room goes back to the system at most this often, however bursts come and go.
constexpr std::chrono::seconds kTrimEvery{1};

// Sent when RequestFraming reports a client waiting on Expect: 100-continue, so that the client
// sends its body.
const char* const kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// Each refusal has no body and says Connection: close, since the write side is shut right after it
// is sent.
const char* const kBad = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const char* const kHeadTooLarge = "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const char* const kBodyTooLarge = "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
const char* const kNoRoom = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

// One client's state, shared through shared_ptr between the stage's thread and the worker serving
// it. It leaves waiting_ and epoll before it is enqueued, so only one of them uses it at a time.
struct ReadingStage::Connection {
    Connection(int s, const Limits& limits, BodyBudget& b)
        : socket(s), client(peerClientKey(s)), framing(limits.maxHead, limits.maxBody, limits.bodyCapOf), budget(b) {}
    // The buffer goes before its charge, so that a trim the release allows finds its room free.
    ~Connection() {
        std::string().swap(buffer);
        budget.release(charge, client);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int socket;
    std::string client;
    std::string buffer;  // the current request from its first byte, and whatever followed it
    RequestFraming framing;
    // Read by sweep. It is set to the request deadline on a request's first byte, to keepAlive
    // when the connection is idle, and to kLinger after a refusal.
    Clock::time_point deadline{};
    // Requests handed to serve_ so far, counted against requestsPerConnection.
    std::size_t served = 0;
    bool lingering = false;
    // Bytes read and thrown away while lingering.
    std::size_t dropped = 0;
    bool screened = false;  // the current request's head
    BodyBudget& budget;
    BodyBudget::Charge charge;  // the current request's body
};

ReadingStage::ReadingStage(Limits limits, Serve serve, Enqueue enqueue)
    : limits_(limits), serve_(std::move(serve)), enqueue_(std::move(enqueue)), budget_(limits_.budget) {}

ReadingStage::~ReadingStage() { stop(); }

void ReadingStage::start() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    // EFD_NONBLOCK keeps run's read from blocking when the counter was already drained.
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    // Started last, since run uses both epoll_ and wake_.
    thread_ = std::thread([this] { run(); });
}

void ReadingStage::stop() {
    // A stage never started, or already stopped, has nothing to do, so the destructor's call is
    // harmless.
    if (!thread_.joinable()) return;
    stopping_ = true;
    const std::uint64_t one = 1;
    // The write wakes epoll_wait at once instead of after up to kSweep.
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    thread_.join();
    // After join no other thread touches waiting_, so it needs no lock. The inbox is locked
    // because adopt and giveBack may still run.
    for (auto& [socket, connection] : waiting_) close(socket);
    waiting_.clear();
    std::lock_guard lock(inboxMutex_);
    for (const Held& connection : inbox_) close(connection->socket);
    inbox_.clear();
    ::close(epoll_);
    ::close(wake_);
}

void ReadingStage::adopt(int socket) {
    // The stage's single thread must never block on one client, so the socket is made non-blocking
    // first.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    auto connection = std::make_shared<Connection>(socket, limits_, budget_);
    // A new connection waits at most keepAlive for its first byte.
    connection->deadline = Clock::now() + limits_.keepAlive;
    {
        std::lock_guard lock(inboxMutex_);
        // stopping_ is checked under the inbox lock: either the connection is pushed before stop
        // empties the inbox, or it is closed here.
        if (stopping_) {
            close(socket);
            return;
        }
        inbox_.push_back(std::move(connection));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
}

void ReadingStage::giveBack(const Held& connection) {
    {
        std::lock_guard lock(inboxMutex_);
        if (!stopping_) {
            inbox_.push_back(connection);
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
            return;
        }
    }
    close(connection->socket);
}

void ReadingStage::run() {
    std::array<epoll_event, 256> events{};
    auto nextSweep = Clock::now() + kSweep;
    while (!stopping_) {
        // The kSweep timeout brings the loop round for deadlines even when no traffic comes.
        const int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), static_cast<int>(kSweep.count()));
        // On EINTR ready is negative, so the loop below does nothing and the wait starts again.
        if (ready < 0 && errno != EINTR) {
            Log::error("http", std::string("waiting on connections failed: ") + std::strerror(errno));
            break;
        }
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == wake_) {
                std::uint64_t count = 0;
                // The read resets the counter, and one wake may stand for several pushes, so the
                // whole inbox is swapped out and taken outside the lock.
                [[maybe_unused]] auto read = ::read(wake_, &count, sizeof count);
                std::vector<Held> arrived;
                {
                    std::lock_guard lock(inboxMutex_);
                    arrived.swap(inbox_);
                }
                for (Held& connection : arrived) take(std::move(connection));
                continue;
            }
            // An fd no longer in waiting_ was closed or handed over earlier in this batch, and its
            // event is ignored.
            auto found = waiting_.find(fd);
            // The copy keeps the connection alive even when readFrom erases it from waiting_.
            if (found != waiting_.end()) readFrom(Held(found->second));
        }
        if (Clock::now() >= nextSweep) {
            sweep();
            nextSweep = Clock::now() + kSweep;
        }
    }
}

void ReadingStage::take(Held connection) {
    const int socket = connection->socket;
    epoll_event event{};
    // With EPOLLRDHUP a peer's close wakes the loop; recv then returns 0 and the connection is
    // closed.
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = socket;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
        Log::error("http", std::string("cannot wait on a connection: ") + std::strerror(errno));
        close(socket);
        return;
    }
    waiting_.emplace(socket, connection);
    // A connection back from a worker may hold the next request already (pipelined).
    if (!connection->buffer.empty()) {
        connection->deadline = Clock::now() + limits_.requestDeadline;
        advance(connection);
    } else if (connection->served > 0) {
        connection->deadline = Clock::now() + limits_.keepAlive;
    }
}

void ReadingStage::readFrom(const Held& connection) {
    std::array<char, kReadSize> chunk;
    const ssize_t n = ::recv(connection->socket, chunk.data(), chunk.size(), 0);
    // A spurious wake or an interrupted recv leaves the connection waiting.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // 0 is the peer's close, and any other error ends the connection too.
    if (n <= 0) {
        waiting_.erase(connection->socket);
        close(connection->socket);
        return;
    }
    const auto count = static_cast<std::size_t>(n);
    if (connection->lingering) {
        connection->dropped += count;
        // For example, a client still sending a 20 MiB body after a 413 is closed once about 8 MiB
        // has been dropped, without waiting for kLinger.
        if (connection->dropped > kMaxDropped) {
            waiting_.erase(connection->socket);
            close(connection->socket);
        }
        return;
    }
    // The request deadline runs from a request's first byte, so it is set only when the buffer was
    // empty.
    if (connection->buffer.empty()) connection->deadline = Clock::now() + limits_.requestDeadline;
    connection->buffer.append(chunk.data(), count);
    advance(connection);
}

void ReadingStage::advance(const Held& connection) {
    const RequestFraming::State state = connection->framing.scan(connection->buffer);
    // admit runs only on scans that leave a request incomplete or complete; a refused state goes
    // straight to refuse.
    if ((state == RequestFraming::State::incomplete || state == RequestFraming::State::complete) && !admit(connection)) return;
    switch (state) {
        case RequestFraming::State::incomplete:
            // continueSent clears the want, so 100 Continue is sent at most once per request.
            if (connection->framing.wantsContinue()) {
                ::send(connection->socket, kContinue, std::strlen(kContinue), MSG_NOSIGNAL | MSG_DONTWAIT);
                connection->framing.continueSent();
            }
            return;
        case RequestFraming::State::complete: return handOver(connection);
        case RequestFraming::State::bad: return refuse(connection, kBad);
        case RequestFraming::State::headTooLarge: return refuse(connection, kHeadTooLarge);
        case RequestFraming::State::bodyTooLarge: return refuse(connection, kBodyTooLarge);
    }
}

// The head screened once, and the body charged before any more of it is read: a declared length whole
// (so the buffer is sized once, not doubled as it fills), chunks as they come.
bool ReadingStage::admit(const Held& connection) {
    const RequestFraming& framing = connection->framing;
    // Until the head is whole there is nothing to screen or charge.
    if (!framing.headRead()) return true;
    if (!connection->screened) {
        connection->screened = true;
        if (limits_.screen) {
            if (auto answer = limits_.screen(std::string_view(connection->buffer.data(), framing.headLength()))) {
                refuse(connection, *answer);
                return false;
            }
        }
    }
    // A declared 1 MiB body is charged 1 MiB as soon as the head is read. A chunked body with 300
    // KiB arrived is charged 300 KiB and grown as more comes. arrived counts every buffered byte
    // after the head, chunk framing included.
    const auto declared = framing.declaredBody();
    const std::size_t arrived = connection->buffer.size() - framing.headLength();
    const std::size_t body = declared ? *declared : arrived;
    // Already charged enough, so the budget is not asked.
    if (body <= connection->charge.bytes) return true;
    if (!budget_.grow(connection->charge, connection->client, body)) {
        refuse(connection, kNoRoom);
        return false;
    }
    // Sized once for the whole declared request, so the appends in readFrom do not reallocate.
    if (declared) connection->buffer.reserve(framing.headLength() + *declared);
    return true;
}

void ReadingStage::refuse(const Held& connection, std::string_view answer) {
    ::send(connection->socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(connection->socket, SHUT_WR);
    connection->lingering = true;
    // The buffer's memory is given up at once; lingering bytes are only counted, never stored.
    connection->buffer.clear();
    connection->buffer.shrink_to_fit();
    budget_.release(connection->charge, connection->client);
    connection->deadline = Clock::now() + kLinger;
}

void ReadingStage::handOver(const Held& connection) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, connection->socket, nullptr);
    waiting_.erase(connection->socket);
    enqueue_([this, connection] {
        const std::size_t length = connection->framing.end();
        // With requestsPerConnection at 100, the 100th request is served with last true and the
        // connection closes after it.
        const bool last = ++connection->served >= limits_.requestsPerConnection;
        const bool again = serve_(connection->socket, std::string_view(connection->buffer.data(), length), last);
        if (!again || last) return close(connection->socket);
        // Only the served request's bytes go; a pipelined request behind it stays for take to
        // scan.
        connection->buffer.erase(0, length);
        // An idle connection keeps no room a large body needed.
        if (connection->buffer.capacity() > 2 * kReadSize && connection->buffer.size() < kReadSize) connection->buffer.shrink_to_fit();
        // The charge goes back here, and admit charges the next request anew.
        budget_.release(connection->charge, connection->client);
        // A fresh framing is needed, because a finished one keeps answering its last state.
        connection->framing = RequestFraming(limits_.maxHead, limits_.maxBody, limits_.bodyCapOf);
        connection->screened = false;
        giveBack(connection);
    });
}

void ReadingStage::sweep() {
    const auto now = Clock::now();
    std::vector<int> expired;
    for (const auto& [socket, connection] : waiting_)
        if (now >= connection->deadline) expired.push_back(socket);
    for (int socket : expired) {
        waiting_.erase(socket);
        close(socket);
    }
    // The buffers of a burst of large bodies are freed into the heap, which keeps the room for reuse;
    // once all of them are back, the room goes back to the system, so an attack does not leave the
    // server large for good.
    if (now - lastTrim_ >= kTrimEvery && budget_.trimDue()) {
        ::malloc_trim(0);
        lastTrim_ = now;
    }
}

// Shutdown ends the connection even if another descriptor still refers to the socket.
void ReadingStage::close(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

}  // namespace velmarin::platform
