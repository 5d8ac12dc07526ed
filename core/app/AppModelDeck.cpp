// AppModel: deck loading and hydration, and the weak deck of the progress screen.
#include "app/AppModel.h"
#include "app/Course.h"

#include <algorithm>
#include <cctype>

#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "native/NativeCore.h"
#include "stores/ReviewCache.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kLogCategory = "app-deck";

// Fills each card's memory from the vault map first and the cache map second, both looked up by
// the card's itemKey; a card found in neither keeps the memory it came with.
void hydrate(std::vector<Card>& cards, const std::map<std::string, MemoryState>& vaultMap,
             const std::map<std::string, MemoryState>& cacheMap) {
    for (Card& card : cards) {
        if (auto found = vaultMap.find(card.itemKey); found != vaultMap.end()) card.memory = found->second;
        else if (auto cached = cacheMap.find(card.itemKey); cached != cacheMap.end()) card.memory = cached->second;
    }
}

}  // namespace

// Lists the vault's due cards of the selected level, at most kDeckLimit, as of now; an unready
// vault or a failed read gives an empty list, the failure logged.
std::vector<Card> AppModel::vaultDueCards() const {
    if (!NativeCore::vaultReady()) return {};
    auto rows = NativeCore::vaultDue(settings_.selectedLevel(), std::nullopt, kDeckLimit, currentWallTime());
    if (!rows) {
        Log::error(kLogCategory, "due vault cards not listed: " + rows.error().message);
        return {};
    }
    std::vector<Card> cards;
    cards.reserve(rows->size());
    for (const VaultItemState& row : *rows) cards.push_back(row.card());
    return cards;
}

// Only vocabulary rows due now: a row not yet due, or a kanji or grammar row, takes its memory from
// the review cache instead.
std::map<std::string, MemoryState> AppModel::vaultMemoryMap() const {
    if (!NativeCore::vaultReady()) return {};
    // Level unset and limit 0 are passed so that every vocabulary row due now is listed, not just
    // one level or the first kDeckLimit.
    auto rows = NativeCore::vaultDue(std::nullopt, std::string("vocab"), 0, currentWallTime());
    if (!rows) {
        Log::error(kLogCategory, "vault memory not read: " + rows.error().message);
        return {};
    }
    std::map<std::string, MemoryState> memories;
    // Keys take the form "type:key", built from the row's item type and item key.
    for (const VaultItemState& row : *rows) memories[row.itemType + ":" + row.itemKey] = row.memoryState();
    return memories;
}

namespace {
// Stores every card in the vault, one at a time; a failing card does not stop the rest, and the
// failures are logged once at the end.
void upsertAll(const std::vector<Card>& cards) {
    std::size_t failed = 0;
    std::string firstReason;
    for (const Card& card : cards) {
        auto inserted = NativeCore::vaultUpsert(card);
        // The post-increment makes the test true only on the first failure, so only the first
        // reason is kept: three failures log "3 cards not stored in the vault: " and that reason.
        if (!inserted && failed++ == 0) firstReason = inserted.error().message;
    }
    if (failed > 0)
        Log::debug(kLogCategory, std::to_string(failed) + " cards not stored in the vault: " + firstReason);
}
}  // namespace

// The queue and the offline flag are set before callDeckChanged, so whatever it reaches already
// sees the new deck.
void AppModel::publishDeck(std::vector<Card> cards, bool offline) {
    setDueQueue(DueQueue{std::move(cards)});
    assign(isOfflineDeck_, offline, Property::isOfflineDeck);
    callDeckChanged(dueQueue_.cards);
}

// Builds the deck from the server's vocabulary when the search succeeds; otherwise from local
// data, marked offline.
runtime::Task<void> AppModel::loadDeck() {
    const std::string level = settings_.selectedLevel();
    auto search = runtime::onBackground(
        [api = api_, level] { return api->searchVocab("", level, kDeckLimit, /*withExamples=*/true); });
    auto reply = co_await search;

    if (reply) {
        std::vector<Card> cards;
        cards.reserve(reply->size());
        const runtime::WallTime now = currentWallTime();
        // Every card starts as new at the same moment; hydrate then replaces that memory wherever
        // the vault or the cache holds one.
        for (const VocabDTO& dto : *reply) cards.push_back(dto.card(settings_.glossLang(), MemoryState::newState(now)));
        upsertAll(cards);
        auto vaultMap = vaultMemoryMap();
        auto cacheSnapshot = runtime::onBackground([cache = reviewCache_] { return cache->snapshot(); });
        auto cacheMap = co_await cacheSnapshot;
        hydrate(cards, vaultMap, cacheMap);
        publishDeck(std::move(cards), /*offline=*/false);
        co_return;
    }

    Log::info(kLogCategory, "deck from local data: " + reply.error().errorDescription());
    // Offline, the vault's due cards come first, and each takes its glosses from the first cached
    // card with the same itemKey.
    std::vector<Card> cards = vaultDueCards();
    auto cachedCards = runtime::onBackground([cache = reviewCache_] { return cache->allCards(); });
    auto cached = co_await cachedCards;
    if (!cached.empty()) {
        std::map<std::string, std::map<std::string, std::string>> glossTable;
        for (const Card& card : cached)
            if (!card.glossI18n.empty()) glossTable.emplace(card.itemKey, card.glossI18n);  // the first wins
        for (Card& card : cards) {
            std::optional<std::map<std::string, std::string>> gloss;
            if (auto found = glossTable.find(card.itemKey); found != glossTable.end()) gloss = found->second;
            card = card.resolved(settings_.glossLang(), gloss);
        }
    }
    // With no due vault cards, the cached cards of the selected level are used instead.
    if (cards.empty()) {
        for (const Card& card : cached)
            if (card.level == settings_.selectedLevel()) cards.push_back(card.resolved(settings_.glossLang()));
    }
    // With nothing local either, the server's error is shown as the sign-in error and the current
    // deck stays as it is.
    if (cards.empty()) {
        account_.setAuthError(reply.error().errorDescription());
        co_return;
    }
    publishDeck(std::move(cards), /*offline=*/true);
}

// Runs the same store-then-hydrate steps as loadDeck's online path, but hands the cards back
// instead of publishing them.
runtime::Task<std::vector<Card>> AppModel::hydrateDeck(std::vector<Card> cards) {
    upsertAll(cards);
    auto vaultMap = vaultMemoryMap();
    auto cacheSnapshot = runtime::onBackground([cache = reviewCache_] { return cache->snapshot(); });
    auto cacheMap = co_await cacheSnapshot;
    hydrate(cards, vaultMap, cacheMap);
    co_return cards;
}

runtime::Task<std::vector<Card>> AppModel::lessonDeck(std::string level, std::int64_t lessonNo) {
    const std::string courseId = course::courseId(level);
    auto lessonLoad = runtime::onBackground(
        [api = api_, courseId, lessonNo] { return api->lessonWorkspace(courseId, lessonNo); });
    auto workspace = co_await lessonLoad;
    // A failed lesson load gives an empty deck, logged with the course id and lesson number.
    if (!workspace) {
        Log::info(kLogCategory, "lesson " + courseId + "/" + std::to_string(lessonNo) +
                                    " not loaded: " + workspace.error().errorDescription());
        co_return std::vector<Card>{};
    }
    auto hydration = hydrateDeck(course::lessonDeck(*workspace, level));
    co_return co_await hydration;
}

runtime::Task<std::vector<Card>> AppModel::weakDeck(std::vector<WeakItem> items) {
    auto cachedCards = runtime::onBackground([cache = reviewCache_] { return cache->allCards(); });
    auto cached = co_await cachedCards;
    std::map<std::string, Card> byKey;
    // emplace keeps the first cached card for a repeated itemKey.
    for (Card& card : cached) byKey.emplace(card.itemKey, std::move(card));

    std::vector<Card> cards;
    cards.reserve(items.size());
    const runtime::WallTime now = currentWallTime();
    for (const WeakItem& item : items) {
        // A weak item already in the cache reuses that card; any other is built from the item's
        // own fields, with empty reading or meaning when absent and a new memory.
        if (auto found = byKey.find(item.id); found != byKey.end()) {
            cards.push_back(found->second);
            continue;
        }
        // An id whose type names no kind gives vocab.
        const auto parts = splitItemKey(item.id);
        Card card;
        card.itemKey = item.id;
        card.kind = (parts ? cardKindFromRaw(parts->type) : std::nullopt).value_or(CardKind::vocab);
        card.expression = item.term;
        card.reading = item.reading.value_or("");
        card.meaning = item.meaning.value_or("");
        card.level = item.level;
        card.memory = MemoryState::newState(now);
        cards.push_back(std::move(card));
    }
    auto hydration = hydrateDeck(std::move(cards));
    co_return co_await hydration;
}

AppModel::ProgressStats AppModel::progressStats(const std::optional<GlossTable>& gloss) const {
    return progressStats(gloss, settings_.glossLang(), currentWallTime(), platform::Calendar::current());
}

// Takes the gloss language, time and calendar as arguments; the overload above supplies the
// current ones. An unready vault or a failed count gives empty stats.
AppModel::ProgressStats AppModel::progressStats(const std::optional<GlossTable>& gloss, const std::string& glossLang,
                                                runtime::WallTime now, const platform::Calendar& calendar) {
    if (!NativeCore::vaultReady()) return {};
    auto counted = NativeCore::vaultProgress(now, forecastDayStarts(now, calendar), ProgressStats::kWeakItems);
    if (!counted) {
        Log::error(kLogCategory, "progress not read: " + counted.error().message);
        return {};
    }
    return progressStatsFrom(std::move(*counted), glossLang, gloss);
}

}  // namespace velmarin
