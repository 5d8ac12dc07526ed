// The sync engine on its own, over a real vault and real stores, against a server whose answers the
// test writes: a failing exchange, a flush that takes the debounce's place, the server's states of the
// same second as a waiting rating, what the host hears, and an engine dropped with its timers armed.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "Cards.h"
#include "ScriptedServer.h"
#include "SyncedStates.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "native/NativeCore.h"
#include "runtime/BackgroundPool.h"
#include "stores/ReviewCache.h"
#include "stores/SyncStore.h"
#include "sync/SyncEngine.h"
#include "system/DateCoding.h"
#include "system/DefaultsStore.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

ScriptedServer::Reply accepted(std::string updated = "", std::string deleted = "") {
    return {200, R"({"server_time":"2029-12-31T00:00:00Z","logs_accepted":1,"updated_cards":[)" + updated +
                     R"(],"deleted_cards":[)" + deleted + "]}"};
}

class SyncEngineExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));
        engine = SyncEngine::create(std::make_shared<VelmarinAPI>(scripted.base(), std::chrono::milliseconds(5000)),
                                    "thiet-bi-1", "ios",
                                    {
                                        .signedInUser = [this] { return user; },
                                        .changed = [this](SyncEngine::Change change) { changes.push_back(change); },
                                        .deleted = [this](const std::vector<std::string>& keys) { deleted.push_back(keys); },
                                    });
        engine->open(cache, sync);
    }
    void TearDown() override {
        if (engine) settle();
    }
    void settle() {
        ASSERT_TRUE(runtime.runUntil([&] { return engine->activeTasks() == 0; }));
    }
    // The server answers pushes with `reply` once `released` is; onTheWire tells that one is waiting.
    void holdPushes(std::shared_future<void> released, ScriptedServer::Reply reply) {
        scripted.on("POST", "sync/push", [this, released, reply](const ScriptedServer::Request&) {
            onTheWire = true;
            runtime::MainActor::post([] {});  // the waiting loop looks again
            released.wait();
            return reply;
        });
    }
    std::atomic<bool> onTheWire{false};
    std::size_t pushes() const {
        std::size_t count = 0;
        for (const auto& request : scripted.requests())
            if (request.path == "/api/v1/sync/push") ++count;
        return count;
    }
    void rate(const std::string& key, Rating rating = Rating::good) {
        engine->record(makeCard(key, "先生", "giáo viên", "N5"), rating, {});
    }

    TestRuntime runtime{std::chrono::system_clock::now()};
    TempFolder folder;
    NativeCore::TestingScope vault{false};
    ScriptedServer scripted;
    std::shared_ptr<platform::DefaultsStore> settings = platform::DefaultsStore::inMemory();
    std::shared_ptr<ReviewCache> cache = std::make_shared<ReviewCache>(folder / "review_cache.json");
    std::shared_ptr<SyncStore> sync = std::make_shared<SyncStore>(folder / "pending_sync.json", settings);
    std::optional<std::string> user = "lan@example.vn";
    std::vector<SyncEngine::Change> changes;
    std::vector<std::vector<std::string>> deleted;
    std::shared_ptr<SyncEngine> engine;
};

}  // namespace

TEST_F(SyncEngineExchange, AFailedExchangeKeepsEverything) {
    scripted.on("POST", "sync/push", [](const ScriptedServer::Request&) { return ScriptedServer::Reply{500, "lỗi"}; });
    rate("vocab:1", Rating::easy);
    settle();
    runtime.advance(4s);
    settle();
    EXPECT_EQ(pushes(), 1u);
    EXPECT_EQ(engine->status(), SyncEngine::Status::error);
    EXPECT_EQ(engine->pendingCount(), 1);
    EXPECT_EQ(engine->lastSyncedAt(), std::nullopt);
    EXPECT_NE(readText(sync->file()).find("vocab:1"), std::string::npos);
    runtime.advance(1min);  // no retry of its own
    settle();
    EXPECT_EQ(pushes(), 1u);
}

TEST_F(SyncEngineExchange, AFlushDuringTheWaitSendsAtOnceAndTheWaitSendsNothing) {
    std::atomic<int> logsSent{0};
    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request& request) {
        logsSent += int(nlohmann::json::parse(request.body)["new_logs"].size());
        return accepted();
    });
    rate("vocab:1");
    settle();
    runtime.advance(2s);
    runTask(runtime, engine->flush());
    EXPECT_EQ(pushes(), 1u);
    EXPECT_EQ(logsSent, 1);
    EXPECT_EQ(engine->pendingCount(), 0);
    runtime.advance(10s);
    settle();
    EXPECT_EQ(pushes(), 1u);
}

// A burst of ratings is one exchange after the last; the host hears each value as it changes, and the
// items the server deleted after they left the vault and the cache.
TEST_F(SyncEngineExchange, ABurstIsOneExchangeAndTheHostHearsItsOutcome) {
    // The cache takes the states of the cards it holds.
    cache->save(makeCard("vocab:5", "山", "núi", "N5"));
    cache->save(makeCard("vocab:9", "山", "núi", "N5"));
    scripted.on("POST", "sync/push", [](const ScriptedServer::Request& request) {
        const auto body = nlohmann::json::parse(request.body);
        EXPECT_EQ(body["user_id"], "lan@example.vn");
        EXPECT_EQ(body["new_logs"].size(), 3u);
        return accepted(syncedState("vocab:5"), R"("vocab:9")");
    });
    for (const char* key : {"vocab:1", "vocab:2", "vocab:3"}) {
        rate(key);
        runtime.advance(3s);
    }
    settle();
    EXPECT_EQ(pushes(), 0u) << "each rating restarts the wait";
    EXPECT_EQ(engine->pendingCount(), 3);
    runtime.advance(1s);
    settle();
    EXPECT_EQ(pushes(), 1u);
    EXPECT_EQ(engine->status(), SyncEngine::Status::synced);
    EXPECT_EQ(engine->pendingCount(), 0);
    EXPECT_EQ(engine->lastSyncedAt(), sync->lastSyncedAt());
    ASSERT_TRUE(cache->memory("vocab:5"));
    EXPECT_EQ(cache->memory("vocab:5")->reps, 4);
    EXPECT_EQ(cache->memory("vocab:9"), std::nullopt);
    EXPECT_EQ(deleted, std::vector<std::vector<std::string>>{{"vocab:9"}});
    using enum SyncEngine::Change;
    const std::vector<SyncEngine::Change> heard{pendingCount, pendingCount, pendingCount, status,
                                                status,       lastSyncedAt, pendingCount};
    EXPECT_EQ(changes, heard);
}

TEST_F(SyncEngineExchange, NothingIsSentWhileNoOneIsSignedIn) {
    user.reset();
    rate("vocab:1");
    runtime.advance(4s);
    settle();
    runTask(runtime, engine->syncNow());
    EXPECT_EQ(pushes(), 0u);
    EXPECT_EQ(engine->status(), SyncEngine::Status::idle);
    EXPECT_EQ(engine->pendingCount(), 1) << "the log waits for the account's next sign-in";
}

// The vault keeps whole seconds, the server does not. A card with nothing unsent takes the server's newer
// state of the same second (else it would stay behind for good: the next exchange asks only for later
// changes); a card rated while the exchange was on the wire keeps its rating until the server has it.
TEST_F(SyncEngineExchange, ANewerStateOfTheSameSecondReachesTheVaultUnlessARatingWaits) {
    auto stateAt = [](const std::string& key, int reps, const char* updated) {
        std::string text = syncedState(key);
        text.replace(text.find(R"("reps":4)"), 8, "\"reps\":" + std::to_string(reps));
        text.replace(text.find("2029-12-30T00:00:00Z\"}"), 20, updated);
        return text;
    };
    auto vaultReps = [](const std::string& key) -> std::int64_t {
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value_or(std::vector<VaultItemState>{}))
            if (row.itemType + ":" + row.itemKey == key) return row.reps;
        return -1;
    };
    const runtime::WallTime ratedAt = platform::fromSecondsSince1970(1893283200);  // 2029-12-30T00:00:00Z
    std::string reply = R"({"server_time":"2029-12-30T00:00:00.200Z","logs_accepted":0,"updated_cards":[)" +
                        stateAt("vocab:5", 4, "2029-12-30T00:00:00.200Z") + "]}";
    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request&) { return ScriptedServer::Reply{200, reply}; });
    runTask(runtime, engine->syncNow());
    settle();
    ASSERT_EQ(vaultReps("vocab:5"), 4);

    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request&) {
        // Rated while the exchange is on the wire, in the second of the server's states.
        const Card rated = makeCard("vocab:6", "先生", "giáo viên", "N5");
        EXPECT_TRUE(NativeCore::vaultReview(rated, Rating::good, ratedAt));
        sync->enqueue(rated.itemKey, Rating::good, ratedAt);
        return ScriptedServer::Reply{200, R"({"server_time":"2029-12-30T00:00:00.800Z","logs_accepted":0,"updated_cards":[)" +
                                              stateAt("vocab:5", 5, "2029-12-30T00:00:00.700Z") + "," +
                                              stateAt("vocab:6", 9, "2029-12-30T00:00:00.700Z") + "]}"};
    });
    runTask(runtime, engine->syncNow());
    settle();
    EXPECT_EQ(vaultReps("vocab:5"), 5) << "the server's newer state of the same second";
    EXPECT_EQ(vaultReps("vocab:6"), 1) << "the rating the server does not have yet";
    EXPECT_EQ(cache->memory("vocab:6"), std::nullopt) << "the cache follows the vault";
}

// Dropped with its wait and its retry armed (a queue file that cannot be written), the engine is
// never called back into: the timers hold it weakly, and fire into nothing.
TEST_F(SyncEngineExchange, ADroppedEngineIsNeverCalledBackByItsTimers) {
    scripted.on("POST", "sync/push", [](const ScriptedServer::Request&) { return accepted(); });
    // Under a plain file, no folder can be made for the queue: its file is never written.
    writeText(folder / "plain", "");
    auto unwritable = std::make_shared<SyncStore>(folder / "plain" / "pending_sync.json", settings);
    engine->open(cache, unwritable);
    rate("vocab:1");
    settle();
    ASSERT_TRUE(engine->storageNotice()) << "the retry is armed";
    std::weak_ptr<SyncEngine> weak = engine;
    engine.reset();
    EXPECT_TRUE(weak.expired()) << "no task of its own holds it once settled";
    const std::size_t heard = changes.size();
    runtime.advance(SyncEngine::kStorageRetry + 1s);
    // An exchange a timer started would be on the pool: once the pool is idle it has reached the server.
    runtime.runUntilIdle();
    ASSERT_TRUE(runtime.runUntil([] { return runtime::BackgroundPool::shared().idle(); }));
    runtime.runUntilIdle();
    EXPECT_EQ(pushes(), 0u) << "the wait's exchange of the rating held in memory";
    EXPECT_EQ(changes.size(), heard);
}

// The program's loop ends (a stop signal) while an exchange waits for the server's answer: the task ends
// there and lets the engine go with all it holds, and the answer that comes later reaches no one.
TEST_F(SyncEngineExchange, AnExchangeWaitingWhenTheLoopEndsLetsTheEngineGo) {
    std::promise<void> release;
    holdPushes(release.get_future().share(), accepted());
    rate("vocab:1");
    runtime.advance(4s);
    ASSERT_TRUE(runtime.runUntil([&] { return onTheWire.load(); }));
    const std::weak_ptr<SyncEngine> weak = engine;
    engine.reset();
    ASSERT_FALSE(weak.expired()) << "the exchange under way holds its engine";
    runtime.loop().end();
    EXPECT_TRUE(weak.expired()) << "the exchange still holds the engine after the loop's end";
    release.set_value();
    for (int tries = 0; tries < 10000 && !runtime::BackgroundPool::shared().idle(); ++tries)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(runtime::BackgroundPool::shared().idle());
}

// Detached by its owner, an engine that still finishes an exchange calls no host: what it finishes
// reaches the stores only.
TEST_F(SyncEngineExchange, ADetachedEngineFinishesItsExchangeIntoTheStoresOnly) {
    std::promise<void> release;
    cache->save(makeCard("vocab:5", "山", "núi", "N5"));
    cache->save(makeCard("vocab:9", "山", "núi", "N5"));
    holdPushes(release.get_future().share(), accepted(syncedState("vocab:5"), R"("vocab:9")"));
    rate("vocab:1");
    settle();
    runtime.advance(4s);
    ASSERT_TRUE(runtime.runUntil([&] { return onTheWire.load(); }));
    engine->detach();
    const std::size_t heard = changes.size();
    release.set_value();
    settle();
    EXPECT_EQ(changes.size(), heard);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(cache->memory("vocab:9"), std::nullopt);
    ASSERT_TRUE(cache->memory("vocab:5"));
    EXPECT_EQ(cache->memory("vocab:5")->reps, 4);
    EXPECT_EQ(sync->pendingCount(), 0u);
}
