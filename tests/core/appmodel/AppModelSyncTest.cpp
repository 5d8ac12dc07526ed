// The sync engine wired into the model, against a server whose answers the test writes: odd item keys
// in the server's states and deletions reach the cache and the deck, and a model dropped while an
// exchange is on the wire is never called back into (the exchange's own edges: SyncEngineTest).
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "AppModelFixture.h"
#include "native/NativeCore.h"
#include "ScriptedServer.h"
#include "SyncedStates.h"
#include "stores/ReviewCache.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

class AppModelSync : public AppModelFixture {
protected:
    void SetUp() override {
        scripted.on("GET", "vocab/search", [](const ScriptedServer::Request&) { return ScriptedServer::Reply{503, "bảo trì"}; });
        scripted.on("POST", "auth/login", [](const ScriptedServer::Request&) {
            return ScriptedServer::Reply{200, R"({"id":1,"email":"lan@example.vn","name":"Lan","target_level":"N5","provider":"email"})"};
        });
        model = AppModel::create(std::make_shared<VelmarinAPI>(scripted.base(), std::chrono::milliseconds(5000)),
                                 defaults, standardDefaults);
        settle();
        // Nothing is exchanged while no one is signed in.
        runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
        settle();
        pushesAtSignIn = pushes();
    }
    // The exchanges after the sign-in's own.
    std::size_t pushes() const {
        std::size_t count = 0;
        for (const auto& request : scripted.requests())
            if (request.path == "/api/v1/sync/push") ++count;
        return count - pushesAtSignIn;
    }
    ScriptedServer scripted;
    std::size_t pushesAtSignIn = 0;
};

}  // namespace

TEST_F(AppModelSync, StatesAndDeletionsWithOddKeys) {
    // An offline deck made of cached cards, among them keys that are no "<type>:<key>".
    for (const char* key : {"nocolon", "plain", "vocab:5"}) model->reviewCache()->save(makeCard(key, key, "nghĩa", "N5"));
    runTask(runtime, model->loadDeck());
    ASSERT_EQ(model->dueQueue().count(), 3u);
    std::vector<std::vector<Card>> decks;
    model->setOnDeckChanged([&](const std::vector<Card>& cards) { decks.push_back(cards); });

    scripted.on("POST", "sync/push", [](const ScriptedServer::Request&) {
        return ScriptedServer::Reply{200, R"({"server_time":"2029-12-31T00:00:00Z","logs_accepted":0,"updated_cards":[)" +
                                              syncedState("plain") + "," + syncedState("vocab:5") + "," +
                                              syncedState("grammar:9") + R"(],"deleted_cards":["nocolon"]})"};
    });
    runTask(runtime, model->syncNow());
    settle();

    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);
    // "plain" does not split: its state reaches neither the vault nor the cache.
    EXPECT_EQ(model->reviewCache()->memory("plain")->reps, 0);
    auto memory = model->reviewCache()->memory("vocab:5");
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->reps, 4);
    EXPECT_DOUBLE_EQ(memory->stability, 7.5);
    EXPECT_TRUE(memory->lastReview.has_value());
    EXPECT_EQ(model->reviewCache()->memory("grammar:9"), std::nullopt);  // not cached: the vault only
    // A deleted key without a colon never reaches the vault but still leaves the cache and the deck.
    EXPECT_EQ(model->reviewCache()->memory("nocolon"), std::nullopt);
    ASSERT_EQ(decks.size(), 1u);
    ASSERT_EQ(decks[0].size(), 2u);
    EXPECT_EQ(decks[0][0].itemKey, "plain");
    EXPECT_EQ(model->dueQueue().cards, decks[0]);
    EXPECT_EQ(model->lastSyncedAt(), model->sync()->lastSyncedAt());
}

// The exchange started by the model's debounce is the engine's: the model may go while it is on the
// wire. The server's states and deletions still reach the stores; the deck the model held is gone
// with it, and nothing calls into it (under the sanitizer build, a call would be a use after free).
TEST_F(AppModelSync, AModelDroppedWhileAnExchangeIsOnTheWireIsNeverCalledBack) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> onTheWire{false};
    scripted.on("POST", "sync/push", [&, released](const ScriptedServer::Request&) {
        onTheWire = true;
        runtime::MainActor::post([] {});  // the waiting loop looks again
        released.wait();
        return ScriptedServer::Reply{200, R"({"server_time":"2029-12-31T00:00:00Z","logs_accepted":1,"updated_cards":[)" +
                                              syncedState("vocab:5") + R"(],"deleted_cards":["vocab:9"]})"};
    });
    for (const char* key : {"vocab:5", "vocab:9"}) model->reviewCache()->save(makeCard(key, "山", "núi", "N5"));
    runTask(runtime, model->loadDeck());
    ASSERT_EQ(model->dueQueue().count(), 2u);
    bool observed = false;
    model->addObserver([&](AppModel::Property) { observed = true; });
    model->recordReview(makeCard("vocab:1", "先生", "giáo viên", "N5"), Rating::good);
    settle();
    runtime.advance(4s);
    ASSERT_TRUE(runtime.runUntil([&] { return onTheWire.load(); })) << pushes() << " exchanges";

    const std::shared_ptr<ReviewCache> cache = model->reviewCache();
    const std::shared_ptr<SyncStore> sync = model->sync();
    std::weak_ptr<AppModel> weak = model;
    model.reset();
    EXPECT_TRUE(weak.expired()) << "the exchange holds the engine, not the model";
    observed = false;
    release.set_value();
    ASSERT_TRUE(runtime.runUntil([&] { return sync->pendingCount() == 0 && !cache->memory("vocab:9"); }));
    runtime.runUntilIdle();
    EXPECT_FALSE(observed);
    ASSERT_TRUE(cache->memory("vocab:5"));
    EXPECT_EQ(cache->memory("vocab:5")->reps, 4);
}
