#pragma once
// HttpServer: the HTTP library's server with the limits a server that other programs can reach needs,
// which the library leaves out:
// - A request must arrive whole (its line, headers and body) within a deadline counted from its first
//   byte. The library's read timeout restarts with every byte, so a client that sends one byte a second
//   would otherwise hold a worker for as long as it likes, and a few dozen of them would hold them all;
//   a request without the page's token is refused only once its headers are in.
// - The listen backlog is 512: the library's compiled default of 5 drops the connections of a burst of
//   clients, which then wait a second or more for their SYN to be sent again.
// - Requests are served by a fixed number of workers, and an answer that streams for as long as a page
//   is open (server-sent events) need not hold one of them: its handler calls standAside(), another
//   thread takes its place among the workers, and the streaming thread ends with its connection.
// Everything else (routes, keep-alive, the per-read and keep-alive timeouts) is the library's, set the
// library's way. Answers that stream are not cut: the deadline bounds reading a request, not writing its
// answer.
// Thread safety: as the library's server; bind before listen_after_bind on one thread.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace velmarin::platform {

class HttpServer : public httplib::Server {
public:
    HttpServer(std::chrono::milliseconds requestDeadline, std::size_t workers);

    // From a handler: this request will hold its thread for long (a stream), so another thread joins
    // the workers in its place; this one ends when the request does. Elsewhere it does nothing.
    static void standAside();

    // The library's bind_to_any_port / bind_to_port with the backlog above; the port, or -1.
    int bindAnyPort(const std::string& host);
    int bindPort(const std::string& host, int port);

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds requestDeadline_;
};

}  // namespace velmarin::platform
