// AppModel: the ratings given in widgets and card notifications, carried into the review cache, the
// deck and the sync (the widget drain applies them to the vault, the streak and the queue).
#include "appmodel/AppModel.h"

#include "appmodel/AccountFolder.h"
#include "models/CurrentTime.h"
#include "passive/PassiveSnapshot.h"
#include "stores/ReviewCache.h"
#include "stores/SyncStore.h"
#include "widgetdrain/WidgetDrain.h"

namespace velmarin {

namespace {
runtime::Task<void> cacheRatedCards(std::shared_ptr<ReviewCache> cache, std::vector<Card> cards) {
    auto cacheSave = runtime::onBackground([cache, cards] {
        for (const Card& card : cards) cache->save(card);
    });
    co_await cacheSave;
}
}  // namespace

void AppModel::drainWidgetReviews() {
    const std::string account = accountTag(studyFolder_);
    WidgetDrainOutcome drained = drainWidgetQueue({
        .account = account,
        .glossLang = settings_.glossLang(),
        .deck = dueQueue_.ordered(currentWallTime()),
        .snapshotCards = surfaces_.snapshotCards,
        .streak = *streak_,
        .sync = *sync_,
    });
    if (drained.damage)
        tellDamage(DamageNotice::queue, DamagedList::widgetQueue, drained.damage->lost, drained.damage->kept,
                   drained.damage->account);
    if (drained.rated.empty()) return;

    // The cache and the deck hold the rated states, so a rated card no longer looks due.
    std::vector<Card> cards;
    for (const auto& [key, card] : drained.rated) cards.push_back(card);
    spawnRetained(cacheRatedCards(reviewCache_, cards));
    engine_->queuedElsewhere();

    if (dueQueue_.cards.empty()) {
        if (surfaces_.writeSnapshot) surfaces_.writeSnapshot(drained.unratedSnapshot, static_cast<std::size_t>(PassiveSnapshot::kCardLimit), account);
        return;
    }
    DueQueue queue = dueQueue_;
    for (Card& card : queue.cards)
        if (auto found = drained.rated.find(card.itemKey); found != drained.rated.end()) card = found->second;
    setDueQueue(std::move(queue));
    callDeckChanged(dueQueue_.ordered(currentWallTime()));
}

void AppModel::notificationRated(const std::string& itemKey) {
    const std::optional<VaultItemState> reviewed = ratedVaultRow(itemKey);
    if (!reviewed) return;  // the notifier's review did not reach the vault: nothing moved on
    const MemoryState memory = reviewed->memoryState();

    // The cache keeps the card the deck shows, else the vault's own, so the next deck built from it
    // (after a restart too) holds the card as reviewed.
    Card cached = reviewed->card().resolved(settings_.glossLang());
    bool inDeck = false;
    for (const Card& card : dueQueue_.cards) {
        if (card.itemKey != itemKey) continue;
        cached = card;
        inDeck = true;
    }
    cached.memory = memory;
    spawnRetained(cacheRatedCards(reviewCache_, {cached}));

    if (!inDeck) return;
    DueQueue queue = dueQueue_;
    for (Card& card : queue.cards)
        if (card.itemKey == itemKey) card.memory = memory;
    setDueQueue(std::move(queue));
    callDeckChanged(dueQueue_.ordered(currentWallTime()));
}

}  // namespace velmarin
