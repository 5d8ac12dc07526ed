/*
 * Builds the study decks. levelDeck asks the API, on the background pool, for the selected level's
 * vocabulary and turns each reply into a new card. hydrate then upserts those cards into the vault
 * and overlays memories from the vault's due vocabulary rows, else from the review cache. When the
 * request fails, offlineDeck serves the vault's due cards glossed from cached cards, else the
 * cache's cards of the level. levelDeck and offlineDeck read opened_ before awaiting and compare
 * it after, so a result that outlives a switch of account comes back stale.
 */
#include "deck/DeckService.h"

#include <map>

#include "models/CurrentTime.h"
#include "native/NativeCore.h"
#include "settings/LearnerSettings.h"
#include "stores/ReviewCache.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kDeckServiceLog = "app-deck";

// Vault memory wins over the cache for the same key, and a card found in neither keeps the memory
// it came with, so the order of the two lookups matters.
void hydrateFrom(std::vector<Card>& cards, const std::map<std::string, MemoryState>& vaultMap,
                 const std::map<std::string, MemoryState>& cacheMap) {
    for (Card& card : cards) {
        if (auto found = vaultMap.find(card.itemKey); found != vaultMap.end()) card.memory = found->second;
        else if (auto cached = cacheMap.find(card.itemKey); cached != cacheMap.end()) card.memory = cached->second;
    }
}

// Only vocabulary rows due now: a row not yet due, or a kanji or grammar row, takes its memory from
// the review cache instead.
std::map<std::string, MemoryState> vaultMemoryMap() {
    // With no open vault the map is empty, and hydrateFrom falls back to the cache alone.
    if (!NativeCore::vaultReady()) return {};
    auto rows = NativeCore::vaultDue(std::nullopt, std::string("vocab"), 0, currentWallTime());
    if (!rows) {
        Log::error(kDeckServiceLog, "vault memory not read: " + rows.error().message);
        return {};
    }
    std::map<std::string, MemoryState> memories;
    for (const VaultItemState& row : *rows) memories[row.itemType + ":" + row.itemKey] = row.memoryState();
    return memories;
}

void upsertAll(const std::vector<Card>& cards) {
    std::size_t failed = 0;
    std::string firstReason;
    for (const Card& card : cards) {
        auto inserted = NativeCore::vaultUpsert(card);
        // Only the first failure's message is kept, because `failed++ == 0` is true just once;
        // later failures only raise the count logged below.
        if (!inserted && failed++ == 0) firstReason = inserted.error().message;
    }
    if (failed > 0)
        Log::debug(kDeckServiceLog, std::to_string(failed) + " cards not stored in the vault: " + firstReason);
}
}  // namespace

DeckService::DeckService(std::shared_ptr<const VelmarinAPI> api, const LearnerSettings& settings)
    : api_(std::move(api)), settings_(settings) {}

std::vector<Card> DeckService::vaultDueCards() const {
    if (!NativeCore::vaultReady()) return {};
    auto rows = NativeCore::vaultDue(settings_.selectedLevel(), std::nullopt, kDeckLimit, currentWallTime());
    if (!rows) {
        Log::error(kDeckServiceLog, "due vault cards not listed: " + rows.error().message);
        return {};
    }
    std::vector<Card> cards;
    cards.reserve(rows->size());
    for (const VaultItemState& row : *rows) cards.push_back(row.card());
    return cards;
}

runtime::Task<DeckService::LevelDeck> DeckService::levelDeck() {
    const std::string level = settings_.selectedLevel();
    // Records which account's data is open before suspending, since open() may run on the main
    // actor while the request is away.
    const std::uint64_t data = opened_;
    auto search = runtime::onBackground(
        [api = api_, level] { return api->searchVocab("", level, kDeckLimit, /*withExamples=*/true); });
    auto reply = co_await search;
    // A changed counter means the reply belongs to data no longer open, so nothing is hydrated or
    // upserted and the deck is marked stale.
    if (opened_ != data) co_return LevelDeck{.cards = {}, .offline = false, .failure = std::nullopt, .stale = true};
    if (!reply) {
        Log::info(kDeckServiceLog, "deck from local data: " + reply.error().errorDescription());
        // The failure text is passed on so that it surfaces only when no offline deck can be
        // built.
        auto offline = offlineDeck(reply.error().errorDescription());
        co_return co_await offline;
    }
    std::vector<Card> cards;
    cards.reserve(reply->size());
    const runtime::WallTime now = currentWallTime();
    // Every server card starts as new at one shared time, and hydrate replaces that memory when
    // the vault or the cache knows the item.
    for (const VocabDTO& dto : *reply) cards.push_back(dto.card(settings_.glossLang(), MemoryState::newState(now)));
    auto hydration = hydrate(std::move(cards));
    std::vector<Card> hydrated = co_await hydration;
    co_return LevelDeck{.cards = std::move(hydrated), .offline = false, .failure = std::nullopt};
}

runtime::Task<DeckService::LevelDeck> DeckService::offlineDeck(std::string failure) {
    // Read from the vault on the calling thread, before suspending.
    std::vector<Card> cards = vaultDueCards();
    const std::uint64_t data = opened_;
    auto cachedCards = runtime::onBackground([cache = cache_] { return cache->allCards(); });
    auto cached = co_await cachedCards;
    if (opened_ != data) co_return LevelDeck{.cards = {}, .offline = false, .failure = std::nullopt, .stale = true};
    if (!cached.empty()) {
        std::map<std::string, std::map<std::string, std::string>> glossTable;
        for (const Card& card : cached)
            if (!card.glossI18n.empty()) glossTable.emplace(card.itemKey, card.glossI18n);  // the first wins
        for (Card& card : cards) {
            std::optional<std::map<std::string, std::string>> gloss;
            if (auto found = glossTable.find(card.itemKey); found != glossTable.end()) gloss = found->second;
            // Vault cards take their meanings from the first cached card with the same item key;
            // without one, resolved gets no gloss table.
            card = card.resolved(settings_.glossLang(), gloss);
        }
    }
    // Cached cards of the selected level are used only when the vault gave no due cards.
    if (cards.empty()) {
        for (const Card& card : cached)
            if (card.level == settings_.selectedLevel()) cards.push_back(card.resolved(settings_.glossLang()));
    }
    if (cards.empty()) co_return LevelDeck{.cards = {}, .offline = false, .failure = std::move(failure)};
    co_return LevelDeck{.cards = std::move(cards), .offline = true, .failure = std::nullopt};
}

runtime::Task<std::vector<Card>> DeckService::hydrate(std::vector<Card> cards) {
    // Upserting first means the vault holds every served card before its memory is read back.
    upsertAll(cards);
    auto vaultMap = vaultMemoryMap();
    auto cacheSnapshot = runtime::onBackground([cache = cache_] { return cache->snapshot(); });
    auto cacheMap = co_await cacheSnapshot;
    hydrateFrom(cards, vaultMap, cacheMap);
    co_return cards;
}

}  // namespace velmarin
