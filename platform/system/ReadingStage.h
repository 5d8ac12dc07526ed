#pragma once
// ReadingStage: reads every connection's requests whole before a worker sees them. One thread waits on
// all connections at once (epoll), so a client that sends its request slowly, or sends part of it and
// stops, holds a socket and a buffer but no worker: the workers only ever serve requests that have
// arrived whole, and a few hundred slow clients cannot keep the owner's requests waiting.
// - A request's head and body are counted as they arrive (RequestFraming): past the head's cap it is
//   answered 431, past the body's cap 413, malformed framing 400, at once, and the rest of it is read
//   and dropped for a short while (so the client reads the answer rather than a reset), never kept.
// - Before a body is read, the request's head is screened (a server may refuse a request it would
//   refuse anyway, such as one without its token, without taking its body) and the body is charged to
//   the server's BodyBudget: a body that does not fit is answered 503 with a Retry-After at once and
//   never read. The charge is given back when the request has been served or its connection closed;
//   once a burst of large bodies has all been given back, the heap's free room goes back to the system.
// - A request must arrive whole within the request deadline counted from its first byte; an idle
//   connection waits at most the keep-alive time for the next one. Either way it is closed at the end.
// - A request whole is handed to the workers with exactly its bytes; what came after it (pipelined
//   requests) stays for the next turn, and the connection comes back here when its answer has been
//   written, unless it is to be closed.
// Thread safety: adopt() from any thread; start() and stop() from one thread; the stage's own thread
// owns the connections it waits on, a worker the one it serves.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "system/BodyBudget.h"

namespace velmarin::platform {

class ReadingStage {
public:
    struct Limits {
        std::chrono::milliseconds requestDeadline;
        std::chrono::milliseconds keepAlive;
        std::size_t maxHead;
        std::size_t maxBody;
        std::size_t requestsPerConnection;
        // When set, the body's cap of a request with this head (RequestFraming); else maxBody.
        std::function<std::size_t(std::string_view head)> bodyCapOf{};
        // When set, the whole answer (status line, headers and body) for a head refused before its
        // body is read; nullopt lets the request on.
        std::function<std::optional<std::string>(std::string_view head)> screen{};
        // What the bodies of all connections may hold at once.
        BodyBudget::Limits budget{};
    };
    // Serves one whole request on a worker (`request` holds exactly its bytes; `last`: the connection
    // closes after it); answers whether the connection may carry another request.
    using Serve = std::function<bool(int socket, std::string_view request, bool last)>;
    using Enqueue = std::function<void(std::function<void()>)>;

    ReadingStage(Limits limits, Serve serve, Enqueue enqueue);
    ~ReadingStage();
    ReadingStage(const ReadingStage&) = delete;
    ReadingStage& operator=(const ReadingStage&) = delete;

    void start();
    // A connection just accepted; the stage owns the socket from here.
    void adopt(int socket);
    // Closes every connection waiting here; a connection being served is closed by its worker.
    void stop();

private:
    struct Connection;
    using Held = std::shared_ptr<Connection>;

    void run();
    void take(Held connection);  // into the wait set, from the inbox
    void readFrom(const Held& connection);
    void advance(const Held& connection);
    bool admit(const Held& connection);  // false when refused
    void refuse(const Held& connection, std::string_view answer);
    void handOver(const Held& connection);
    void close(int socket);
    void sweep();
    void giveBack(const Held& connection);  // worker: the answer is written, read the next request

    // Constant after construction.
    const Limits limits_;
    const Serve serve_;
    const Enqueue enqueue_;
    BodyBudget budget_;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: the inbox has something, or the stage stops

    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Guarded by inboxMutex_: connections new or coming back from a worker.
    std::mutex inboxMutex_;
    std::vector<Held> inbox_;
    // The stage's thread only.
    std::unordered_map<int, Held> waiting_;
    std::chrono::steady_clock::time_point lastTrim_{};
};

}  // namespace velmarin::platform
