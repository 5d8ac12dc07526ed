// How failures reach the caller, on real sockets: a scripted server per case answers exactly what
// the case needs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <iostream>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ScriptedServer.h"
#include "api/VelmarinAPI.h"
#include "runtime/ProgramEnding.h"
#include "system/Log.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

using Reply = ScriptedServer::Reply;

// A port nobody listens on: bound by a socket that is closed again.
int closedPort() {
    // The address is zeroed, so sin_port is 0 and bind lets the kernel pick a free loopback port.
    // getsockname reads that port back. After close nothing listens on it, so a connection there
    // is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // ntohs turns the port from network byte order into a host integer.
    return ntohs(address.sin_port);
}

// A vocabulary record with every key the decoder requires, reused as the valid first element of a
// list.
const char* kVocab = R"({"id":1,"expression":"水","reading":"みず","gloss_vi":["nước"],"gloss_en":["water"],"levels":["N5"]})";

// The learner reads Vietnamese; the library's own words (English, with the port) reach the log only.
TEST(APIErrorMapping, RefusedConnectionIsTransportInVietnameseWithTheLibraryWordsLogged) {
    // The sink captures logged by reference. It is cleared right after the call, before the
    // asserts, so no later log line can write to the vector after it is gone.
    std::vector<std::string> logged;
    platform::Log::setSink([&](auto, auto, std::string_view message) { logged.emplace_back(message); });
    const int port = closedPort();
    VelmarinAPI api("http://127.0.0.1:" + std::to_string(port) + "/api/v1");
    auto reply = api.health();
    platform::Log::setSink({});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), APIError::Kind::transport);
    EXPECT_EQ(reply.error().errorDescription(),
              "Lỗi kết nối: Không kết nối được máy chủ. Hãy kiểm tra mạng hoặc thử lại sau.");
    // Exactly one line is logged, and it contains the port number. The learner-facing description
    // above contains no port.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(std::to_string(port)), std::string::npos) << logged[0];
}

// 500 repetitions of a two-character pair make 1,000 characters. The expected excerpt is 150
// repetitions, the first 300 characters. The first letter is multi-byte, so a byte cut would land
// elsewhere.
TEST(APIErrorMapping, StatusOutsideSuccessCarriesTheFirst300Characters) {
    // 1,000 characters, mostly two-byte Vietnamese letters: the cut counts characters, not bytes.
    std::string body;
    for (int i = 0; i < 500; ++i) body += "ệa";
    ScriptedServer server;
    server.on("GET", "health", [&](const auto&) { return Reply{404, body, "text/plain"}; });
    auto reply = VelmarinAPI(server.base()).health();
    ASSERT_FALSE(reply);
    std::string first300;
    for (int i = 0; i < 150; ++i) first300 += "ệa";
    EXPECT_EQ(reply.error(), APIError::http(404, first300));
    EXPECT_EQ(reply.error().errorDescription(), "Lỗi 404: " + first300);
}

// The excerpt is empty, but the status is still reported.
TEST(APIErrorMapping, BodyThatIsNotUtf8GivesAnEmptyExcerpt) {
    ScriptedServer server;
    server.on("GET", "health", [](const auto&) {
        return Reply{500, std::string("l\xff\xfe\xc3", 4), "application/octet-stream"};
    });
    auto reply = VelmarinAPI(server.base()).health();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), APIError::http(500, ""));
    EXPECT_EQ(reply.error().errorDescription(), "Lỗi 500: ");
}

// Every case has a success status with a body that does not decode to the health record. Each maps
// to decoding, with the data-error prefix. That includes a 204 with no body and input nested
// 100,000 levels deep.
TEST(APIErrorMapping, SuccessWithBadBodiesIsDecoding) {
    struct Case {
        int status;
        std::string body;
        const char* why;
    };
    const Case cases[] = {
        {200, "{\"status\": ", "malformed JSON"},
        {200, "", "empty body"},
        {204, "", "204 with nothing"},
        {200, "{\"status\": 1}", "wrong type"},
        {200, "[{\"status\": \"ok\"}]", "an array, not the record"},
        {201, "{\"state\": \"ok\"}", "missing key"},
        {200, "{\"deep\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"status\": \"ok\"}", "nested 100,000 deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScriptedServer server;
        server.on("GET", "health", [&](const auto&) { return Reply{c.status, c.body}; });
        auto reply = VelmarinAPI(server.base()).health();
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().kind(), APIError::Kind::decoding);
        EXPECT_EQ(reply.error().errorDescription().rfind("Lỗi dữ liệu: ", 0), 0u);
    }
}

// 201 counts as success, and unknown keys such as "extra" are ignored.
TEST(APIErrorMapping, Status201WithAValidBodySucceeds) {
    ScriptedServer server;
    server.on("GET", "health", [](const auto&) { return Reply{201, R"({"status":"ok","extra":[1,2]})"}; });
    auto reply = VelmarinAPI(server.base()).health();
    ASSERT_TRUE(reply) << reply.error().errorDescription();
    EXPECT_EQ(reply->status, "ok");
}

// The handler blocks up to 5 seconds or until released, while the client's timeout is 200 ms. The
// client must return with the timeout message well before the handler would answer.
TEST(APIErrorMapping, AReplySlowerThanTheTimeoutIsTransport) {
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    ScriptedServer server;
    server.on("GET", "health", [&](const auto&) {
        std::unique_lock lock(mutex);
        released.wait_for(lock, 5s, [&] { return done; });
        return Reply{200, R"({"status":"ok"})"};
    });
    auto started = std::chrono::steady_clock::now();
    auto reply = VelmarinAPI(server.base(), 200ms).health();
    auto waited = std::chrono::steady_clock::now() - started;
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_all();
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), APIError::Kind::transport);
    EXPECT_EQ(reply.error().message(), "Máy chủ không trả lời kịp. Hãy thử lại sau.");
    EXPECT_LT(waited, 4s);
}

// A server that stopped answering: a sync's transfer waits on it up to its minute's timeout, unless the
// program ends meanwhile, which aborts the transfer within a second or so. The ending is the whole
// process's, so the case runs in a process of its own.
TEST(APIErrorMapping, ATransferWaitingOnASilentServerEndsWithTheProgram) {
    // The threadsafe style starts the child afresh rather than forking the threaded parent. The
    // child here starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Connections complete in the backlog of a socket that never accepts them: nothing answers.
            const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address);
            ::listen(silent, 8);
            socklen_t length = sizeof address;
            ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length);
            const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api/v1";
            std::thread ending([] {
                std::this_thread::sleep_for(500ms);
                // Cancelling the program ending affects the whole process. That is why this runs
                // only inside the child.
                runtime::programEnding().cancel();
            });
            const auto started = std::chrono::steady_clock::now();
            auto reply = VelmarinAPI(base, 60s).health();
            const auto waited = std::chrono::steady_clock::now() - started;
            ending.join();
            std::cerr << "waited " << std::chrono::duration<double>(waited).count() << " s\n";
            const bool ended = !reply && reply.error().kind() == APIError::Kind::transport && waited < 5s;
            std::_Exit(ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// One bad element fails the whole list. The message names the element's index and the missing key.
TEST(APIErrorMapping, OneBadElementFailsTheWholeList) {
    ScriptedServer server;
    server.on("GET", "vocab/search", [](const auto&) {
        // The second record lacks "levels".
        return Reply{200, std::string("[") + kVocab + R"(,{"id":2,"expression":"山","reading":"やま","gloss_vi":[],"gloss_en":[]}])"};
    });
    auto reply = VelmarinAPI(server.base()).searchVocab("", std::nullopt, 10, false);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().kind(), APIError::Kind::decoding);
    EXPECT_NE(reply.error().message().find("[1].levels"), std::string::npos) << reply.error().message();
}

// correct_answer counts from 1: 1 maps to index 0 and 3 to index 2. 4 is past the three options,
// and 0 and -2 are below the range, so each gives no index. The raw number is still kept in
// correctAnswer. The second question is always valid, so the list stays at two.
TEST(APIErrorMapping, AnAnswerIndexPastTheOptionsDecodesAsNoOptionCorrect) {
    const std::string question =
        R"({"id":7,"level":"N5","task":"t","task_label":"T","question_title":"Q","question":"?","options":["a","b","c"],"explanation_vi":"","correct_answer":)";
    struct Case {
        std::string answer;
        std::optional<std::size_t> index;
    };
    for (const Case& c : {Case{"1", 0}, Case{"3", 2}, Case{"4", std::nullopt}, Case{"0", std::nullopt},
                          Case{"-2", std::nullopt}}) {
        SCOPED_TRACE(c.answer);
        ScriptedServer server;
        server.on("GET", "exam/generate", [&](const auto&) {
            return Reply{200, "[" + question + c.answer + "}," + question + "1}]"};
        });
        auto reply = VelmarinAPI(server.base()).generateExam("N5", 1, std::nullopt);
        ASSERT_TRUE(reply) << reply.error().message();
        ASSERT_EQ(reply->size(), 2u) << "one bad question costs no other";
        EXPECT_EQ(reply->front().correctIndex(), c.index);
        EXPECT_EQ(reply->front().correctAnswer, std::stoll(c.answer));
    }
}

// Each handler call counts itself in and waits up to 5 seconds for a second one. If the client
// sent the calls one at a time, the first would time out and answer "alone", failing the checks
// below.
TEST(APIErrorMapping, TheSecondCallIsSentBeforeTheFirstIsAnswered) {
    // The handler holds every request until two are in flight; calls that queued would never finish.
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0;
    ScriptedServer server;
    server.on("GET", "health", [&](const auto&) {
        std::unique_lock lock(mutex);
        ++inFlight;
        changed.notify_all();
        bool both = changed.wait_for(lock, 5s, [&] { return inFlight >= 2; });
        return Reply{200, both ? R"({"status":"both"})" : R"({"status":"alone"})"};
    });
    VelmarinAPI api(server.base());
    // std::launch::async runs each call on its own thread, both sharing one client object.
    auto first = std::async(std::launch::async, [&] { return api.health(); });
    auto second = std::async(std::launch::async, [&] { return api.health(); });
    auto a = first.get();
    auto b = second.get();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, "both");
    EXPECT_EQ(b->status, "both");
}

// NaN has no JSON form, so encoding fails with the field's path. Text that is not valid UTF-8
// fails the same way. The server records every request, and it has none, so neither write left the
// client.
TEST(APIErrorMapping, AWriteThatCannotBeEncodedIsNotSent) {
    ScriptedServer server;  // records every request, scripted or not
    VelmarinAPI api(server.base());
    SyncPushRequest request;
    request.clientId = "d";
    request.userId = "u";
    CardSyncDTO card;
    card.itemKey = "vocab:1";
    card.stability = std::numeric_limits<double>::quiet_NaN();
    request.localCardUpdates.push_back(card);
    auto sync = api.syncPush(request);
    ASSERT_FALSE(sync);
    EXPECT_EQ(sync.error().kind(), APIError::Kind::encoding);
    EXPECT_NE(sync.error().message().find("local_card_updates[0].stability"), std::string::npos)
        << sync.error().message();

    auto annotate = api.annotate(std::string("\xff", 1));
    ASSERT_FALSE(annotate);
    EXPECT_EQ(annotate.error().kind(), APIError::Kind::encoding);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace velmarin::testing
