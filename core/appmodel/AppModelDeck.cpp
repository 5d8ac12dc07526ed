// AppModel: the deck service's decks published as the deck studied, the lesson and weak decks built
// and hydrated through it, and the progress figures.
#include "appmodel/AppModel.h"
#include "appmodel/Course.h"

#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "native/NativeCore.h"
#include "stores/ReviewCache.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kAppModelDeckLog = "app-deck";
}  // namespace

void AppModel::publishDeck(std::vector<Card> cards, bool offline) {
    setDueQueue(DueQueue{std::move(cards)});
    assign(isOfflineDeck_, offline, Property::isOfflineDeck);
    callDeckChanged(dueQueue_.cards);
}

runtime::Task<void> AppModel::loadDeck() {
    auto loading = deck_.levelDeck();
    DeckService::LevelDeck deck = co_await loading;
    if (deck.stale) co_return;  // asked for by the account signed in before
    if (deck.failure) {
        account_.setAuthError(std::move(deck.failure));
        co_return;
    }
    publishDeck(std::move(deck.cards), deck.offline);
    // A rating given in a widget since the last drain, on a card found nowhere until this deck brought
    // it, applies now, in the same turn: the deck is never dealt with that card as if it were unrated.
    if (isLoggedIn()) drainWidgetReviews();
}

runtime::Task<std::vector<Card>> AppModel::hydrateDeck(std::vector<Card> cards) { return deck_.hydrate(std::move(cards)); }

runtime::Task<std::vector<Card>> AppModel::lessonDeck(std::string level, std::int64_t lessonNo) {
    const std::string courseId = course::courseId(level);
    const std::uint64_t data = deck_.dataOpened();
    auto lessonLoad = runtime::onBackground(
        [api = api_, courseId, lessonNo] { return api->lessonWorkspace(courseId, lessonNo); });
    auto workspace = co_await lessonLoad;
    if (deck_.dataOpened() != data) co_return std::vector<Card>{};  // the account changed meanwhile
    if (!workspace) {
        Log::info(kAppModelDeckLog, "lesson " + courseId + "/" + std::to_string(lessonNo) +
                                    " not loaded: " + workspace.error().errorDescription());
        co_return std::vector<Card>{};
    }
    auto hydration = hydrateDeck(course::lessonDeck(*workspace, level));
    co_return co_await hydration;
}

runtime::Task<std::vector<Card>> AppModel::weakDeck(std::vector<WeakItem> items) {
    const std::uint64_t data = deck_.dataOpened();
    auto cachedCards = runtime::onBackground([cache = reviewCache_] { return cache->allCards(); });
    auto cached = co_await cachedCards;
    if (deck_.dataOpened() != data) co_return std::vector<Card>{};  // the account changed meanwhile
    std::map<std::string, Card> byKey;
    for (Card& card : cached) byKey.emplace(card.itemKey, std::move(card));

    std::vector<Card> cards;
    cards.reserve(items.size());
    const runtime::WallTime now = currentWallTime();
    for (const WeakItem& item : items) {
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

AppModel::ProgressStats AppModel::progressStats(const std::optional<GlossTable>& gloss, const std::string& glossLang,
                                                runtime::WallTime now, const platform::Calendar& calendar) {
    if (!NativeCore::vaultReady()) return {};
    auto counted = NativeCore::vaultProgress(now, forecastDayStarts(now, calendar), ProgressStats::kWeakItems);
    if (!counted) {
        Log::error(kAppModelDeckLog, "progress not read: " + counted.error().message);
        return {};
    }
    return progressStatsFrom(std::move(*counted), glossLang, gloss);
}

}  // namespace velmarin
