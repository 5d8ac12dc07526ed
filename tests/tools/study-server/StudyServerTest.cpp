// The local study server's own rules: what it keeps on disk, what it refuses, what it serves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"
#include "system/AtomicFile.h"

namespace velmarin::testing {
namespace {

using studyserver::ServerOptions;
using studyserver::StudyServer;

std::unique_ptr<StudyServer> startIn(const std::filesystem::path& data, std::size_t rememberedExplanations = 10'000) {
    ServerOptions options = ServerOptions::defaults();
    options.rememberedExplanations = rememberedExplanations;
    options.passwordRounds = 1000;  // hashing at the real rounds is the storage tests' concern
    options.port = 0;
    options.dataFolder = data;
    auto server = StudyServer::start(options);
    EXPECT_TRUE(server) << server.error().message;
    return server ? std::move(*server) : nullptr;
}

// Under a umask that shares everything, the data folder's files (the database and its log) are still
// readable by their owner only, and none holds the password as text.
TEST(StudyServer, AccountsAndProgressSurviveARestartOwnerOnlyAndWithoutPlainPasswords) {
    TempFolder data;
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    {
        const mode_t previous = ::umask(0);
        auto server = startIn(data.path());
        ::umask(previous);
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase());
        ASSERT_TRUE(api.registerAccount("lan@x.vn", "bí mật 123", "Lan", "N5"));
        auto sync = api.syncPush({"d", "lan@x.vn", std::nullopt, {SyncReviewLog("l1", "kanji:日", Rating::good, t0)}, {}, {}, {}});
        ASSERT_TRUE(sync) << sync.error().errorDescription();
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
            SCOPED_TRACE(entry.path().filename().string());
            ++files;
            EXPECT_EQ(entry.status().permissions(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            auto bytes = platform::readFile(entry.path());
            ASSERT_TRUE(bytes);
            EXPECT_EQ(bytes->find("bí mật 123"), std::string::npos);
        }
        EXPECT_GE(files, 2u);  // the database and its write-ahead log
    }

    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    EXPECT_TRUE(api.login("lan@x.vn", "bí mật 123", "d", "ios", "M", "iOS"));
    auto again = api.syncPush({"d", "lan@x.vn", std::nullopt, {SyncReviewLog("l1", "kanji:日", Rating::good, t0)}, {}, {}, {}});
    ASSERT_TRUE(again) << again.error().errorDescription();
    EXPECT_EQ(again->logsAccepted, 0);  // remembered across the restart
    ASSERT_EQ(again->updatedCards.size(), 1u);
    EXPECT_EQ(again->updatedCards.front().itemKey, "kanji:日");
}

TEST(StudyServer, RefusesRequestsItCannotRead) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    EXPECT_EQ(api.savedPull("").error().status(), 400);
    EXPECT_EQ(api.courseLessons("jlpt-n9").error().status(), 404);
    EXPECT_EQ(api.registerAccount("", "x", "y", "N5").error().status(), 400);
    auto negative = api.searchVocab("", std::nullopt, -5, false);
    ASSERT_TRUE(negative);
    EXPECT_TRUE(negative->empty());
    // A body nested 50,000 deep inside one field is refused as the bad input it is, and the server goes on.
    httplib::Client raw("127.0.0.1", server->port());
    const std::string deep = R"({"password":)" + std::string(50000, '[') + std::string(50000, ']') + R"(,"email":"a@b.c"})";
    auto refused = raw.Post("/api/v1/auth/login", {{"x-velmarin-client", "velmarin-apple"}}, deep, "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_TRUE(api.health());
    // Sizes: a body past the cap, and a text whose annotation would be hundreds of megabytes.
    auto huge = raw.Post("/api/v1/sync/push", {{"x-velmarin-client", "velmarin-apple"}}, std::string(5 << 20, ' '), "application/json");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    const nlohmann::json annotate = {{"text", std::string(100 * 1024, 'a')}};
    auto tooLong = raw.Post("/api/v1/annotate", {{"x-velmarin-client", "velmarin-apple"}}, annotate.dump(), "application/json");
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, 413);
    EXPECT_TRUE(api.annotate("日本語を勉強します"));
    // Values no lesson or log can have.
    auto pastAnyLesson = raw.Get("/api/v1/courses/jlpt-n5/lessons/99999999999999999999999", {{"x-velmarin-client", "velmarin-apple"}});
    ASSERT_TRUE(pastAnyLesson);
    EXPECT_EQ(pastAnyLesson->status, 404);
    // Lesson numbers and course ids with a quote, a space or "<": no lesson; an answer that names the id
    // back is JSON (a string there, never markup).
    for (const char* path : {"/api/v1/courses/jlpt-n5/lessons/1%3C", "/api/v1/courses/jlpt-n5/lessons/1%20x",
                             "/api/v1/courses/jlpt-n5/lessons/%221%22", "/api/v1/courses/%3Cb%3E%22%20/lessons",
                             "/api/v1/courses/%3Cb%3E%22%20/lessons/1"}) {
        SCOPED_TRACE(path);
        auto odd = raw.Get(path, {{"x-velmarin-client", "velmarin-apple"}});
        ASSERT_TRUE(odd);
        EXPECT_EQ(odd->status, 404);
        if (!odd->body.empty()) {
            EXPECT_EQ(odd->get_header_value("Content-Type").rfind("application/json", 0), 0u) << odd->get_header_value("Content-Type");
            EXPECT_TRUE(nlohmann::json::accept(odd->body)) << odd->body;
        }
    }
    EXPECT_TRUE(api.health());
    nlohmann::ordered_json push =
        SyncPushRequest{"d", "lan@x.vn", std::nullopt, {SyncReviewLog("l1", "kanji:日", Rating::good, runtime::ManualClock::defaultStart())}, {}, {}, {}}
            .toJson();
    push["new_logs"][0]["duration_ms"] = -5;
    auto negativeDuration = raw.Post("/api/v1/sync/push", {{"x-velmarin-client", "velmarin-apple"}}, push.dump(), "application/json");
    // An e-mail with a NUL byte names no one.
    const nlohmann::json nul = {{"email", std::string("lan\0@x.vn", 9)}, {"password", "x"}, {"name", "Lan"}, {"target_level", "N5"}};
    auto withNul = raw.Post("/api/v1/auth/register", {{"x-velmarin-client", "velmarin-apple"}}, nul.dump(), "application/json");
    ASSERT_TRUE(withNul);
    EXPECT_EQ(withNul->status, 400);
    EXPECT_NE(withNul->body.find("Email không hợp lệ"), std::string::npos);
    ASSERT_TRUE(negativeDuration);
    EXPECT_EQ(negativeDuration->status, 400);
    EXPECT_NE(negativeDuration->body.find("âm"), std::string::npos) << negativeDuration->body;
}

// Requests only another origin's page, a rebinding page or a careless program would send. The server
// serves this machine's programs only: the Host must be the loopback address at its port, a request
// carrying an Origin (a browser's, from a page) is refused, and a write must say it is JSON (a page
// cannot send that to another origin without a preflight, which is never granted). Pictures and stroke
// drawings a page shows by <img> (no Origin) and the application's own client are served.
TEST(StudyServer, ServesThisMachinesProgramsOnly) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    ASSERT_TRUE(api.savedPush("lan@x.vn", {SavedItemDTO{"vocab:1", "vocab", "1", "先生", "", "", "", std::nullopt, std::nullopt}}));
    const std::string here = "127.0.0.1:" + std::to_string(server->port());
    const std::string saved = R"({"userId":"lan@x.vn","items":[]})";
    const std::string noAt = R"({"email":"lan.x.vn","password":"x","name":"Lan","target_level":"N5"})";
    struct Case {
        const char* name;
        const char* method;
        std::string path;
        httplib::Headers headers;
        std::string body;
        const char* contentType;
        int status;
        const char* contains;
    };
    const Case cases[] = {
        {"a page's write", "POST", "/api/v1/saved", {{"Host", here}, {"Origin", "http://evil.example"}}, saved, "application/json", 403, "máy này"},
        {"a page's read", "GET", "/api/v1/saved?user_id=lan%40x.vn", {{"Host", here}, {"Origin", "null"}}, "", "", 403, ""},
        {"a rebinding page", "GET", "/api/v1/saved?user_id=lan%40x.vn", {{"Host", "evil.example"}}, "", "", 403, ""},
        {"the right address, another port", "GET", "/api/v1/health", {{"Host", "127.0.0.1:1"}}, "", "", 403, ""},
        {"a text/plain write", "POST", "/api/v1/saved", {{"Host", here}}, saved, "text/plain", 415, "application/json"},
        {"a form's write", "POST", "/api/v1/sync/push", {{"Host", here}}, "a=b", "application/x-www-form-urlencoded", 415, ""},
        {"an address without @", "POST", "/api/v1/auth/register", {{"Host", here}}, noAt, "application/json", 400, "Email không hợp lệ"},
        {"localhost, as a program", "GET", "/api/v1/saved?user_id=lan%40x.vn", {{"Host", "localhost:" + std::to_string(server->port())}}, "", "", 200, "vocab:1"},
        {"a picture by <img>", "GET", "/img/vocab/6.png", {{"Host", here}, {"Referer", "http://127.0.0.1:9/"}, {"Sec-Fetch-Dest", "image"}}, "", "", 200, "PNG"},
        {"a stroke drawing by <img>", "GET", "/assets/kanji/%E6%97%A5.svg", {{"Host", here}, {"Sec-Fetch-Dest", "image"}}, "", "", 200, "<svg"},
    };
    httplib::Client raw("127.0.0.1", server->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = std::string(c.method) == "POST" ? raw.Post(c.path, c.headers, c.body, c.contentType) : raw.Get(c.path, c.headers);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_NE(reply->body.find(c.contains), std::string::npos) << reply->body.substr(0, 100);
    }
    // A saved list sent in chunks past the cap (4 MiB) is answered 413 while the client is still
    // sending (no last chunk was sent), and nothing of it is stored.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string chunked = "POST /api/v1/saved HTTP/1.1\r\nHost: " + here +
                          "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string opening = R"({"userId":"lan@x.vn","items":)";
    char size[16];
    std::snprintf(size, sizeof size, "%zx", opening.size());
    chunked += size + ("\r\n" + opening) + "\r\n";
    const std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    std::string answer;
    for (int i = 0; i < 6 && answer.empty(); ++i) {
        chunked += chunk;
        if (::send(socket, chunked.data(), chunked.size(), MSG_NOSIGNAL) < 0) break;
        chunked.clear();
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 100) > 0) {
            char buffer[512];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
        }
    }
    if (answer.empty()) {
        pollfd entry{socket, POLLIN, 0};
        if (::poll(&entry, 1, 1000) > 0) {
            char buffer[512];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(socket);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    auto kept = api.savedPull("lan@x.vn");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->size(), 1u);
}

TEST(StudyServer, AssetsComeFromTheInstalledStrokeDataAndStayInsideItsFolder) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    httplib::Client client("127.0.0.1", server->port());
    struct Case {
        const char* path;
        int status;
        const char* contains;
    };
    const Case cases[] = {
        {"/npm/hanzi-writer-data@2.0/%E6%97%A5.json", 200, "\"medians\""},
        {"/npm/hanzi-writer-data-jp@0/%E6%97%A5.json", 200, "\"medians\""},
        {"/npm/hanzi-writer-data-jp@0/%E9%A7%85.json", 200, "\"strokes\""},  // 駅: in the Japanese edition only
        {"/npm/hanzi-writer-data@2.0/%E9%A7%85.json", 404, ""},
        {"/npm/hanzi-writer-data-jp@0/..%2F..%2Fpackage.json", 404, ""},
        {"/npm/hanzi-writer-data-jp@0/..%2Fhanzi-writer-data%2F%E6%97%A5.json", 404, ""},
        {"/npm/hanzi-writer-data-jp@0/%2E%2E.json", 404, ""},
        {"/npm/hanzi-writer-data@2.0/..%2F..%2Fpackage.json", 404, ""},
        {"/npm/hanzi-writer-data@2.0/%2E%2E.json", 404, ""},
        {"/assets/kanji/%E6%97%A5.svg", 200, "fill=\"none\""},
        {"/assets/kanji/nope.svg", 404, ""},
        {"/img/vocab/6.png", 200, "PNG"},
        {"/img/vocab/999.png", 404, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto reply = client.Get(c.path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_NE(reply->body.find(c.contains), std::string::npos);
    }
    // The sample drawing that carries a script is served with a policy under which no script runs.
    auto sample = client.Get("/assets/kanji/%E7%81%AB.svg");
    ASSERT_TRUE(sample);
    EXPECT_NE(sample->body.find("<script"), std::string::npos);
    const std::string policy = sample->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("script-src"), std::string::npos) << policy;
    // One centre line per stroke of 日 (four strokes), each drawn as an open path.
    std::string svg = client.Get("/assets/kanji/%E6%97%A5.svg")->body;
    std::size_t open = 0;
    for (std::size_t at = svg.find("fill=\"none\""); at != std::string::npos; at = svg.find("fill=\"none\"", at + 1)) ++open;
    EXPECT_EQ(open, 4u);
}

// Every picture the sample content names (a word's card picture, a kanji's drawing) is one the server
// serves, at the address the client makes of it: a name the server has no route for leaves the card
// without its picture and the page with a failed request.
TEST(StudyServer, EveryPictureTheContentNamesIsServed) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    httplib::Client client("127.0.0.1", server->port());
    const std::string root = server->rootUrl();
    const auto isPicture = [](const std::string& text) {
        for (const char* extension : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".svg"})
            if (text.size() > std::strlen(extension) && text.ends_with(extension)) return true;
        return false;
    };
    std::vector<std::string> named;
    std::function<void(const nlohmann::json&)> collect = [&](const nlohmann::json& value) {
        if (value.is_string() && isPicture(value.get<std::string>())) named.push_back(value.get<std::string>());
        if (value.is_structured())
            for (const auto& inner : value) collect(inner);
    };
    for (const auto& entry : std::filesystem::directory_iterator(ServerOptions::defaults().contentFolder)) {
        if (entry.path().extension() != ".json") continue;
        auto text = platform::readFile(entry.path());
        ASSERT_TRUE(text) << entry.path();
        collect(nlohmann::json::parse(*text));
    }
    ASSERT_FALSE(named.empty());
    for (const std::string& name : named) {
        SCOPED_TRACE(name);
        const std::optional<std::string> address = api.imageURL(name);
        ASSERT_TRUE(address);
        ASSERT_EQ(address->rfind(root + "/", 0), 0u) << *address;
        auto reply = client.Get(address->substr(root.size()));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }
}

// A text no caller needs that long is refused before it is stored: identifiers at 1 KiB, any other
// text at 256 KiB; texts within are kept.
TEST(StudyServer, TextsPastASaneLengthAreRefused) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    httplib::Client raw("127.0.0.1", server->port());
    auto post = [&](const char* route, const nlohmann::json& body) {
        auto answer = raw.Post(std::string("/api/v1/") + route, {{"x-velmarin-client", "velmarin-apple"}}, body.dump(), "application/json");
        return answer ? answer->status : -1;
    };
    const nlohmann::json account = {{"email", "lan@x.vn"}, {"password", "bí mật"}, {"name", "Lan"}, {"target_level", "N5"}};
    nlohmann::json levelTooLong = account;
    levelTooLong["target_level"] = std::string(1 << 20, 'N');
    EXPECT_EQ(post("auth/register", levelTooLong), 400);
    EXPECT_EQ(post("auth/register", account), 200);
    nlohmann::ordered_json push =
        SyncPushRequest{"d", "lan@x.vn", std::nullopt, {SyncReviewLog("l1", "kanji:日", Rating::good, runtime::ManualClock::defaultStart())}, {}, {}, {}}
            .toJson();
    nlohmann::ordered_json keyTooLong = push;
    keyTooLong["new_logs"][0]["item_key"] = "kanji:" + std::string(3 << 20, 'x');
    EXPECT_EQ(post("sync/push", keyTooLong), 400);
    nlohmann::json explain = {{"email", "lan@x.vn"}, {"device_id", "d"}, {"item_key", "vocab:1"}, {"expression", "水"},
                              {"reading", "みず"}, {"meaning", std::string(300 * 1024, 'x')}, {"kind", "vocab"},
                              {"level", "N5"}, {"lang", "vi"}};
    EXPECT_EQ(post("ai/explain", explain), 400);
    EXPECT_EQ(post("sync/push", push), 200);
    explain["meaning"] = std::string(100 * 1024, 'x');
    EXPECT_EQ(post("ai/explain", explain), 200);
}

// A body's cost grows with its size, not with the square of its keys: a push of 300,000 keys (3.5 MB,
// within the cap) is refused as the push it is not, and a log among 300,000 keys it does not know is
// taken, each in seconds.
TEST(StudyServer, ObjectsOfManyKeysAreAnsweredInTime) {
    TempFolder data;
    auto server = startIn(data.path());
    ASSERT_TRUE(server);
    httplib::Client raw("127.0.0.1", server->port());
    raw.set_read_timeout(60, 0);
    std::string keys;
    for (int i = 0; i < 300000; ++i) keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    const std::string push =
        SyncPushRequest{"d", "lan@x.vn", std::nullopt, {SyncReviewLog("l1", "kanji:日", Rating::good, runtime::ManualClock::defaultStart())}, {}, {}, {}}
            .toJson()
            .dump();
    const std::string wideLog = push.substr(0, push.find("\"new_logs\":[{") + 13) + keys + "," + push.substr(push.find("\"new_logs\":[{") + 13);
    const std::pair<std::string, int> cases[] = {{"{" + keys + "}", 400}, {wideLog, 200}};
    for (const auto& [body, status] : cases) {
        const auto started = std::chrono::steady_clock::now();
        auto answer = raw.Post("/api/v1/sync/push", {{"x-velmarin-client", "velmarin-apple"}}, body, "application/json");
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_TRUE(answer) << "no answer within a minute";
        EXPECT_EQ(answer->status, status) << answer->body.substr(0, 200);
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

// A second server on the port of a running one is refused and says why: two would split the
// learners' requests between two databases. The refused one leaves its data folder as it found it.
TEST(StudyServer, APortInUseIsRefused) {
    TempFolder first, second;
    auto running = startIn(first.path());
    ASSERT_TRUE(running);
    ServerOptions options = ServerOptions::defaults();
    options.port = running->port();
    options.dataFolder = second.path() / "data";
    auto refused = StudyServer::start(options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "cannot listen on 127.0.0.1:" + std::to_string(running->port()) +
                                           ": the port is in use (another server listens on it)");
    EXPECT_FALSE(std::filesystem::exists(options.dataFolder)) << "a refused server made its data folder";
}

// Explanations are remembered as written for the latest pairs only: a caller naming ever new cards
// makes the server forget the oldest instead of growing.
TEST(StudyServer, RemembersTheLatestExplanationsOnly) {
    TempFolder data;
    auto server = startIn(data.path(), 2);
    ASSERT_TRUE(server);
    httplib::Client raw("127.0.0.1", server->port());
    auto explain = [&](const std::string& key) {
        const nlohmann::json body = {{"email", "lan@x.vn"}, {"device_id", "d"}, {"item_key", key}, {"expression", "先生"},
                                     {"reading", "せんせい"}, {"meaning", "giáo viên"}, {"kind", "vocab"}, {"level", "N5"},
                                     {"lang", "vi"}};
        auto reply = raw.Post("/api/v1/ai/explain", {{"x-velmarin-client", "velmarin-apple"}}, body.dump(), "application/json");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? nlohmann::json::parse(reply->body).value("cached", false) : false;
    };
    const std::vector<std::pair<std::string, bool>> steps = {
        {"vocab:1", false}, {"vocab:1", true}, {"vocab:2", false}, {"vocab:3", false},  // vocab:1 forgotten
        {"vocab:1", false}, {"vocab:3", true}};
    for (const auto& [key, cached] : steps) EXPECT_EQ(explain(key), cached) << key;
}

}  // namespace
}  // namespace velmarin::testing
