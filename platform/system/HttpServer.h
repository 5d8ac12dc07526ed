#pragma once
// HttpServer: the HTTP library's server with the limits a server that other programs can reach needs,
// which the library leaves out:
// - A connection holds no worker until its request (line, headers and body) has arrived whole: a
//   reading stage of our own (ReadingStage, one thread over epoll) reads every connection's requests
//   and hands the workers whole ones only, so clients that send slowly cannot hold the workers. A
//   request must arrive within a deadline counted from its first byte, or its connection is closed.
// - Heads and bodies are counted as they arrive, whatever the framing (a length or chunks): past the
//   head's cap (32 KiB) a request is answered 431, past the body's cap (set_payload_max_length) 413,
//   at once and without keeping what it sent. A route that takes files (allowLargerBody) has a cap of its
//   own, granted only to a request whose head the route admits, so a client the route would refuse
//   anyway never makes the server hold more than the ordinary cap.
// - One budget for the bodies of all requests in flight (BodyBudget): a body is charged before it is
//   read, and one that does not fit is answered 503 at once, so a crowd of clients sending large bodies
//   slowly holds at most the budget. A server may also refuse a request on its head alone
//   (refuseBeforeBody), so that a request it would refuse anyway never has its body read.
// - The listen backlog is 512: the library's compiled default of 5 drops the connections of a burst of
//   clients, which then wait a second or more for their SYN to be sent again.
// - Requests are served by a fixed number of workers, and an answer that streams for as long as a page
//   is open (server-sent events) need not hold one of them: its handler calls standAside(), another
//   thread takes its place among the workers, and the streaming thread ends with its connection. Such
//   a stream notices its client's hang-up with peerGone().
// Everything else (routes, keep-alive, the write timeout) is the library's, set the library's way.
// Answers that stream are not cut: the deadline bounds reading a request, not writing its answer.
// Thread safety: as the library's server; bind before listen_after_bind on one thread; one listen per
// server.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/BodyBudget.h"

namespace velmarin::platform {

class HttpServer : public httplib::Server {
public:
    HttpServer(std::chrono::milliseconds requestDeadline, std::size_t workers);
    // Closes a socket bound and never listened on (the library closes it only when it stops listening).
    ~HttpServer() override;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // From a handler: this request will hold its thread for long (a stream), so another thread joins
    // the workers in its place; this one ends when the request does. Elsewhere it does nothing.
    static void standAside();
    // From a handler or its stream: whether the client of the request this thread serves has hung up.
    static bool peerGone();

    // Requests to `path` (the target without its query) may carry a body of up to `cap` bytes when
    // `admits` accepts their head (request line and headers, as sent); others keep the ordinary cap
    // (set_payload_max_length). Before listening.
    void allowLargerBody(std::string path, std::size_t cap, std::function<bool(std::string_view head)> admits);

    // The budget for bodies in flight (before listening); its total is raised to twice the largest
    // cap a route allows, so that one such body always fits beside the small ones.
    void setBodyBudget(BodyBudget::Limits limits) { budget_ = limits; }

    // A whole answer to a request refused on its head alone, before its body is read.
    struct Refusal {
        int status;
        std::string reason;  // the status line's phrase: "Forbidden"
        httplib::Headers headers;
        std::string body;
    };
    // `screen` sees each request's head (request line and headers, as sent) before its body is read;
    // a refusal is answered at once and the connection closed. Before listening.
    void refuseBeforeBody(std::function<std::optional<Refusal>(std::string_view head)> screen) { screen_ = std::move(screen); }

    // The library's bind_to_any_port / bind_to_port with the backlog above; the port, or -1. A port
    // another socket listens on is refused, ours included (the library's SO_REUSEPORT is not set).
    int bindAnyPort(const std::string& host);
    int bindPort(const std::string& host, int port);
    // Why the last bind failed, in words: "the port is in use (another server listens on it)".
    std::string bindFailure() const;

private:
    bool process_and_close_socket(socket_t sock) override;
    bool serve(int sock, std::string_view request, bool last);

    struct LargerBody {
        std::string path;
        std::size_t cap;
        std::function<bool(std::string_view head)> admits;
    };
    std::size_t bodyCapOf(std::string_view head, std::size_t ordinary) const;

    std::chrono::milliseconds requestDeadline_;
    std::vector<LargerBody> largerBodies_;
    BodyBudget::Limits budget_{};
    std::function<std::optional<Refusal>(std::string_view head)> screen_;
    httplib::TaskQueue* stages_ = nullptr;  // the library owns it while listening
    int bindError_ = 0;                     // errno of the last failed bind
};

}  // namespace velmarin::platform
