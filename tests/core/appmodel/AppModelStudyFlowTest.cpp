// The model end to end against the local study server, on a manual clock: sign-in, the deck, ratings
// and the debounced exchange, server states and deletions, offline decks and the queue that waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "AppModelFixture.h"
#include "ai/ExplainService.h"
#include "native/NativeCore.h"
#include "stores/ReviewCache.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::set<std::string> keysOf(const std::vector<Card>& cards) {
    std::set<std::string> keys;
    for (const Card& card : cards) keys.insert(card.itemKey);
    return keys;
}

// A copy of the sample content without one vocabulary item: the server then reports it deleted.
fs::path contentWithout(const fs::path& folder, std::int64_t vocabId) {
    const fs::path content = folder / "content";
    fs::copy(studyserver::ServerOptions::defaults().contentFolder, content, fs::copy_options::recursive);
    json vocab = json::parse(readText(content / "vocab.json"));
    vocab.erase(std::remove_if(vocab.begin(), vocab.end(), [&](const json& item) { return item["id"] == vocabId; }),
                vocab.end());
    writeText(content / "vocab.json", vocab.dump());
    return content;
}

class AppModelStudyFlow : public AppModelFixture {};

}  // namespace

TEST_F(AppModelStudyFlow, SignInDeckRatingsOneDebouncedPushServerStatesAndADeletion) {
    startServer();
    makeModel();
    ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
    std::vector<std::vector<Card>> decks;
    model->setOnDeckChanged([&](const std::vector<Card>& cards) { decks.push_back(cards); });

    runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
    ASSERT_TRUE(model->isLoggedIn());
    EXPECT_EQ(model->authError(), std::nullopt);
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);  // the sign-in's own exchange
    EXPECT_TRUE(model->explain()->cloudEnabled());
    EXPECT_EQ(defaults->string(AppModel::kEmailKey), "lan@example.vn");

    runTask(runtime, model->loadDeck());
    EXPECT_FALSE(model->isOfflineDeck());
    const std::vector<Card> deck = model->dueQueue().cards;
    ASSERT_EQ(deck.size(), 33u);  // the sample content's N5 words
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks.back(), deck);
    EXPECT_EQ(model->progressStats(std::nullopt).total, 33);  // every word is now a vault row

    // Three ratings a second apart; the cards go to the cache as given (never reviewed here).
    const std::size_t pushesAtStart = requestsTo("sync/push").size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) runtime.advance(1s);
        model->recordReview(deck[i], Rating::good);
        settle();
    }
    EXPECT_EQ(model->streak().todayCount(), 3);
    EXPECT_EQ(model->pendingSyncCount(), 3);
    runtime.advance(3900ms);
    settle();
    EXPECT_EQ(requestsTo("sync/push").size(), pushesAtStart) << "no exchange before 4 s of quiet";
    runtime.advance(100ms);
    settle();
    auto pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), pushesAtStart + 1);
    const json body = json::parse(pushes.back().body);
    EXPECT_EQ(body["user_id"], "lan@example.vn");
    EXPECT_EQ(body["client_id"], model->deviceId());
    EXPECT_EQ(body["device_type"], "ios");
    ASSERT_EQ(body["new_logs"].size(), 3u);
    EXPECT_EQ(body["new_logs"][2]["item_key"], deck[2].itemKey);
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);
    EXPECT_EQ(model->pendingSyncCount(), 0);
    EXPECT_EQ(model->lastSyncedAt(), model->sync()->lastSyncedAt());

    // The server's replayed states reach the vault (a pristine row takes them) and the cache.
    EXPECT_EQ(model->progressStats(std::nullopt).learned, 3);
    for (int i = 0; i < 3; ++i) {
        auto memory = model->reviewCache()->memory(deck[i].itemKey);
        ASSERT_TRUE(memory);
        EXPECT_EQ(memory->reps, 1);
        EXPECT_TRUE(memory->lastReview.has_value());
    }

    // The server stops knowing one word: rated once more, it is reported deleted.
    const Card gone = deck[5];
    const std::int64_t goneId = std::stoll(gone.itemKey.substr(gone.itemKey.find(':') + 1));
    TempFolder contentFolder;
    const fs::path trimmed = contentWithout(contentFolder.path(), goneId);
    stopServer();
    startServer(trimmed);
    model->recordReview(gone, Rating::again);
    settle();
    ASSERT_TRUE(model->reviewCache()->memory(gone.itemKey));
    runTask(runtime, model->flushSync());
    settle();
    EXPECT_EQ(model->dueQueue().count(), 32u);
    EXPECT_FALSE(keysOf(model->dueQueue().cards).count(gone.itemKey));
    EXPECT_EQ(keysOf(decks.back()), keysOf(model->dueQueue().cards));
    EXPECT_EQ(model->reviewCache()->memory(gone.itemKey), std::nullopt);
    EXPECT_EQ(model->progressStats(std::nullopt).total, 32);

    // The flush took the waiting debounce's place: nothing more is sent.
    runtime.advance(10s);
    settle();
    EXPECT_EQ(requestsTo("sync/push").size(), 1u);
}

TEST_F(AppModelStudyFlow, OfflineDeckFromLocalDataAndQueuedRatingsSentOnceWhenTheServerReturns) {
    startServer();
    makeModel();
    ASSERT_TRUE(VelmarinAPI(apiBase()).registerAccount("lan@example.vn", "matkhau-1", "Lan", "N5"));
    runTask(runtime, model->login("lan@example.vn", "matkhau-1"));
    settle();
    runTask(runtime, model->loadDeck());
    const std::vector<Card> online = model->dueQueue().cards;
    ASSERT_EQ(online.size(), 33u);
    runtime.advance(1min);  // the vault dated its new rows by the real clock; let them fall due
    settle();

    stopServer();
    runTask(runtime, model->loadDeck());
    EXPECT_TRUE(model->isOfflineDeck());
    EXPECT_EQ(model->authError(), std::nullopt);
    EXPECT_EQ(keysOf(model->dueQueue().cards), keysOf(online));

    model->recordReview(model->dueQueue().cards[0], Rating::good);
    model->recordReview(model->dueQueue().cards[1], Rating::hard);
    settle();
    runtime.advance(4s);
    settle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::error);
    EXPECT_EQ(model->pendingSyncCount(), 2);
    EXPECT_EQ(model->sync()->pending().size(), 2u);

    startServer();
    runTask(runtime, model->syncNow());
    settle();
    EXPECT_EQ(model->syncStatus(), AppModel::SyncStatus::synced);
    EXPECT_EQ(model->pendingSyncCount(), 0);
    auto pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), 1u);  // the server started again: its first request
    const json body = json::parse(pushes[0].body);
    EXPECT_EQ(body["user_id"], "lan@example.vn");
    EXPECT_EQ(body["client_id"], model->deviceId());
    EXPECT_EQ(body["device_id"], model->deviceId());
    ASSERT_EQ(body["new_logs"].size(), 2u);
    EXPECT_EQ(body["new_logs"][0]["rating"], "good");
    EXPECT_EQ(body["new_logs"][1]["rating"], "hard");

    // Once sent, never again: no retry is pending and the next exchange carries nothing.
    runtime.advance(10s);
    runTask(runtime, model->syncNow());
    pushes = requestsTo("sync/push");
    ASSERT_EQ(pushes.size(), 2u);
    EXPECT_TRUE(json::parse(pushes[1].body)["new_logs"].empty());
}

TEST_F(AppModelStudyFlow, OfflineWithNothingLocalKeepsTheDeckAndSaysWhy) {
    startServer();
    makeModel();
    runTask(runtime, model->loadDeck());
    const std::vector<Card> online = model->dueQueue().cards;
    model->selectLevel("N1");  // no vault row and no cached card of this level
    stopServer();
    int deckCalls = 0;
    model->setOnDeckChanged([&](const std::vector<Card>&) { ++deckCalls; });

    runTask(runtime, model->loadDeck());
    ASSERT_TRUE(model->authError());
    EXPECT_EQ(model->authError()->rfind("Lỗi kết nối: ", 0), 0u) << *model->authError();
    EXPECT_EQ(model->dueQueue().cards, online);
    EXPECT_FALSE(model->isOfflineDeck());
    EXPECT_EQ(deckCalls, 0);
}

TEST_F(AppModelStudyFlow, LessonDecksAskForTheLowerCaseCourseAndFailQuietly) {
    startServer();
    makeModel();
    Card rated = makeCard("vocab:1", "先生", "giáo viên", "N5");
    rated.memory.reps = 2;
    rated.memory.stability = 3;
    model->reviewCache()->save(rated);
    runtime.clock().setWall(runtime.now() - 1min);  // rows the vault adds now are not yet due

    const auto cards = runTask(runtime, model->lessonDeck("N5", 1));
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(requestsTo("courses/jlpt-n5/lessons/1").size(), 1u);
    EXPECT_EQ(cards[0].itemKey, "vocab:1");
    // The vault's new row is not due, so the cache gives the memory.
    EXPECT_EQ(cards[0].memory, rated.memory);
    const auto kinds = std::count_if(cards.begin(), cards.end(), [](const Card& c) { return c.kind != CardKind::vocab; });
    EXPECT_GT(kinds, 0);
    for (const Card& card : cards) {
        if (card.kind != CardKind::vocab) {
            EXPECT_EQ(card.memory.reps, 0) << card.itemKey;
        }
    }

    EXPECT_TRUE(runTask(runtime, model->lessonDeck("N5", 999)).empty());
    EXPECT_EQ(model->authError(), std::nullopt);
    EXPECT_EQ(model->dueQueue().count(), 0u);  // nothing is published
}

// A lesson's cards reach the vault with the lesson's level, not the vault's default.
TEST_F(AppModelStudyFlow, LessonCardsAreStoredWithTheirLessonsLevel) {
    startServer();
    makeModel();
    const auto cards = runTask(runtime, model->lessonDeck("N4", 1));
    ASSERT_FALSE(cards.empty());
    for (const Card& card : cards) EXPECT_EQ(card.level, "N4") << card.itemKey;
    auto stored = NativeCore::vaultDue("N4", std::nullopt, 0, runtime.now() + 1min);
    ASSERT_TRUE(stored);
    std::set<std::string> keys;
    for (const VaultItemState& row : *stored) keys.insert(row.itemType + ":" + row.itemKey);
    for (const Card& card : cards) EXPECT_TRUE(keys.count(card.itemKey)) << card.itemKey << " not stored under N4";
}

TEST_F(AppModelStudyFlow, WithoutAVaultDecksStillLoadAndProgressIsEmpty) {
    startServer();
    makeModel();
    Card rated = makeCard("vocab:2", "学生", "học sinh", "N5");
    rated.memory.reps = 5;
    model->reviewCache()->save(rated);
    NativeCore::TestingScope noVault(/*vaultReady=*/false);

    runTask(runtime, model->loadDeck());
    ASSERT_EQ(model->dueQueue().count(), 33u);
    EXPECT_FALSE(model->isOfflineDeck());
    const auto& cards = model->dueQueue().cards;
    auto found = std::find_if(cards.begin(), cards.end(), [](const Card& c) { return c.itemKey == "vocab:2"; });
    ASSERT_NE(found, cards.end());
    EXPECT_EQ(found->memory.reps, 5);  // the cache alone hydrates
    EXPECT_EQ(model->progressStats(std::nullopt), ProgressStats{});
}
