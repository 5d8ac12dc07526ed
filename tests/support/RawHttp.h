#pragma once
// RawHttp: HTTP written by hand over loopback, for the bytes a library would never send. exchangeRaw is
// the client side (a trailer holding a NUL, a request pipelined behind a refused one); HandWrittenServer
// the server side (a reply that declares 4 GB and streams, a compressed body the test made).
// Thread safety: exchangeRaw from any thread; a HandWrittenServer answers on its own thread, one
// connection at a time, and bytesSent() may be read from any thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace velmarin::testing {

// What the server said on one connection until it closed it or the wait passed, and whether it closed it.
struct RawEnding {
    std::string said;
    bool closed = false;

    // How many answers with `status` (a status line "HTTP/1.1 <status> ") it holds.
    std::size_t answers(int status) const;
};

// Sends `bytes` on a new connection to 127.0.0.1:`port` and reads until the server closes it or `wait`
// passes.
RawEnding exchangeRaw(int port, std::string_view bytes, std::chrono::milliseconds wait);
// Reads what the server says on a connected `socket` until it closes it or `wait` passes; the socket is
// left open for the caller to close.
RawEnding readRaw(int socket, std::chrono::milliseconds wait);

// Endings of a chunked body after its last chunk's size line (trailer lines and the empty line after
// them): each server refuses those it must not read past (400, the connection closed, so a request
// pipelined behind is never answered) and reads past the well-formed ones (both requests served).
struct TrailerCase {
    const char* name;
    std::string ending;
    bool served;
};
const std::vector<TrailerCase>& trailerCases();

class HandWrittenServer {
public:
    // Sends bytes to the client; false once it is gone.
    using Send = std::function<bool(std::string_view bytes)>;
    // Writes a whole reply (status line, headers and body) for one request.
    using Answer = std::function<void(const Send& send)>;

    // Each connection's request is read whole (its head and a body of its Content-Length), answered, and
    // the connection closed.
    explicit HandWrittenServer(Answer answer);
    ~HandWrittenServer();
    HandWrittenServer(const HandWrittenServer&) = delete;
    HandWrittenServer& operator=(const HandWrittenServer&) = delete;

    // http://127.0.0.1:<port>/api/v1
    std::string base() const;
    // Every byte the client took, over all connections so far.
    std::size_t bytesSent() const { return sent_; }

private:
    void serve(int connection);

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace velmarin::testing
