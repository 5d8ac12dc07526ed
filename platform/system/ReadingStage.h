#pragma once
// ReadingStage: reads every connection's requests whole before a worker sees them. One thread waits on
// all connections at once (epoll), so a client that sends its request slowly, or sends part of it and
// stops, holds a socket and a buffer but no worker: the workers only ever serve requests that have
// arrived whole, and a few hundred slow clients cannot keep the owner's requests waiting.
// - A request's head and body are counted as they arrive (RequestFraming): past the head's cap it is
//   answered 431, past the body's cap 413, malformed framing 400, at once, and the rest of it is read
//   and dropped for a short while (so the client reads the answer rather than a reset), never kept.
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
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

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
    void refuse(const Held& connection, const char* answer);
    void handOver(const Held& connection);
    void close(int socket);
    void sweep();
    void giveBack(const Held& connection);  // worker: the answer is written, read the next request

    // Constant after construction.
    const Limits limits_;
    const Serve serve_;
    const Enqueue enqueue_;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: the inbox has something, or the stage stops

    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Guarded by inboxMutex_: connections new or coming back from a worker.
    std::mutex inboxMutex_;
    std::vector<Held> inbox_;
    // The stage's thread only.
    std::unordered_map<int, Held> waiting_;
};

}  // namespace velmarin::platform
