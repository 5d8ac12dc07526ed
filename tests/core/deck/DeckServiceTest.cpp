// The deck service on its own, over a real vault and review cache, against a server whose answers the
// test writes: where an offline deck comes from, what a deck with nothing local says, and where a
// hydrated card's memory comes from.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "Cards.h"
#include "ScriptedServer.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "deck/DeckService.h"
#include "models/CurrentTime.h"
#include "native/NativeCore.h"
#include "runtime/MainActor.h"
#include "settings/LearnerSettings.h"
#include "stores/ReviewCache.h"
#include "system/DefaultsStore.h"

using namespace velmarin;
using namespace velmarin::testing;

namespace {

class DeckServiceDecks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));
        scripted.on("GET", "vocab/search", [](const ScriptedServer::Request&) { return ScriptedServer::Reply{503, "bảo trì"}; });
        service.open(cache);
    }
    Card sun() const {
        Card card = makeCard("kanji:日", "日", "mặt trời", "N5", CardKind::kanji);
        card.glossI18n = {{"vi", "mặt trời"}, {"en", "sun"}};
        return card;
    }

    TestRuntime runtime{std::chrono::system_clock::now()};
    TempFolder folder;
    NativeCore::TestingScope vault{false};
    ScriptedServer scripted;
    LearnerSettings settings{platform::DefaultsStore::inMemory()};
    std::shared_ptr<ReviewCache> cache = std::make_shared<ReviewCache>(folder / "review_cache.json");
    DeckService service{std::make_shared<VelmarinAPI>(scripted.base(), std::chrono::milliseconds(5000)), settings};
};

}  // namespace

TEST_F(DeckServiceDecks, OfflineWithoutDueVaultRowsTakesTheCachedCardsOfTheLevel) {
    Card otherLevel = sun();
    otherLevel.itemKey = "kanji:語";
    otherLevel.level = "N4";
    cache->save(sun());
    cache->save(otherLevel);
    settings.setGlossLang("en");

    const DeckService::LevelDeck deck = runTask(runtime, service.levelDeck());
    EXPECT_TRUE(deck.offline);
    EXPECT_FALSE(deck.failure);
    ASSERT_EQ(deck.cards.size(), 1u);
    EXPECT_EQ(deck.cards[0].itemKey, "kanji:日");
    EXPECT_EQ(deck.cards[0].meaning, "sun");
}

// The vault's due cards of the level come first, in the learner's language as the cached copies know it.
TEST_F(DeckServiceDecks, OfflineTheVaultsDueCardsTakeTheCachedGlosses) {
    ASSERT_TRUE(NativeCore::vaultUpsert(sun()));
    // A new row is due from the second the vault wrote it, by the system's clock: the test's clock,
    // read before, must reach that second for the row to be due.
    runtime.advance(std::chrono::seconds(1));
    Card cachedOnly = makeCard("vocab:9", "山", "núi", "N5");
    cache->save(sun());
    cache->save(cachedOnly);
    settings.setGlossLang("en");

    const DeckService::LevelDeck deck = runTask(runtime, service.levelDeck());
    EXPECT_TRUE(deck.offline);
    ASSERT_EQ(deck.cards.size(), 1u) << "the cache's cards only when the vault has none due";
    EXPECT_EQ(deck.cards[0].itemKey, "kanji:日");
    EXPECT_EQ(deck.cards[0].meaning, "sun");
}

TEST_F(DeckServiceDecks, WithNothingLocalTheDeckIsTheServersFailure) {
    cache->save(sun());
    settings.selectLevel("N1");

    const DeckService::LevelDeck deck = runTask(runtime, service.levelDeck());
    EXPECT_TRUE(deck.cards.empty());
    ASSERT_TRUE(deck.failure);
    EXPECT_NE(deck.failure->find("503"), std::string::npos) << *deck.failure;
}

// Hydration keeps the order; a card the vault holds no due vocabulary row of takes the cache's memory,
// one in neither keeps its own; every card reaches the vault.
TEST_F(DeckServiceDecks, HydratedCardsTakeTheCachesMemoryElseKeepTheirOwn) {
    Card remembered = sun();
    remembered.memory.reps = 3;
    remembered.memory.stability = 9.5;
    cache->save(remembered);
    const Card fresh = makeCard("kanji:月", "月", "mặt trăng", "N5", CardKind::kanji);

    const std::vector<Card> cards = runTask(runtime, service.hydrate({fresh, sun()}));
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].itemKey, "kanji:月");
    EXPECT_EQ(cards[0].memory, fresh.memory);
    EXPECT_EQ(cards[1].memory.reps, 3);
    EXPECT_DOUBLE_EQ(cards[1].memory.stability, 9.5);
    auto stored = NativeCore::vaultDue(std::nullopt, std::string("kanji"), 0, NativeCore::kDistantFuture);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 2u);
}

// A reply that comes after another account's data was opened (a sign-out, then another learner's
// sign-in) belongs to no one: nothing of it reaches the vault now open, and the deck says it is stale.
TEST_F(DeckServiceDecks, AReplyForTheAccountBeforeIsNotWrittenIntoTheNextOnesVault) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked = false;
    scripted.on("GET", "vocab/search", [&, released](const ScriptedServer::Request&) {
        asked = true;
        runtime::MainActor::post([] {});  // wakes the loop waiting for the request to arrive
        released.wait();
        return ScriptedServer::Reply{200, R"([{"id":1,"expression":"先生","reading":"せんせい","gloss_vi":["giáo viên"],"levels":["N5"]}])"};
    });
    std::optional<DeckService::LevelDeck> deck;
    runtime::spawn([](DeckService& service, std::optional<DeckService::LevelDeck>& out) -> runtime::Task<void> {
        out = co_await service.levelDeck();
    }(service, deck));
    ASSERT_TRUE(runtime.runUntil([&] { return asked.load(); }, std::chrono::seconds(10)));
    service.open(std::make_shared<ReviewCache>(folder / "next_review_cache.json"));
    release.set_value();
    ASSERT_TRUE(runtime.runUntil([&] { return deck.has_value(); }, std::chrono::seconds(10)));

    EXPECT_TRUE(deck->stale);
    EXPECT_TRUE(deck->cards.empty());
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 10, currentWallTime());
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty()) << "the card of the account before reached the vault";
}
