// The exchange's edges, against a server whose answers the test writes: odd item keys in the server's
// states and deletions, a failing exchange, and a flush that takes the debounce's place.
#include <gtest/gtest.h>

#include <atomic>

#include "AppModelFixture.h"
#include "native/NativeCore.h"
#include "ScriptedServer.h"
#include "stores/ReviewCache.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

const char* kState = R"({"item_key":"%s","stability":7.5,"difficulty":4.2,"fsrs_state":1,"reps":4,"lapses":1,)"
                     R"("due_date":"2030-01-02T03:04:05.000Z","last_review":"2029-12-30T00:00:00Z",)"
                     R"("updated_at":"2029-12-30T00:00:00Z"})";

std::string state(const std::string& key) {
    std::string text = kState;
    text.replace(text.find("%s"), 2, key);
    return text;
}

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
                                              state("plain") + "," + state("vocab:5") + "," + state("grammar:9") +
                                              R"(],"deleted_cards":["nocolon"]})"};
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

TEST_F(AppModelSync, AFailedExchangeKeepsEverything) {
    scripted.on("POST", "sync/push", [](const ScriptedServer::Request&) { return ScriptedServer::Reply{500, "lỗi"}; });
    model->recordReview(makeCard("vocab:1", "先生", "giáo viên", "N5"), Rating::easy);
    settle();
    runtime.advance(4s);
    settle();
    EXPECT_EQ(pushes(), 1u);
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::error);
    EXPECT_EQ(model->pendingSyncCount(), 1);
    EXPECT_EQ(model->lastSyncedAt(), std::nullopt);
    EXPECT_NE(readText(model->sync()->file()).find("vocab:1"), std::string::npos);
    runtime.advance(1min);  // no retry of its own
    settle();
    EXPECT_EQ(pushes(), 1u);
}

TEST_F(AppModelSync, AFlushDuringTheWaitSendsAtOnceAndTheWaitSendsNothing) {
    std::atomic<int> logsSent{0};
    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request& request) {
        logsSent += int(nlohmann::json::parse(request.body)["new_logs"].size());
        return ScriptedServer::Reply{200, R"({"server_time":"2029-12-31T00:00:00Z","logs_accepted":1,"updated_cards":[]})"};
    });
    model->recordReview(makeCard("vocab:1", "先生", "giáo viên", "N5"), Rating::good);
    settle();
    runtime.advance(2s);
    runTask(runtime, model->flushSync());
    EXPECT_EQ(pushes(), 1u);
    EXPECT_EQ(logsSent, 1);
    EXPECT_EQ(model->pendingSyncCount(), 0);
    runtime.advance(10s);
    settle();
    EXPECT_EQ(pushes(), 1u);
}

// The vault keeps whole seconds, the server does not. A card with nothing unsent takes the server's newer
// state of the same second (else it would stay behind for good: the next exchange asks only for later
// changes); a card rated while the exchange was on the wire keeps its rating until the server has it.
TEST_F(AppModelSync, ANewerStateOfTheSameSecondReachesTheVaultUnlessARatingWaits) {
    auto stateAt = [](const std::string& key, int reps, const char* updated) {
        std::string text = state(key);
        text.replace(text.find(R"("reps":4)"), 8, "\"reps\":" + std::to_string(reps));
        text.replace(text.find("2029-12-30T00:00:00Z\"}"), 20, updated);
        return text;
    };
    auto vaultReps = [](const std::string& key) -> std::int64_t {
        auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, AppModel::kDistantFuture);
        EXPECT_TRUE(rows);
        for (const auto& row : rows.value_or(std::vector<VaultItemState>{}))
            if (row.itemType + ":" + row.itemKey == key) return row.reps;
        return -1;
    };
    const runtime::WallTime ratedAt = platform::fromSecondsSince1970(1893283200);  // 2029-12-30T00:00:00Z
    std::string reply = R"({"server_time":"2029-12-30T00:00:00.200Z","logs_accepted":0,"updated_cards":[)" +
                        stateAt("vocab:5", 4, "2029-12-30T00:00:00.200Z") + "]}";
    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request&) { return ScriptedServer::Reply{200, reply}; });
    runTask(runtime, model->syncNow());
    settle();
    ASSERT_EQ(vaultReps("vocab:5"), 4);

    scripted.on("POST", "sync/push", [&](const ScriptedServer::Request&) {
        // Rated while the exchange is on the wire, in the second of the server's states.
        const Card rated = makeCard("vocab:6", "先生", "giáo viên", "N5");
        EXPECT_TRUE(NativeCore::vaultReview(rated, Rating::good, ratedAt));
        model->sync()->enqueue(rated.itemKey, Rating::good, ratedAt);
        return ScriptedServer::Reply{200, R"({"server_time":"2029-12-30T00:00:00.800Z","logs_accepted":0,"updated_cards":[)" +
                                              stateAt("vocab:5", 5, "2029-12-30T00:00:00.700Z") + "," +
                                              stateAt("vocab:6", 9, "2029-12-30T00:00:00.700Z") + "]}"};
    });
    runTask(runtime, model->syncNow());
    settle();
    EXPECT_EQ(vaultReps("vocab:5"), 5) << "the server's newer state of the same second";
    EXPECT_EQ(vaultReps("vocab:6"), 1) << "the rating the server does not have yet";
    EXPECT_EQ(model->reviewCache()->memory("vocab:6"), std::nullopt) << "the cache follows the vault";
}
