// The guarded server over loopback: a request that trickles in is cut at its deadline, requests that
// arrive in time are served (pipelined ones too), a burst of connections is queued, not dropped, and
// large bodies past the budget are refused on their head.
#include "system/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RawHttp.h"

using velmarin::platform::HttpServer;
using velmarin::testing::RawEnding;
using velmarin::testing::readRaw;
using velmarin::testing::TrailerCase;
using velmarin::testing::trailerCases;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A connection to the server on 127.0.0.1, from `source` (another loopback address) when given.
int connectTo(int port, bool blocking = true, const char* source = nullptr) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (source) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (blocking) {
        EXPECT_EQ(result, 0);
    }
    return socket;
}

void sendAll(int socket, std::string_view text) {
    ASSERT_EQ(::send(socket, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads until `count` answers (their headers and the body "ok") have arrived, or a second passes; how many did.
std::size_t readAnswers(int socket, std::size_t count) {
    std::string received;
    const auto until = Clock::now() + 1s;
    auto whole = [&] {
        std::size_t found = 0;
        for (std::size_t at = received.find("\r\n\r\nok"); at != std::string::npos; at = received.find("\r\n\r\nok", at + 1)) ++found;
        return found;
    };
    while (whole() < count && Clock::now() < until) {
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return whole();
}

// Everything the socket says until the server closes it or `wait` passes.
std::string readUntilClosed(int socket, std::chrono::milliseconds wait) {
    std::string received;
    const auto until = Clock::now() + wait;
    while (Clock::now() < until) {
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

constexpr std::size_t kCap = 64 * 1024;

class HttpServerTest : public ::testing::Test {
protected:
    HttpServer server{300ms, 2};
    std::atomic<bool> streaming{true};
    std::thread thread;
    int port = 0;

    void SetUp() override {
        server.set_read_timeout(5, 0);
        server.set_keep_alive_timeout(5);
        server.set_payload_max_length(kCap);
        server.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
        server.Post("/", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("ok " + std::to_string(request.body.size()), "text/plain");
        });
        // A route that takes files: four times the cap, for a head that says it may.
        server.allowLargerBody("/upload", 4 * kCap, [](std::string_view head) { return head.find("\r\nX-Allowed: yes\r\n") != std::string_view::npos; });
        server.Post("/upload", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("ok " + std::to_string(request.body.size()), "text/plain");
        });
        // A stream that stands aside from the workers, sending a line every 20 ms until the test ends.
        server.Get("/stream", [this](const httplib::Request&, httplib::Response& response) {
            HttpServer::standAside();
            response.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
                std::this_thread::sleep_for(20ms);
                return streaming.load() && sink.write(": ping\n\n", 8);
            });
        });
        port = server.bindAnyPort("127.0.0.1");
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    void TearDown() override {
        streaming = false;
        server.stop();
        thread.join();
    }
};

}  // namespace

// Each byte would restart a read timeout; the request as a whole still ends at its deadline.
TEST_F(HttpServerTest, ARequestTrickledAByteAtATimeIsCutAtItsDeadline) {
    const int socket = connectTo(port);
    sendAll(socket, "GET / HTTP/1.1\r\n");
    const auto started = Clock::now();
    bool cut = false;
    while (!cut && Clock::now() - started < 3s) {
        if (::send(socket, "X", 1, MSG_NOSIGNAL) != 1) {
            cut = true;
            break;
        }
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 50) > 0) {
            char byte = 0;
            cut = ::recv(socket, &byte, 1, 0) <= 0;
        }
    }
    const auto took = Clock::now() - started;
    EXPECT_TRUE(cut) << "the server kept reading the trickle";
    EXPECT_LT(took, 2s);
    ::close(socket);
}

// Two requests in one write, then a third after more than a deadline on the same connection: the
// deadline counts from each request's first byte, not from the connection's.
TEST_F(HttpServerTest, RequestsThatArriveInTimeAreServedPipelinedOrKeptAlive) {
    const int socket = connectTo(port);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    sendAll(socket, request + request);
    EXPECT_EQ(readAnswers(socket, 2), 2u);

    pollfd entry{socket, POLLIN, 0};
    EXPECT_EQ(::poll(&entry, 1, 400), 0) << "the idle connection was closed before its keep-alive time";
    sendAll(socket, request);
    EXPECT_EQ(readAnswers(socket, 1), 1u);
    ::close(socket);
}

// Bodies and heads past their caps are answered as soon as the cap is passed, whatever the framing:
// the client is still sending (no last chunk, no end of head) when the answer comes. A body within
// its cap is served, chunked or not.
TEST_F(HttpServerTest, CapsHoldForEveryFramingAndAreCountedWhileReading) {
    const std::string chunk = std::string("4000\r\n") + std::string(0x4000, 'x') + "\r\n";
    std::string chunked;
    for (int i = 0; i < 8; ++i) chunked += chunk;  // twice the cap, and no last chunk
    // Framing that grows while the data does not: kilobyte extensions on one-byte chunks, then
    // trailer lines without end. Both pass the cap of head and body together long before the deadline.
    std::string extended;
    for (int i = 0; i < 200; ++i) extended += "1;" + std::string(1000, 'e') + "\r\nx\r\n";
    std::string trailers = "1\r\nx\r\n0\r\n";
    for (int i = 0; i < 200; ++i) trailers += "X-Trailer: " + std::string(1000, 't') + "\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 2000; ++i) manyHeaders += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'y') + "\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* answer;
    };
    const Case cases[] = {
        {"chunked past the cap", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked, " 413 "},
        {"length past the cap", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n" + std::string(1000, 'x'), " 413 "},
        {"head past its cap", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + manyHeaders, " 431 "},
        {"chunked within the cap", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk + chunk +
                                       "0\r\n\r\n", "ok 32768"},
        {"bad chunk size", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", " 400 "},
        {"chunk extensions past the cap", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + extended, " 413 "},
        {"trailers past the cap", "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" + trailers, " 413 "},
        {"extensions within the cap", std::string("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n") +
                                                       "2;name=value\r\nxy\r\n0\r\n\r\n", "ok 2"},
        {"a second Host", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: example.com\r\n\r\n", " 400 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int socket = connectTo(port);
        sendAll(socket, c.request);
        const std::string answer = readUntilClosed(socket, 200ms);
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer.substr(0, 80);
        ::close(socket);
    }
}

// Header lines the library would read otherwise than they were meant, or refuse while keeping the
// connection, are refused 400 and the connection closed; a well-formed head is served and kept.
TEST_F(HttpServerTest, HeaderLinesTheLibraryWouldMisreadAreRefusedAndTheConnectionClosed) {
    struct Case {
        const char* name;
        std::string header;
        bool served;
    };
    const Case cases[] = {
        {"a header line of 31 KiB", "X-Long: " + std::string(31 * 1024, 'a'), false},
        {"a NUL in a value", std::string("X-A: a\0b", 8), false},
        {"a bare CR in a value", "X-A: a\rb", false},
        {"a folded line", "X-A: a\r\n b", false},
        {"a line without its colon", "X-A a", false},
        {"a space before the colon", "X-A : a", false},
        {"a line ended by LF alone", "X-A: a\nX-B: b", false},
        {"a long line within the library's limit", "X-Long: " + std::string(8000, 'a'), true},
        {"a tab and UTF-8 in a value", "X-A: \tch\xc3\xa0o \xe2\x9c\x93", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int socket = connectTo(port);
        sendAll(socket, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.header + "\r\n\r\n");
        const RawEnding ending = readRaw(socket, c.served ? 300ms : 2s);
        EXPECT_EQ(ending.said.rfind(c.served ? "HTTP/1.1 200 " : "HTTP/1.1 400 ", 0), 0u) << ending.said.substr(0, 80);
        EXPECT_EQ(ending.closed, !c.served);
        ::close(socket);
    }
}

// Request lines the library would refuse while keeping the connection, or read otherwise than they were
// meant, are refused 400 and the connection closed: what follows them is never read as a request.
TEST_F(HttpServerTest, RequestLinesTheLibraryWouldRefuseOrMisreadAreRefusedAndTheConnectionClosed) {
    struct Case {
        const char* name;
        std::string line;
        bool served;
    };
    const Case cases[] = {
        {"a target of 9 KiB", "GET /" + std::string(9 * 1024, 'a') + " HTTP/1.1", false},
        {"a method the library does not know", "BREW / HTTP/1.1", false},
        {"a lower-case method", "get / HTTP/1.1", false},
        {"two spaces before the target", "GET  / HTTP/1.1", false},
        {"no version", "GET /", false},
        {"a version of another kind", "GET / HTTP/2.0", false},
        {"a control byte in the target", std::string("GET /a\0b HTTP/1.1", 17), false},
        {"a line ended by LF alone", "GET / HTTP/1.1\nX-A: a", false},
        {"a query with UTF-8 escaped", "GET /?q=%E2%9C%93 HTTP/1.1", true},
        {"HTTP/1.0", "GET / HTTP/1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int socket = connectTo(port);
        // The smuggled request after the refused one would be answered 200 if it were read.
        sendAll(socket, c.line + "\r\nHost: 127.0.0.1\r\n\r\n" + (c.served ? "" : "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        const RawEnding ending = readRaw(socket, c.served ? 300ms : 2s);
        EXPECT_EQ(ending.said.rfind(c.served ? "HTTP/1.1 200 " : "HTTP/1.1 400 ", 0), 0u) << ending.said.substr(0, 80);
        if (!c.served) {
            EXPECT_TRUE(ending.closed);
            EXPECT_EQ(ending.said.find("HTTP/1.1 200 "), std::string::npos) << ending.said.substr(0, 200);
        }
        ::close(socket);
    }
}

// Trailers after the last chunk: the library refuses every one while keeping the connection, and would
// then read what follows as a request of its own. A trailer it would misread, or one naming a field that
// frames or routes the request, is refused 400 and the connection closed, so the request pipelined
// behind it is never answered; a well-formed trailer is read past and both requests are served.
TEST_F(HttpServerTest, TrailersAreReadPastOrRefusedWithTheConnectionClosed) {
    const std::string pipelined = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const TrailerCase& c : trailerCases()) {
        SCOPED_TRACE(c.name);
        const int socket = connectTo(port);
        sendAll(socket, "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nxy\r\n0\r\n" + c.ending + pipelined);
        const RawEnding ending = readRaw(socket, c.served ? 300ms : 2s);
        if (c.served) {
            // The body "xy" to POST, then "ok" to the pipelined GET.
            const std::size_t first = ending.said.find("\r\n\r\nok 2");
            EXPECT_EQ(ending.said.rfind("HTTP/1.1 200 ", 0), 0u) << ending.said.substr(0, 80);
            EXPECT_NE(first, std::string::npos) << ending.said;
            EXPECT_NE(ending.said.find("HTTP/1.1 200 ", first), std::string::npos) << ending.said;
            EXPECT_FALSE(ending.closed);
        } else {
            EXPECT_EQ(ending.said.rfind("HTTP/1.1 400 ", 0), 0u) << ending.said.substr(0, 80);
            EXPECT_EQ(ending.said.find("HTTP/1.1 200 "), std::string::npos) << ending.said.substr(0, 200);
            EXPECT_TRUE(ending.closed);
        }
        ::close(socket);
    }
}

// The larger cap is the route's only, and only for a head the route admits: others are refused at the
// ordinary cap before their body is read.
TEST_F(HttpServerTest, ARouteTakingFilesHasItsOwnCapForTheHeadsItAdmits) {
    const std::string twice(2 * kCap, 'x');
    const std::string past(4 * kCap + 1, 'x');
    auto post = [](const char* target, const char* extra, const std::string& body) {
        return std::string("POST ") + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Content-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::string request;
        const char* answer;
    };
    const Case cases[] = {
        {"admitted, within the route's cap", post("/upload?k=1", "X-Allowed: yes\r\n", twice), "ok 131072"},
        {"admitted, past the route's cap", post("/upload", "X-Allowed: yes\r\n", past), " 413 "},
        {"not admitted", post("/upload", "", twice), " 413 "},
        {"another route", post("/", "X-Allowed: yes\r\n", twice), " 413 "},
        {"a longer path", post("/uploads", "X-Allowed: yes\r\n", twice), " 413 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int socket = connectTo(port);
        std::thread sender([&] { ::send(socket, c.request.data(), c.request.size(), MSG_NOSIGNAL); });
        const std::string answer = readUntilClosed(socket, 500ms);
        sender.join();
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer.substr(0, 80);
        ::close(socket);
    }
}

// Clients that send their request a byte at a time hold no worker: with two workers and forty such
// clients, a whole request is still answered at once.
TEST_F(HttpServerTest, ClientsStillSendingTheirRequestHoldNoWorker) {
    std::vector<int> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(connectTo(port));
        sendAll(slow.back(), "G");
    }
    for (int round = 0; round < 3; ++round) {
        for (int socket : slow) sendAll(socket, "E");
        const auto started = Clock::now();
        const int socket = connectTo(port);
        sendAll(socket, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        EXPECT_EQ(readAnswers(socket, 1), 1u);
        EXPECT_LT(Clock::now() - started, 100ms);
        ::close(socket);
    }
    for (int socket : slow) ::close(socket);
}

// With two workers, four open streams leave both to the requests that come after them.
TEST_F(HttpServerTest, StreamsDoNotHoldTheWorkers) {
    std::vector<int> streams;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(connectTo(port));
        sendAll(streams.back(), "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        pollfd entry{streams.back(), POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 1000), 1) << "stream " << i << " began";
    }
    const int socket = connectTo(port);
    sendAll(socket, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(readAnswers(socket, 1), 1u);
    ::close(socket);
    for (int stream : streams) ::close(stream);
}

// A bound server that is not accepting yet: a burst of connections waits in the queue instead of being
// dropped (the library's default backlog of 5 left the rest resending their SYN a second later).
TEST(HttpServerBacklog, ABurstOfConnectionsIsQueued) {
    HttpServer server{1s, 1};
    const int port = server.bindAnyPort("127.0.0.1");
    ASSERT_GT(port, 0);
    std::vector<pollfd> pending;
    for (int i = 0; i < 64; ++i) pending.push_back({connectTo(port, false), POLLOUT, 0});
    int connected = 0;
    const auto until = Clock::now() + 500ms;
    while (connected < 64 && Clock::now() < until) {
        ::poll(pending.data(), pending.size(), 50);
        connected = 0;
        for (const auto& entry : pending) {
            int error = -1;
            socklen_t length = sizeof error;
            if ((entry.revents & POLLOUT) && ::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) ++connected;
        }
    }
    EXPECT_EQ(connected, 64);
    for (const auto& entry : pending) ::close(entry.fd);
}

// A port one of our servers listens on is refused to a second one, which says why (the library's own
// SO_REUSEPORT would let both listen and split the clients between them); once the first has stopped,
// its port binds again at once, though its last connection lingers.
TEST(HttpServerPort, APortInUseIsRefusedAndFreedWhenItsServerStops) {
    int port = 0;
    {
        HttpServer first{1s, 1};
        first.Get("/", [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
        port = first.bindAnyPort("127.0.0.1");
        ASSERT_GT(port, 0);
        std::thread thread([&] { first.listen_after_bind(); });
        while (!first.is_running()) std::this_thread::yield();

        HttpServer second{1s, 1};
        EXPECT_EQ(second.bindPort("127.0.0.1", port), -1);
        EXPECT_EQ(second.bindFailure(), "the port is in use (another server listens on it)");

        // The server closes this connection first, so its side waits out TIME_WAIT.
        const int socket = connectTo(port);
        sendAll(socket, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(readRaw(socket, 2s).closed);
        ::close(socket);
        first.stop();
        thread.join();
    }
    HttpServer again{1s, 1};
    EXPECT_EQ(again.bindPort("127.0.0.1", port), port) << again.bindFailure();
}

// A server bound and then given up before it listened (its start failed after the bind) frees its port.
TEST(HttpServerPort, AServerGivenUpBeforeItListensFreesItsPort) {
    int port = 0;
    {
        HttpServer abandoned{1s, 1};
        port = abandoned.bindAnyPort("127.0.0.1");
        ASSERT_GT(port, 0);
    }
    HttpServer again{1s, 1};
    EXPECT_EQ(again.bindPort("127.0.0.1", port), port) << again.bindFailure();
}

// Bodies in flight share one budget: past a client's few large bodies (every loopback address is the
// one client) a request is answered 503 on its head, before its body is read, while small requests
// are served; a large body's room is free again once its connection has gone.
TEST(HttpServerBodyBudget, LargeBodiesPastTheBudgetAreRefusedBeforeTheyAreRead) {
    constexpr std::size_t kLarge = 200'000;
    HttpServer server{20s, 4};
    server.set_payload_max_length(kLarge);
    server.setBodyBudget({.total = 4 * kLarge, .smallBody = 16 * 1024, .largePerClient = 2});
    server.Post("/", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("ok " + std::to_string(request.body.size()), "text/plain");
    });
    const int port = server.bindAnyPort("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    const std::string head = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(kLarge) + "\r\n\r\n";
    // Three large bodies begun and left hanging, from three loopback addresses: two are the client's
    // share, the third is refused at once.
    std::vector<int> held;
    for (const char* source : {"127.0.0.1", "127.0.0.2", "127.0.0.3"}) {
        held.push_back(connectTo(port, true, source));
        sendAll(held.back(), head + "abc");
    }
    // All three are watched at once until one is answered (the others wait for their bodies).
    std::vector<std::string> answers(held.size());
    std::vector<pollfd> watched;
    for (int socket : held) watched.push_back({socket, POLLIN, 0});
    for (const auto until = Clock::now() + 5s; Clock::now() < until;) {
        if (::poll(watched.data(), watched.size(), 50) <= 0) continue;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = ::recv(watched[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) answers[i].append(buffer, static_cast<std::size_t>(n));
            else watched[i].events = 0;  // closed after its answer
        }
        if (std::any_of(watched.begin(), watched.end(), [](const pollfd& entry) { return entry.events == 0; })) break;
    }
    int refused = 0;
    for (std::size_t i = held.size(); i-- > 0;) {
        if (answers[i].empty()) continue;
        ++refused;
        EXPECT_EQ(answers[i].rfind("HTTP/1.1 503 ", 0), 0u) << answers[i];
        EXPECT_NE(answers[i].find("Retry-After: 1"), std::string::npos) << answers[i];
        ::close(held[i]);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
    }
    EXPECT_EQ(refused, 1);
    // A small request is served meanwhile.
    const int small = connectTo(port);
    sendAll(small, "POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 2\r\n\r\nhi");
    EXPECT_NE(readUntilClosed(small, 1s).find("\r\n\r\nok 2"), std::string::npos);
    ::close(small);

    // One hangs up: a large body fits again (as soon as the server has seen the hang-up).
    ::close(held.front());
    std::string answer;
    for (const auto until = Clock::now() + 5s; Clock::now() < until;) {
        const int again = connectTo(port);
        sendAll(again, "POST / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(kLarge) +
                           "\r\n\r\n" + std::string(kLarge, 'x'));
        answer = readUntilClosed(again, 1s);
        ::close(again);
        if (answer.find("ok " + std::to_string(kLarge)) != std::string::npos) break;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_NE(answer.find("\r\n\r\nok " + std::to_string(kLarge)), std::string::npos) << answer;
    for (std::size_t i = 1; i < held.size(); ++i) ::close(held[i]);
    server.stop();
    thread.join();
}
