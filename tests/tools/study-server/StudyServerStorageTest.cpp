// The local study server's database: the JSON files of earlier versions taken in once, password hashes
// brought to the current rounds, learners syncing at once, and a disk with no room left.
#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <set>

#include <httplib.h>

#include "Passwords.h"
#include "ServerProcess.h"
#include "SqlProbe.h"
#include "StudyServer.h"
#include "TempFolder.h"
#include "api/VelmarinAPI.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"

extern char** environ;

namespace velmarin::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using studyserver::ServerOptions;
using studyserver::StudyServer;

constexpr std::int64_t kFastRounds = 1000;

std::unique_ptr<StudyServer> startWithData(const fs::path& data, std::int64_t rounds = kFastRounds, std::int64_t maxPages = 0) {
    ServerOptions options = ServerOptions::defaults();
    options.port = 0;
    options.dataFolder = data;
    options.passwordRounds = rounds;
    options.maxDatabasePages = maxPages;
    auto server = StudyServer::start(options);
    EXPECT_TRUE(server) << server.error().message;
    return server ? std::move(*server) : nullptr;
}

SyncPushRequest pushOf(const std::string& userId, const std::vector<std::string>& logIds, runtime::WallTime at) {
    SyncPushRequest request{"d", userId, std::nullopt, {}, {}, {}, {}};
    for (const std::string& id : logIds) request.newLogs.emplace_back(id, "kanji:日", Rating::good, at);
    return request;
}

// Files set aside by the import: "<name>.imported-<seconds>".
std::vector<std::string> setAside(const fs::path& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(name + ".imported-", 0) == 0) found.push_back(entry.path().filename());
    return found;
}

TEST(StudyServerStorage, TakesInTheOldFilesOnceAndUpgradesOldPasswordHashesAtSignIn) {
    TempFolder data;
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    const studyserver::PasswordHash old = studyserver::hashPassword("mật khẩu cũ", studyserver::kLegacyPasswordRounds);
    // The records as earlier versions wrote them: no round count beside the hash.
    const nlohmann::json accounts = {
        {"next_id", 8},
        {"users",
         {{{"id", 7}, {"email", "lan@x.vn"}, {"name", "Lan"}, {"target_level", "N4"}, {"provider", "email"},
           {"created_at", "2025-03-01T08:00:00Z"}, {"last_login", "2025-03-02T08:00:00Z"},
           {"password_salt", old.salt}, {"password_hash", old.hash},
           {"devices", {{{"device_id", "ipad"}, {"device_type", "ios"}}}}}}}};
    const nlohmann::ordered_json log = SyncReviewLog("old-1", "kanji:日", Rating::good, t0).toJson();
    const nlohmann::json progress = {
        {"users", {{"lan@x.vn", {{"logs", {log}}, {"cards", nlohmann::json::array()},
                                 {"saved", {{{"id", "s1"}, {"kind", "vocab"}, {"key", "vocab:1"}, {"title", "日本"}, {"subtitle", "にほん"},
                                             {"meaning", "Nhật Bản"}, {"level", "N5"}}}}, {"wrongbook", nlohmann::json::array()}}}}}};
    writeText(data / "accounts.json", accounts.dump());
    writeText(data / "progress.json", progress.dump());

    constexpr std::int64_t kCurrent = 30000;
    {
        auto server = startWithData(data.path(), kCurrent);
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase());
        EXPECT_EQ(api.login("lan@x.vn", "sai", "mac", "macos", "M", "macOS").error().status(), 401);
        auto user = api.login("lan@x.vn", "mật khẩu cũ", "mac", "macos", "M", "macOS");
        ASSERT_TRUE(user) << user.error().errorDescription();
        EXPECT_EQ(user->id, 7);
        EXPECT_EQ(user->targetLevel, "N4");
        auto raw = httplib::Client("127.0.0.1", server->port())
                       .Post("/api/v1/auth/logout", {{"x-velmarin-client", "velmarin-apple"}},
                             R"({"email":"lan@x.vn","device_id":"ipad"})", "application/json");
        ASSERT_TRUE(raw);
        EXPECT_NE(raw->body.find("\"device_removed\":true"), std::string::npos) << raw->body;
        auto again = api.syncPush(pushOf("lan@x.vn", {"old-1"}, t0));
        ASSERT_TRUE(again) << again.error().errorDescription();
        EXPECT_EQ(again->logsAccepted, 0);  // the old file's log is known
    }
    EXPECT_FALSE(fs::exists(data / "accounts.json"));
    EXPECT_FALSE(fs::exists(data / "progress.json"));
    EXPECT_EQ(setAside(data.path(), "accounts.json").size(), 1u);
    EXPECT_EQ(setAside(data.path(), "progress.json").size(), 1u);
    {
        SqlProbe probe(data / "study.sqlite");
        EXPECT_EQ(probe.value("SELECT password_rounds FROM users WHERE id = 7"), std::to_string(kCurrent));
        EXPECT_NE(probe.value("SELECT password_hash FROM users WHERE id = 7"), old.hash);
        EXPECT_EQ(probe.value("SELECT count(*) FROM users"), "1");
    }

    auto server = startWithData(data.path(), kCurrent);  // nothing is taken in twice
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    EXPECT_TRUE(api.login("lan@x.vn", "mật khẩu cũ", "mac", "macos", "M", "macOS"));
    auto saved = api.savedPull("lan@x.vn");
    ASSERT_TRUE(saved) << saved.error().errorDescription();
    ASSERT_EQ(saved->size(), 1u);
    EXPECT_EQ(saved->front().key, "vocab:1");
    EXPECT_EQ(saved->front().meaning, "Nhật Bản");
    auto registered = api.registerAccount("minh@x.vn", "khác", "Minh", "N5");
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->id, 8);
}

// Learners syncing at once, and one learner's devices pushing the same logs at once: every log counts
// exactly once and every card reflects all of its logs.
TEST(StudyServerStorage, ConcurrentPushesCountEachLogOnce) {
    TempFolder data;
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    constexpr int kPushers = 8, kLogs = 40;
    std::vector<std::future<std::int64_t>> pushers;
    for (int p = 0; p < kPushers; ++p)
        pushers.push_back(std::async(std::launch::async, [&, p] {
            VelmarinAPI api(server->apiBase(), 10000ms);
            std::int64_t accepted = 0;
            for (int i = 0; i < kLogs; ++i) {
                // Pushers 0–3 are one learner sending the same logs; 4–7 are learners of their own.
                const std::string user = p < 4 ? "shared@x.vn" : "own" + std::to_string(p) + "@x.vn";
                auto reply = api.syncPush(pushOf(user, {"log-" + std::to_string(i)}, t0 + std::chrono::hours(24 * i)));
                if (!reply) ADD_FAILURE() << reply.error().errorDescription();
                else accepted += reply->logsAccepted;
            }
            return accepted;
        }));
    std::int64_t shared = 0, own = 0;
    for (int p = 0; p < kPushers; ++p) (p < 4 ? shared : own) += pushers[p].get();
    EXPECT_EQ(shared, kLogs);
    EXPECT_EQ(own, 4 * kLogs);
    VelmarinAPI api(server->apiBase());
    for (const char* user : {"shared@x.vn", "own5@x.vn"}) {
        SCOPED_TRACE(user);
        auto state = api.syncPush(pushOf(user, {}, t0));
        ASSERT_TRUE(state);
        ASSERT_EQ(state->updatedCards.size(), 1u);
        EXPECT_EQ(state->updatedCards.front().reps, kLogs);
    }
}

// A card moved on log by log, push after push, ends where the whole history replayed at once ends; a
// log sent late that belongs among earlier ones (another device's) is put in its place.
TEST(StudyServerStorage, ACardMovedOnPushByPushEqualsItsReplayedHistory) {
    TempFolder data;
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    const std::vector<std::pair<Rating, int>> history = {
        {Rating::good, 0}, {Rating::good, 3}, {Rating::again, 11}, {Rating::hard, 12}, {Rating::easy, 20}};
    auto logOf = [&](std::size_t i) {
        return SyncReviewLog("log-" + std::to_string(i), "kanji:日", history[i].first, t0 + std::chrono::hours(24 * history[i].second) + 1234567ns);
    };
    auto cardOf = [&](const std::string& user) {
        auto state = api.syncPush(SyncPushRequest{"d", user, std::nullopt, {}, {}, {}, {}});
        EXPECT_TRUE(state && state->updatedCards.size() == 1u);
        CardSyncDTO card = state && !state->updatedCards.empty() ? state->updatedCards.front() : CardSyncDTO{};
        card.updatedAt = {};
        return card.toJson();
    };
    // One log a push, in order; all at once; in order but the second log sent last.
    for (std::size_t i = 0; i < history.size(); ++i)
        ASSERT_TRUE(api.syncPush(SyncPushRequest{"d", "stepwise@x.vn", std::nullopt, {logOf(i)}, {}, {}, {}}));
    SyncPushRequest whole{"d", "whole@x.vn", std::nullopt, {}, {}, {}, {}};
    for (std::size_t i = 0; i < history.size(); ++i) whole.newLogs.push_back(logOf(i));
    ASSERT_TRUE(api.syncPush(whole));
    for (std::size_t i : {0u, 2u, 3u, 4u, 1u})
        ASSERT_TRUE(api.syncPush(SyncPushRequest{"d", "late@x.vn", std::nullopt, {logOf(i)}, {}, {}, {}}));

    const auto expected = cardOf("whole@x.vn");
    EXPECT_EQ(expected["reps"], 5);
    EXPECT_EQ(expected["lapses"], 1);
    EXPECT_EQ(cardOf("stepwise@x.vn"), expected);
    EXPECT_EQ(cardOf("late@x.vn"), expected);
}

// A database that cannot grow answers 507 and keeps nothing of the push; the client's queue keeps every
// log, and once there is room again they are taken exactly once.
TEST(StudyServerStorage, AFullDatabaseAnswers507AndTheClientKeepsItsLogs) {
    TempFolder data;
    TempFolder client;
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    SyncStore queue(client / "pending_sync.json", platform::DefaultsStore::inMemory());
    // Ids long enough that 200 logs need far more pages than the limit leaves.
    for (int i = 0; i < 200; ++i)
        queue.enqueue("kanji:日", Rating::good, t0 + std::chrono::minutes(i), std::string(300, 'a') + std::to_string(i));
    const std::string queued = readText(queue.file());
    {
        auto server = startWithData(data.path(), kFastRounds, 40);
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase());
        auto pushed = queue.push(api, "lan@x.vn", "c", std::nullopt, std::nullopt, nullptr, nullptr);
        ASSERT_FALSE(pushed);
        EXPECT_EQ(pushed.error().kind(), APIError::Kind::http);
        EXPECT_EQ(pushed.error().status(), 507);
        EXPECT_EQ(queue.pendingCount(), 200u);
        EXPECT_EQ(readText(queue.file()), queued);
        EXPECT_FALSE(queue.lastSyncedAt());
        // Registering an account needs room as well.
        EXPECT_EQ(api.registerAccount(std::string(200000, 'x') + "@x.vn", "p", "Lan", "N5").error().status(), 507);
        EXPECT_TRUE(api.health());
    }
    auto server = startWithData(data.path());  // room again
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase());
    auto pushed = queue.push(api, "lan@x.vn", "c", std::nullopt, std::nullopt, nullptr, nullptr);
    ASSERT_TRUE(pushed) << pushed.error().errorDescription();
    EXPECT_EQ(*pushed, 200);  // none was half-stored before
    EXPECT_EQ(queue.pendingCount(), 0u);
}

// A push body of `count` logs for `userId` as the client writes it, each on an item key of its own
// unknown to the content, or all on one.
std::string pushBody(const std::string& userId, int count, bool oneKey, runtime::WallTime at) {
    SyncPushRequest request{"d", userId, std::nullopt, {}, {}, {}, {}};
    for (int i = 0; i < count; ++i)
        request.newLogs.emplace_back("l" + std::to_string(i), oneKey ? "x:one" : "x:" + std::to_string(i), Rating::good, at);
    return request.toJson().dump();
}

// A push of 40,000 logs (near the body cap) costs about what its logs cost, whatever their item keys,
// and the database's write lock is never held for long: a learner's one-log pushes meanwhile are
// answered in a small share of the large push's time, not after it.
TEST(StudyServerStorage, APushCostsInProportionToItsLogsAndNeverStallsALearner) {
    TempFolder data;
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    httplib::Client client("127.0.0.1", server->port());
    client.set_read_timeout(60, 0);
    auto timedPush = [&](const std::string& body) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = client.Post("/api/v1/sync/push", body, "application/json");
        EXPECT_TRUE(answer && answer->status == 200) << (answer ? answer->body.substr(0, 200) : "no answer");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double oneKey = 1e9, distinct = 1e9;
    for (int round = 0; round < 2; ++round) {  // the faster of two: the machine may be busy
        oneKey = std::min(oneKey, timedPush(pushBody("one" + std::to_string(round) + "@x.vn", 40'000, true, t0)));
        distinct = std::min(distinct, timedPush(pushBody("many" + std::to_string(round) + "@x.vn", 40'000, false, t0)));
    }
    EXPECT_LT(distinct, 2 * oneKey) << "40,000 logs on distinct keys " << distinct << " s, on one key " << oneKey << " s";

    const std::string large = pushBody("big@x.vn", 40'000, false, t0);
    auto pushing = std::async(std::launch::async, [&] { return timedPush(large) + timedPush(large); });
    VelmarinAPI api(server->apiBase(), 60s);
    double longest = 0;
    for (int n = 0; pushing.wait_for(20ms) != std::future_status::ready; ++n) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(api.syncPush(pushOf("lan@x.vn", {"s" + std::to_string(n)}, t0 + std::chrono::hours(n))));
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double large2 = pushing.get();
    std::cout << "a learner's longest sync while 40,000 logs were pushed twice: " << longest * 1000 << " ms of " << large2 * 1000
              << " ms\n";
    EXPECT_LT(longest, large2 / 6) << "the learner waited for the large push";
}

// A push larger than one write is stored in parts; its card ends where the whole history replayed at
// once ends: the same 1,200 logs pushed at once, in any order, and pushed after the latest of them (so
// that all fall among earlier ones and the item's history is replayed).
TEST(StudyServerStorage, APushStoredInPartsMovesItsCardAsTheWholeHistoryReplayed) {
    TempFolder data;
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 30s);
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    const Rating ratings[] = {Rating::good, Rating::again, Rating::hard, Rating::easy, Rating::good};
    std::vector<SyncReviewLog> history;
    for (int i = 0; i < 1'200; ++i)
        history.emplace_back("log-" + std::to_string(i), "kanji:日", ratings[i % 5], t0 + std::chrono::hours(7 * i));
    SyncPushRequest atOnce{"d", "once@x.vn", std::nullopt, {history.rbegin(), history.rend()}, {}, {}, {}};
    auto once = api.syncPush(atOnce);
    ASSERT_TRUE(once) << once.error().errorDescription();
    EXPECT_EQ(once->logsAccepted, 1'200);
    ASSERT_TRUE(api.syncPush(SyncPushRequest{"d", "late@x.vn", std::nullopt, {history.back()}, {}, {}, {}}));
    auto late = api.syncPush(SyncPushRequest{"d", "late@x.vn", std::nullopt, history, {}, {}, {}});
    ASSERT_TRUE(late) << late.error().errorDescription();
    EXPECT_EQ(late->logsAccepted, 1'199);
    ASSERT_EQ(once->updatedCards.size(), 1u);
    ASSERT_EQ(late->updatedCards.size(), 1u);
    CardSyncDTO whole = once->updatedCards.front(), replayed = late->updatedCards.front();
    whole.updatedAt = replayed.updatedAt = {};
    EXPECT_EQ(whole.reps, 1'200);
    EXPECT_EQ(whole.toJson(), replayed.toJson());
}

// A push larger than one write whose second part finds the database full: answered 507, never a
// success; the first part stays whole (its logs with the card they moved), and the push sent again once
// there is room stores the rest, each log counted once, the card moved by all of them.
TEST(StudyServerStorage, APushThatFailsPartWayIsAnswered507AndSentAgainCountsEachLogOnce) {
    TempFolder data;
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    SyncPushRequest push{"d", "lan@x.vn", std::nullopt, {}, {}, {}, {}};
    for (int i = 0; i < 1'000; ++i)
        push.newLogs.emplace_back(std::string(300, 'a') + std::to_string(i), "kanji:日", Rating::good, t0 + std::chrono::minutes(i));
    {
        auto server = startWithData(data.path(), kFastRounds, 250);  // room for the first 500 logs, not for 1,000
        ASSERT_TRUE(server);
        VelmarinAPI api(server->apiBase(), 30s);
        auto full = api.syncPush(push);
        ASSERT_FALSE(full) << "answered " << full->logsAccepted << " logs as stored";
        EXPECT_EQ(full.error().status(), 507);
    }
    {
        SqlProbe probe(data / "study.sqlite");
        EXPECT_EQ(probe.value("SELECT count(*) FROM review_logs"), "500") << "the first part is kept whole";
    }
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    VelmarinAPI api(server->apiBase(), 30s);
    auto again = api.syncPush(push);
    ASSERT_TRUE(again) << again.error().errorDescription();
    EXPECT_EQ(again->logsAccepted, 500);
    ASSERT_EQ(again->updatedCards.size(), 1u);
    EXPECT_EQ(again->updatedCards.front().reps, 1'000);
}

// Dates at the end of what the server can write: a log of the last day it reads, and nineteen "easy"
// logs three years apart from 2200, whose intervals run past that day. The due dates are held at the
// last day (never wrapped into an earlier century), the pushes answered, and the next push served.
TEST(StudyServerStorage, DueDatesPastTheLastDayAreHeldThereAndTheServerGoesOn) {
    TempFolder data;
    auto server = startWithData(data.path());
    ASSERT_TRUE(server);
    const auto lastDay = platform::parseIso8601("2261-12-31T23:59:59Z", platform::Fraction::without);
    ASSERT_TRUE(lastDay);
    VelmarinAPI api(server->apiBase(), 3000ms);

    auto late = api.syncPush(SyncPushRequest{"d", "late@x.vn", std::nullopt,
                                             {SyncReviewLog("l1", "kanji:日", Rating::good, *lastDay - std::chrono::hours(20))}, {}, {}, {}});
    ASSERT_TRUE(late) << late.error().errorDescription();
    ASSERT_EQ(late->updatedCards.size(), 1u);
    EXPECT_EQ(late->updatedCards.front().dueDate, *lastDay);

    const auto from2200 = platform::parseIso8601("2200-01-01T08:00:00Z", platform::Fraction::without);
    ASSERT_TRUE(from2200);
    SyncPushRequest easy{"d", "easy@x.vn", std::nullopt, {}, {}, {}, {}};
    for (int i = 0; i < 19; ++i)
        easy.newLogs.emplace_back("e" + std::to_string(i), "kanji:日", Rating::easy, *from2200 + std::chrono::hours(24 * 365 * 3 * i));
    auto held = api.syncPush(easy);
    ASSERT_TRUE(held) << held.error().errorDescription();
    ASSERT_EQ(held->updatedCards.size(), 1u);
    const CardSyncDTO& card = held->updatedCards.front();
    EXPECT_EQ(card.reps, 19);
    ASSERT_TRUE(card.lastReview);
    EXPECT_GE(card.dueDate, *card.lastReview) << platform::formatIso8601(card.dueDate, platform::Fraction::without);
    EXPECT_EQ(card.dueDate, *lastDay);

    auto next = api.syncPush(pushOf("next@x.vn", {"n1"}, runtime::ManualClock::defaultStart()));
    ASSERT_TRUE(next) << next.error().errorDescription();
    EXPECT_EQ(next->logsAccepted, 1);
}

// The executable stops within a second of SIGTERM, after a push at the end of the dates too.
TEST(StudyServerStorage, SigtermStopsTheServerWithinASecond) {
    TempFolder data;
    const std::string folder = data.path().string();
    ServerProcess server(VELMARIN_STUDY_SERVER_EXECUTABLE, {"velmarin-study-server", "--port", "0", "--data", folder.c_str()}, environ);
    ASSERT_TRUE(server.started());
    ASSERT_GT(server.port(), 0) << server.firstLine();
    VelmarinAPI api("http://127.0.0.1:" + std::to_string(server.port()) + "/api/v1", 3000ms);
    const auto lastDay = platform::parseIso8601("2261-12-31T00:00:00Z", platform::Fraction::without);
    ASSERT_TRUE(lastDay);
    EXPECT_TRUE(api.syncPush(pushOf("lan@x.vn", {"l1"}, *lastDay)));
    EXPECT_TRUE(api.syncPush(pushOf("lan@x.vn", {"l2"}, runtime::ManualClock::defaultStart())));
    EXPECT_TRUE(server.stopWithin(1s)) << "SIGTERM did not stop the server";
}

// A process this test started, stopped and reaped on every way out of the test.
// A real full disk: the server's data folder on a tmpfs of 512 KiB, mounted in a mount namespace of
// its own (unshare). Pushes are answered 200 while they are stored and 5xx once the disk is full,
// never 200 for a push that was not kept; the application's queue keeps what was refused.
TEST(StudyServerStorage, OnAFullDiskPushesAnswer5xxNeverASuccessNotKept) {
    TempFolder data;
    const std::string script = "mount -t tmpfs -o size=512k tmpfs \"$1\" 2>/dev/null || { echo 'no-mount'; exit 0; }; "
                               "exec \"$2\" --port 0 --data \"$1\"";
    const std::string folder = data.path().string(), executable = VELMARIN_STUDY_SERVER_EXECUTABLE;
    ServerProcess server("unshare", {"unshare", "-rm", "sh", "-c", script.c_str(), "sh", folder.c_str(), executable.c_str()}, environ);
    if (!server.started()) GTEST_SKIP() << "unshare is not available here: the full-disk case on a tmpfs is not run";
    // The first line: "port N", or why there is no server.
    const int port = server.port();
    if (port <= 0)
        GTEST_SKIP() << "mounting a tmpfs in a mount namespace is not permitted here (" << server.firstLine()
                     << "): the full-disk case on a tmpfs is not run";
    const runtime::WallTime t0 = runtime::ManualClock::defaultStart();
    VelmarinAPI api("http://127.0.0.1:" + std::to_string(port) + "/api/v1", 10000ms);
    std::vector<std::string> stored;
    std::optional<APIError> refused;
    for (int batch = 0; batch < 40 && !refused; ++batch) {
        std::vector<std::string> ids;
        for (int i = 0; i < 100; ++i) ids.push_back(std::to_string(batch) + "-" + std::string(400, 'b') + std::to_string(i));
        auto reply = api.syncPush(pushOf("lan@x.vn", ids, t0));
        if (!reply) {
            refused = reply.error();
            break;
        }
        EXPECT_EQ(reply->logsAccepted, 100);
        stored.insert(stored.end(), ids.begin(), ids.end());
    }
    ASSERT_TRUE(refused) << "512 KiB held 4,000 long logs";
    EXPECT_EQ(refused->kind(), APIError::Kind::http);
    EXPECT_GE(refused->status(), 500);
    EXPECT_LT(refused->status(), 600);
    // The application's queue, sending as much again, keeps every log.
    TempFolder client;
    SyncStore queue(client / "pending_sync.json", platform::DefaultsStore::inMemory());
    for (int i = 0; i < 100; ++i) queue.enqueue("kanji:日", Rating::good, t0, "q-" + std::string(400, 'c') + std::to_string(i));
    auto pushed = queue.push(api, "lan@x.vn", "c", std::nullopt, std::nullopt, nullptr, nullptr);
    ASSERT_FALSE(pushed);
    EXPECT_GE(pushed.error().status(), 500);
    EXPECT_EQ(queue.pendingCount(), 100u);
    // Everything answered 200 is there: sent again, none of it is new.
    ASSERT_FALSE(stored.empty());
    auto again = api.syncPush(pushOf("lan@x.vn", stored, t0));
    ASSERT_TRUE(again) << again.error().errorDescription();
    EXPECT_EQ(again->logsAccepted, 0);
}

}  // namespace
}  // namespace velmarin::testing
