/*
 * Raw loopback sockets for tests that need bytes a library would not produce. exchangeRaw
 * connects, sends its bytes in one call and hands the socket to readRaw, which collects replies
 * until the peer closes or the deadline passes. HandWrittenServer binds an ephemeral port and
 * accepts on its own thread, one connection at a time. serve() reads each request whole before
 * calling the test's Answer with a Send that counts bytes into `sent_`. The destructor stops that
 * thread through `stopping_`.
 */
#include "RawHttp.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace velmarin::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Port 0 lets the kernel choose a free port; HandWrittenServer relies on this.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

std::size_t RawEnding::answers(int status) const {
    const std::string line = "HTTP/1.1 " + std::to_string(status) + " ";
    std::size_t found = 0;
    // This counts every occurrence of the text in `said`, including any inside a body. The search
    // resumes one byte after each match.
    for (std::size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++found;
    return found;
}

RawEnding exchangeRaw(int port, std::string_view bytes, std::chrono::milliseconds wait) {
    RawEnding ending;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    // MSG_NOSIGNAL turns a peer that has already closed into an error return instead of SIGPIPE. A
    // short send counts as failure, and the socket is closed before the throw.
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        ::close(socket);
        throw std::runtime_error("could not send the request to port " + std::to_string(port));
    }
    ending = readRaw(socket, wait);
    ::close(socket);
    return ending;
}

RawEnding readRaw(int socket, std::chrono::milliseconds wait) {
    RawEnding ending;
    const auto until = Clock::now() + wait;
    while (!ending.closed && Clock::now() < until) {
        pollfd entry{socket, POLLIN, 0};
        // Polling in 20 ms slices rechecks the deadline even while the server stays silent.
        if (::poll(&entry, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        // Both an orderly close (0) and a receive error (-1) end the read as `closed`.
        if (n > 0) ending.said.append(buffer, static_cast<std::size_t>(n));
        else ending.closed = true;
    }
    return ending;
}

HandWrittenServer::HandWrittenServer(Answer answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    // The socket is bound to port 0, and getsockname then reads back the port the kernel gave it.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the hand-written server could not listen");
    port_ = ntohs(address.sin_port);
    // The 20 ms poll lets the loop see `stopping_` soon after the destructor sets it. Each
    // accepted connection is served to completion before the next accept.
    thread_ = std::thread([this] {
        while (!stopping_) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection >= 0) serve(connection);
        }
    });
}

HandWrittenServer::~HandWrittenServer() {
    // The thread is joined before the listener is closed, so it never polls a descriptor that has
    // been freed.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::string HandWrittenServer::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/v1"; }

void HandWrittenServer::serve(int connection) {
    // The whole request first: closing a socket with bytes unread resets the connection, and the
    // client might then never read the reply.
    std::string request;
    std::size_t headEnd = std::string::npos;
    std::size_t whole = std::string::npos;
    char buffer[65536];
    while (whole == std::string::npos || request.size() < whole) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const std::size_t length = request.find("Content-Length: ");
            // The 16 skips "Content-Length: ". The header counts only if it is found before the
            // blank line, and only in this exact spelling; otherwise the body is taken as empty.
            // With `headEnd` 40 and Content-Length 5, `whole` is 49.
            whole = headEnd + 4 + (length < headEnd ? std::strtoull(request.c_str() + length + 16, nullptr, 10) : 0);
        }
    }
    // Send loops over partial sends and adds each accepted chunk to `sent_`. It answers false on
    // the first failed send.
    answer_([this, connection](std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent_ += static_cast<std::size_t>(n);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    });
    ::close(connection);
}

const std::vector<TrailerCase>& trailerCases() {
    // The length argument of 12 keeps the bytes after the embedded NUL, which a plain literal
    // would cut off.
    static const std::vector<TrailerCase> cases = {
        {"a NUL in a trailer", std::string("X-A: a\0b\r\n\r\n", 12), false},
        {"a folded trailer", "X-A: a\r\n b\r\n\r\n", false},
        {"Content-Length in a trailer", "Content-Length: 5\r\n\r\n", false},
        {"Transfer-Encoding in a trailer", "Transfer-Encoding: chunked\r\n\r\n", false},
        {"Host in a trailer", "Host: example.com\r\n\r\n", false},
        {"a trailer without its colon", "X-A a\r\n\r\n", false},
        {"a trailer ended by LF alone", "X-A: a\n\r\n", false},
        {"a bare LF after the last chunk", "\n", false},
        {"spaces for the empty line", "  \r\n", false},
        {"no trailer", "\r\n", true},
        {"a well-formed trailer", "X: y\r\n\r\n", true},
        {"two well-formed trailers", "X: y\r\nX-Checksum: a1\r\n\r\n", true},
    };
    return cases;
}

}  // namespace velmarin::testing
