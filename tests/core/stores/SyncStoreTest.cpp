/*
 * Tests SyncStore, a queue of review logs kept as a JSON array file, with the last sync time held
 * in a DefaultsStore. Each test builds a QueueFixture and uses make() again to stand for a restart
 * on the same file and defaults. enqueue writes the file, load reads it back, and push posts the
 * queue to a ScriptedServer. On success push clears what it sent, stores the server time and
 * passes card updates and deletions to callbacks. The tests also cover damaged files set aside
 * under a ".corrupt-" name, a rating made during a push, and appending in place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <future>

#include <nlohmann/json.hpp>

#include "ScriptedServer.h"
#include "TempFolder.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using vt::readText;
using vt::writeText;

namespace {
// Half a second past a whole second, so the tests can check that fractional seconds survive in the
// stored reviewed_at number.
const runtime::WallTime kRatedAt = platform::fromSecondsSince1970(1768467600.5);

// Every store from make() shares one file and one in-memory defaults object, so a second store
// sees both the queue and the last sync time of the first.
struct QueueFixture {
    vt::TempFolder folder;
    std::filesystem::path file = folder / "velmarin/pending_sync.json";
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::inMemory();
    SyncStore make() { return SyncStore(file, defaults); }
};

std::string pushReply(const std::string& serverTime, std::int64_t accepted, const std::string& extra = "") {
    return R"({"server_time":")" + serverTime + R"(","logs_accepted":)" + std::to_string(accepted) +
           R"(,"updated_cards":[)" + extra + "]}";
}

// Records the argument of each callback call, one entry per call, and reports success by returning
// true.
struct Applied {
    std::vector<std::vector<CardSyncDTO>> cards;
    std::vector<std::vector<std::string>> deleted;
    SyncStore::ApplyCards applyCards() { return [this](const auto& c) { cards.push_back(c); return true; }; }
    SyncStore::ApplyDeleted applyDeleted() { return [this](const auto& d) { deleted.push_back(d); return true; }; }
};
}  // namespace

TEST(SyncStore, FirstEnqueueCreatesTheFileInTheReviewForm) {
    QueueFixture f;
    auto store = f.make();
    store.load();
    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(store.lastSyncedAt(), std::nullopt);
    store.enqueue("vocab:7", Rating::hard, kRatedAt);

    // The file is a bare array of logs whose keys use the wire names.
    auto json = nlohmann::json::parse(readText(f.file));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 1u);
    const auto& log = json[0];
    EXPECT_EQ(log["item_key"], "vocab:7");
    EXPECT_EQ(log["rating"], "hard");
    ASSERT_TRUE(log["reviewed_at"].is_number());
    EXPECT_DOUBLE_EQ(log["reviewed_at"].get<double>(), 1768467600.5);
    // No duration was given to enqueue, so the key is left out rather than written as null.
    EXPECT_FALSE(log.contains("duration_ms"));
    const std::string id = log["id"];
    // Checks the id's length, 36, and that uppercasing it changes nothing, so any letters in it
    // are capitals.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id, [&] { std::string up = id; for (auto& c : up) c = char(std::toupper(c)); return up; }());

    auto restarted = f.make();
    restarted.load();
    ASSERT_EQ(restarted.pendingCount(), 1u);
    EXPECT_EQ(restarted.pending()[0], store.pending()[0]);
}

// Ratings given before the start-up load (a notification action, say) must not wipe the stored logs.
TEST(SyncStore, EnqueueBeforeLoadKeepsTheStoredLogs) {
    QueueFixture f;
    {
        auto earlier = f.make();
        earlier.enqueue("vocab:1", Rating::good, kRatedAt);
        earlier.enqueue("vocab:2", Rating::again, kRatedAt);
    }
    auto store = f.make();
    // The enqueue comes before load, yet the stored logs end up first and the new one last: 2 + 1
    // = 3.
    store.enqueue("kanji:3", Rating::easy, kRatedAt + 1s);
    store.load();
    auto pending = store.pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].itemKey, "vocab:1");
    EXPECT_EQ(pending[2].itemKey, "kanji:3");
    auto restarted = f.make();
    restarted.load();
    EXPECT_EQ(restarted.pending(), pending);
}

TEST(SyncStore, ReadsWhatItCanAndSetsAsideWhatItCannot) {
    struct Case { const char* name; std::string content; std::size_t loaded; bool setAside; };
    // Each case gives the file content, how many logs should load, and whether the file should be
    // set aside. In the last case the second element fails because its reviewed_at is a string, so
    // one log loads and the file still counts as damaged.
    const Case cases[] = {
        {"empty array", "[]", 0, false},
        {"malformed", "[{", 0, true},
        {"not an array", R"({"id":"x"})", 0, true},
        {"one bad element", R"([{"id":"A","item_key":"vocab:1","rating":"good","reviewed_at":1.5,"duration_ms":1200},
                                {"id":"B","item_key":"vocab:2","rating":"good","reviewed_at":"2026-01-01T00:00:00Z"}])",
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        writeText(f.file, c.content);
        auto store = f.make();
        store.load();
        EXPECT_EQ(store.pendingCount(), c.loaded);
        // The count after enqueue is loaded + 1, so a damaged file is replaced by the good logs
        // rather than appended to.
        store.enqueue("vocab:9", Rating::good, kRatedAt);
        EXPECT_EQ(nlohmann::json::parse(readText(f.file)).size(), c.loaded + 1);
        bool aside = false;
        // The file is set aside if any name in the folder contains ".corrupt-".
        for (const auto& entry : std::filesystem::directory_iterator(f.file.parent_path()))
            aside = aside || entry.path().filename().string().find(".corrupt-") != std::string::npos;
        EXPECT_EQ(aside, c.setAside);
    }
    QueueFixture f;
    // A whole, valid element also carries duration_ms through load into durationMs.
    writeText(f.file, R"([{"id":"A","item_key":"vocab:1","rating":"good","reviewed_at":1.5,"duration_ms":1200}])");
    auto store = f.make();
    store.load();
    EXPECT_EQ(store.pending()[0].durationMs, 1200);
}

TEST(SyncStore, LastSyncTimeIsReadOnlyWhenANumber) {
    QueueFixture f;
    // A string under the key is ignored and reads as no sync yet. Only a number is turned into a
    // time.
    f.defaults->setString(SyncStore::kLastSyncedAtKey, "yesterday");
    EXPECT_EQ(f.make().lastSyncedAt(), std::nullopt);
    f.defaults->setNumber(SyncStore::kLastSyncedAtKey, 1768467600.25);
    EXPECT_EQ(f.make().lastSyncedAt(), platform::fromSecondsSince1970(1768467600.25));
}

TEST(SyncStore, SuccessfulPushSendsEverythingAndClearsWhatItSent) {
    QueueFixture f;
    vt::ScriptedServer server;
    server.on("POST", "sync/push", [](const auto&) {
        return vt::ScriptedServer::Reply{
            200, pushReply("2026-01-15T09:00:05.250Z", 7,
                           R"({"item_key":"vocab:1","stability":3.5,"difficulty":5,"fsrs_state":1,"reps":2,)"
                           R"("lapses":0,"due_date":"2026-01-18T09:00:00Z","updated_at":"2026-01-15T09:00:00Z"})")};
    });
    VelmarinAPI api(server.base(), 5000ms);
    auto store = f.make();
    store.enqueue("vocab:1", Rating::good, kRatedAt);
    store.enqueue("vocab:2", Rating::again, kRatedAt);
    Applied applied;
    auto accepted = store.push(api, "a@b.vn", "client-1", "device-1", "ios", applied.applyCards(), applied.applyDeleted());
    ASSERT_TRUE(accepted) << accepted.error().errorDescription();
    // The server claims 7 accepted logs for 2 sent, and push returns the server's figure as it
    // stands.
    EXPECT_EQ(*accepted, 7) << "the server's count, not compared with what was sent";

    auto request = nlohmann::json::parse(server.requests().at(0).body);
    EXPECT_EQ(request["client_id"], "client-1");
    EXPECT_EQ(request["user_id"], "a@b.vn");
    // The defaults hold no sync time yet, so the key is left out of the request rather than sent
    // empty.
    EXPECT_FALSE(request.contains("last_synced_at")) << "absent before the first success";
    ASSERT_EQ(request["new_logs"].size(), 2u);
    // Logs are numbers in the file but ISO strings in the request.
    EXPECT_TRUE(request["new_logs"][0]["reviewed_at"].is_string()) << "ISO dates on the wire";
    EXPECT_EQ(request["local_card_updates"], nlohmann::json::array());
    EXPECT_EQ(request["device_id"], "device-1");

    EXPECT_EQ(store.pendingCount(), 0u);
    EXPECT_EQ(nlohmann::json::parse(readText(f.file)), nlohmann::json::array());
    const auto serverTime = *platform::parseIso8601Any("2026-01-15T09:00:05.250Z");
    EXPECT_EQ(store.lastSyncedAt(), serverTime);
    // The server_time string is parsed and stored in the defaults as seconds since 1970, and
    // lastSyncedAt reads the same instant.
    EXPECT_DOUBLE_EQ(f.defaults->number(SyncStore::kLastSyncedAtKey), platform::secondsSince1970(serverTime));
    ASSERT_EQ(applied.cards.size(), 1u);
    EXPECT_EQ(applied.cards[0].at(0).itemKey, "vocab:1");
    EXPECT_TRUE(applied.deleted.empty()) << "no deleted_cards key: no call";

    // The next exchange carries the last sync time, and an empty queue still asks for card states.
    ASSERT_TRUE(store.push(api, "a@b.vn", "client-1", std::nullopt, std::nullopt, applied.applyCards(), applied.applyDeleted()));
    auto second = nlohmann::json::parse(server.requests().at(1).body);
    EXPECT_EQ(second["new_logs"], nlohmann::json::array());
    EXPECT_TRUE(second.contains("last_synced_at"));
    EXPECT_FALSE(second.contains("device_id"));
    // The handler answers with the same card again, so the apply callback runs once per successful
    // push.
    EXPECT_EQ(applied.cards.size(), 2u);
}

TEST(SyncStore, DeletedCardsAreAppliedOnlyWhenThereAreSome) {
    for (const char* deleted : {R"(,"deleted_cards":[])", R"(,"deleted_cards":["vocab:4","kanji:5"])"}) {
        SCOPED_TRACE(deleted);
        QueueFixture f;
        vt::ScriptedServer server;
        std::string body = pushReply("2026-01-15T09:00:05Z", 0);
        // Inserts the deleted_cards key just before the closing brace of the reply.
        body.insert(body.size() - 1, deleted);
        server.on("POST", "sync/push", [body](const auto&) { return vt::ScriptedServer::Reply{200, body}; });
        VelmarinAPI api(server.base(), 5000ms);
        auto store = f.make();
        Applied applied;
        ASSERT_TRUE(store.push(api, "u", "c", std::nullopt, std::nullopt, applied.applyCards(), applied.applyDeleted()));
        if (std::string(deleted).find("vocab:4") != std::string::npos) {
            ASSERT_EQ(applied.deleted.size(), 1u);
            EXPECT_EQ(applied.deleted[0], (std::vector<std::string>{"vocab:4", "kanji:5"}));
        } else {
            EXPECT_TRUE(applied.deleted.empty());
        }
    }
}

TEST(SyncStore, FailedPushChangesNothing) {
    // Status 0 uses loopback port 1, where the connection is expected to fail, giving a transport
    // error. Status 500 reaches the server, giving an http error.
    for (int status : {0, 500}) {
        SCOPED_TRACE(status);
        QueueFixture f;
        vt::ScriptedServer server;
        server.on("POST", "sync/push", [](const auto&) { return vt::ScriptedServer::Reply{500, "boom"}; });
        VelmarinAPI api(status ? server.base() : "http://127.0.0.1:1/api/v1", 5000ms);
        f.defaults->setNumber(SyncStore::kLastSyncedAtKey, 1000.0);
        auto store = f.make();
        store.enqueue("vocab:1", Rating::good, kRatedAt);
        const std::string before = readText(f.file);
        Applied applied;
        auto result = store.push(api, "u", "c", std::nullopt, std::nullopt, applied.applyCards(), applied.applyDeleted());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), status ? APIError::Kind::http : APIError::Kind::transport);
        EXPECT_EQ(store.pendingCount(), 1u);
        // Byte-for-byte the same file, so a failed push writes nothing.
        EXPECT_EQ(readText(f.file), before);
        EXPECT_EQ(f.defaults->number(SyncStore::kLastSyncedAtKey), 1000.0);
        EXPECT_EQ(store.lastSyncedAt(), platform::fromSecondsSince1970(1000.0));
        EXPECT_TRUE(applied.cards.empty());
    }
}

TEST(SyncStore, RatingEnqueuedDuringAnExchangeStaysForTheNext) {
    QueueFixture f;
    vt::ScriptedServer server;
    std::promise<void> arrived;
    std::promise<void> release;
    auto released = release.get_future().share();
    int calls = 0;
    // The first request signals that it has arrived, then blocks until the test releases it. This
    // keeps the push in flight while the test enqueues.
    server.on("POST", "sync/push", [&, released](const auto&) {
        if (++calls == 1) {
            arrived.set_value();
            released.wait();
        }
        return vt::ScriptedServer::Reply{200, pushReply("2026-01-15T09:00:05Z", 1)};
    });
    VelmarinAPI api(server.base(), 5000ms);
    auto store = f.make();
    store.enqueue("vocab:1", Rating::good, kRatedAt);
    auto exchange = std::async(std::launch::async, [&] {
        // Null callbacks are passed, and the reply's updated_cards is empty.
        return store.push(api, "u", "c", std::nullopt, std::nullopt, nullptr, nullptr);
    });
    arrived.get_future().wait();
    store.enqueue("vocab:2", Rating::hard, kRatedAt + 2s);  // the request is on the wire
    release.set_value();
    ASSERT_TRUE(exchange.get());
    // Only the log that was sent is cleared. vocab:2, queued while the request was in flight,
    // stays.
    ASSERT_EQ(store.pendingCount(), 1u);
    EXPECT_EQ(store.pending()[0].itemKey, "vocab:2");

    // The next push sends just the leftover log and then empties the queue.
    ASSERT_TRUE(store.push(api, "u", "c", std::nullopt, std::nullopt, nullptr, nullptr));
    auto second = nlohmann::json::parse(server.requests().at(1).body);
    ASSERT_EQ(second["new_logs"].size(), 1u);
    EXPECT_EQ(second["new_logs"][0]["item_key"], "vocab:2");
    EXPECT_EQ(store.pendingCount(), 0u);
}

// A queue cut short by a crash, or with one element damaged, keeps every log that is still whole; the
// damaged file is kept aside and a sound one written at once.
TEST(SyncStore, ADamagedQueueKeepsEveryLogThatStillReads) {
    const std::string a = R"({"id":"A","item_key":"vocab:1","rating":"good","reviewed_at":1.5})";
    const std::string b = R"({"id":"B","item_key":"vocab:2","rating":"hard","reviewed_at":2.5,"duration_ms":900})";
    struct Case { const char* name; std::string content; std::vector<std::string> kept; };
    // In the third case the bracket sits inside the unfinished "C]}," string, so only A is whole.
    // In the last case the damaged middle element is skipped and B after it still loads.
    const Case cases[] = {
        {"cut inside the last log", "[" + a + "," + b + R"(,{"id":"C","item_k)", {"A", "B"}},
        {"cut after a comma", "[" + a + "," + b + ",", {"A", "B"}},
        {"cut inside a string with a bracket", "[" + a + R"(,{"id":"C]},)", {"A"}},
        {"a damaged log in the middle", "[" + a + R"(,{"id":"C",,},)" + b + "]", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueFixture f;
        writeText(f.file, c.content);
        auto store = f.make();
        store.load();
        std::vector<std::string> ids;
        for (const auto& log : store.pending()) ids.push_back(log.id);
        EXPECT_EQ(ids, c.kept);
        // The kept logs are written back at once, so the file's count matches the kept count.
        EXPECT_EQ(nlohmann::json::parse(readText(f.file)).size(), c.kept.size()) << "written again at once";
        std::size_t aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(f.file.parent_path()))
            if (entry.path().filename().string().find(".corrupt-") != std::string::npos) {
                ++aside;
                // The set-aside copy holds the damaged bytes unchanged, and exactly one copy is
                // made per load.
                EXPECT_EQ(readText(entry.path()), c.content);
            }
        EXPECT_EQ(aside, 1u);
    }
}

// Storing a rating writes only the new log over the closing bracket (the file is not replaced), and
// the file reads exactly as a whole write would have written it.
TEST(SyncStore, ARatingIsAppendedWithoutRewritingTheQueue) {
    QueueFixture f;
    auto store = f.make();
    store.load();
    store.enqueue("vocab:1", Rating::good, kRatedAt);  // creates the file whole
    // The inode number stays the same only if the file is written in place rather than replaced by
    // a new file.
    const auto inode = [&] {
        struct stat info {};
        ::stat(f.file.c_str(), &info);
        return info.st_ino;
    };
    const auto created = inode();
    for (int i = 2; i <= 50; ++i) store.enqueue("vocab:" + std::to_string(i), Rating::hard, kRatedAt);
    EXPECT_EQ(inode(), created) << "appended in place, not rewritten";
    const std::string bytes = readText(f.file);
    // ordered_json keeps the keys in file order, so dump() equals the bytes only if the appended
    // form is compact and ordered like a whole write.
    const auto parsed = nlohmann::ordered_json::parse(bytes);
    ASSERT_EQ(parsed.size(), 50u);
    EXPECT_EQ(parsed.dump(), bytes) << "compact, in the keys' order, as a whole write";
    EXPECT_EQ(parsed[49]["item_key"], "vocab:50");

    // A second store reading it appends after its first whole write; a push rewrites it whole.
    auto reader = f.make();
    reader.load();
    EXPECT_EQ(reader.pendingCount(), 50u);
    reader.enqueue("vocab:51", Rating::easy, kRatedAt);
    EXPECT_EQ(nlohmann::json::parse(readText(f.file)).size(), 51u);

    // The file changed under the store (another writer): it is written whole, not appended to.
    writeText(f.file, "[]");
    store.enqueue("vocab:52", Rating::again, kRatedAt);
    EXPECT_EQ(nlohmann::json::parse(readText(f.file)).size(), 51u);
}
