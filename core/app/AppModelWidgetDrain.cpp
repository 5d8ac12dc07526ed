// AppModel: applying the ratings given in widgets.
#include "app/AppModel.h"

#include <cstdio>
#include <set>

#include "app/AccountFolder.h"
#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/ReviewCache.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kLogCategory = "widget-drain";

const Card* findCard(const std::vector<Card>& cards, const std::string& itemKey) {
    for (const Card& card : cards)
        if (card.itemKey == itemKey) return &card;
    return nullptr;
}

MemoryState memoryAfter(const MemoryState& before, const FsrsNextState& next, Rating rating, runtime::WallTime at) {
    MemoryState memory = before;
    if (rating == Rating::again && before.reps > 0) ++memory.lapses;
    memory.stability = next.stability;
    memory.difficulty = next.difficulty;
    memory.fsrsState = next.fsrsState;
    memory.reps = before.reps + 1;
    memory.lastReview = at;
    memory.due = platform::addDaysHeld(at, next.intervalDays);
    return memory;
}

// A log id that is the same for the same rating every time: FNV-1a over the rating, twice with
// different offsets, in the form of a UUID.
std::string widgetLogId(const WidgetReview& review) {
    const std::string text = review.itemKey + "|" + std::to_string(review.rating) + "|" +
                             std::to_string(review.at.time_since_epoch().count());
    auto fnv = [&](std::uint64_t hash) {
        for (unsigned char byte : text) {
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
        return hash;
    };
    char id[37];
    const std::uint64_t high = fnv(0xcbf29ce484222325ULL), low = fnv(0x84222325cbf29ce4ULL);
    std::snprintf(id, sizeof id, "%08x-%04x-%04x-%04x-%012llx", unsigned(high >> 32), unsigned(high >> 16) & 0xffffu,
                  unsigned(high) & 0xffffu, unsigned(low >> 48), (unsigned long long)(low & 0xffffffffffffULL));
    return id;
}

runtime::Task<void> cacheRatedCards(std::shared_ptr<ReviewCache> cache, std::vector<Card> cards) {
    auto cacheSave = runtime::onBackground([cache, cards] {
        for (const Card& card : cards) cache->save(card);
    });
    co_await cacheSave;
}

// The vault stamps a review with the moment it was given; a board's rating is stored later, and a
// server state that does not hold it yet (an exchange on the wire meanwhile, or changed by another
// device since) would look newer and replace it. Stamped with the moment it is stored, the review
// stays until a state of the server that includes it arrives.
void stampStored(const std::set<std::string>& keys, runtime::WallTime stored) {
    if (keys.empty()) return;
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, AppModel::kDistantFuture);
    if (!rows) {
        Log::error(kLogCategory, "widget reviews keep the time they were given: " + rows.error().message);
        return;
    }
    for (const VaultItemState& row : *rows) {
        const std::string itemKey = row.itemType + ":" + row.itemKey;
        if (!keys.count(itemKey)) continue;
        const CardSyncDTO state = CardSyncDTO::of(itemKey, row.memoryState(), stored);
        if (auto stamped = NativeCore::vaultApply(row.itemType, row.itemKey, state); !stamped)
            Log::error(kLogCategory, "widget review keeps the time it was given: " + stamped.error().message);
    }
}

// A rating that no later drain could apply either. Put back, it would wait in the queue forever and
// be read again at every activation.
std::optional<std::string> whyNeverApplicable(const WidgetReview& review) {
    if (!ratingFromRaw(review.rating)) return "rating " + std::to_string(review.rating) + " is not 1 to 4";
    const auto parts = splitItemKey(review.itemKey);
    if (!parts || !cardKindFromRaw(parts->type)) return "\"" + review.itemKey + "\" names no kind of card";
    return std::nullopt;
}
}  // namespace

void AppModel::drainWidgetReviews() {
    const std::vector<WidgetReview> reviews = WidgetReviewQueue::beginDrain();
    if (auto damaged = WidgetReviewQueue::takeDamage())
        tellDamage(queueNotice_, Property::queueNotice, DamagedList::widgetQueue, damaged->lost, damaged->kept);
    if (reviews.empty()) return;

    const std::string account = accountTag(studyFolder_);
    SnapshotContents shown = surfaces_.snapshotCards ? surfaces_.snapshotCards() : SnapshotContents{};
    // Another learner's snapshot holds that learner's cards and memories, not this one's.
    const std::vector<Card> snapshot = !shown.account || *shown.account == account ? std::move(shown.cards) : std::vector<Card>{};
    const std::vector<Card> ordered = dueQueue_.ordered(currentWallTime());
    std::map<std::string, runtime::WallTime> lastReviews = vaultLastReviews();
    std::map<std::string, Card> rated;
    std::set<std::string> reviewed;
    std::vector<WidgetReview> putBack;

    for (const WidgetReview& review : reviews) {
        if (auto reason = whyNeverApplicable(review)) {
            Log::error(kLogCategory, "widget rating dropped: " + *reason);
            continue;
        }
        if (review.account && review.account->empty()) {
            Log::error(kLogCategory, "widget rating of " + review.itemKey + " dropped: given on cards of no account");
            continue;
        }
        if (review.account && *review.account != account) {
            putBack.push_back(review);  // its learner's, applied when that learner's data is open again
            continue;
        }
        const Rating rating = *ratingFromRaw(review.rating);
        const Card* card = findCard(ordered, review.itemKey);
        if (!card) card = findCard(snapshot, review.itemKey);
        if (!card) {
            // Its card may be in a later deck: wait in the queue for the next drain.
            putBack.push_back(review);
            continue;
        }
        Card& latest = rated.try_emplace(review.itemKey, *card).first->second;
        // A vault review at or after this rating's (whole) second is this rating, applied by a drain
        // that did not finish, or a later study of the card: the vault never goes back in time.
        const auto given = std::chrono::floor<std::chrono::seconds>(review.at);
        auto last = lastReviews.find(review.itemKey);
        if (last == lastReviews.end() || last->second < given) {
            // Scheduled at the moment it was given in the widget, not now.
            auto next = NativeCore::vaultReview(latest, rating, review.at);
            if (next) {
                latest.memory = memoryAfter(latest.memory, *next, rating, given);
                lastReviews[review.itemKey] = given;
                reviewed.insert(review.itemKey);
            } else {
                Log::info(kLogCategory, "widget rating not reviewed in the vault: " + next.error().message);
            }
            streak_->recordReview(currentWallTime());
        }
        // The log's id comes from the rating: queued again after a crash, it is recognised.
        sync_->enqueue(review.itemKey, rating, review.at, widgetLogId(review));
    }
    stampStored(reviewed, currentWallTime());
    WidgetReviewQueue::finishDrain(putBack);

    if (rated.empty()) return;
    // The cache and the deck hold the rated states, so a rated card no longer looks due.
    std::vector<Card> cards;
    for (const auto& [key, card] : rated) cards.push_back(card);
    spawnRetained(cacheRatedCards(reviewCache_, cards));
    assign(pendingSyncCount_, std::int64_t(sync_->pendingCount()), Property::pendingSyncCount);
    if (syncStatus_ == SyncStatus::synced) assign(syncStatus_, SyncStatus::idle, Property::syncStatus);
    spawnRetained(checkQueueWritten(/*writeAgain=*/false));
    scheduleSyncPush();

    if (ordered.empty()) {
        std::vector<Card> rest;
        for (const Card& card : snapshot)
            if (!rated.count(card.itemKey)) rest.push_back(card);
        if (surfaces_.writeSnapshot) surfaces_.writeSnapshot(rest, kSnapshotLimit, account);
        return;
    }
    DueQueue queue = dueQueue_;
    for (Card& card : queue.cards)
        if (auto found = rated.find(card.itemKey); found != rated.end()) card = found->second;
    setDueQueue(std::move(queue));
    callDeckChanged(dueQueue_.ordered(currentWallTime()));
}

void AppModel::notificationRated(const std::string& itemKey) {
    if (!NativeCore::vaultReady()) return;
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, kDistantFuture);
    if (!rows) {
        Log::error(kLogCategory, "vault not read after a notification rating: " + rows.error().message);
        return;
    }
    const VaultItemState* reviewed = nullptr;
    for (const VaultItemState& row : *rows)
        if (row.itemType + ":" + row.itemKey == itemKey) reviewed = &row;
    if (!reviewed) return;  // the notifier's review did not reach the vault: nothing moved on
    const MemoryState memory = reviewed->memoryState();

    // The cache keeps the card the deck shows, else the vault's own, so the next deck built from it
    // (after a restart too) holds the card as reviewed.
    Card cached = reviewed->card().resolved(glossLang_);
    for (const Card& card : dueQueue_.cards)
        if (card.itemKey == itemKey) cached = card;
    cached.memory = memory;
    spawnRetained(cacheRatedCards(reviewCache_, {cached}));

    if (!findCard(dueQueue_.cards, itemKey)) return;
    DueQueue queue = dueQueue_;
    for (Card& card : queue.cards)
        if (card.itemKey == itemKey) card.memory = memory;
    setDueQueue(std::move(queue));
    callDeckChanged(dueQueue_.ordered(currentWallTime()));
}

std::map<std::string, runtime::WallTime> AppModel::vaultLastReviews() const {
    if (!NativeCore::vaultReady()) return {};
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, kDistantFuture);
    if (!rows) {
        Log::error(kLogCategory, "vault not read before the drain: " + rows.error().message);
        return {};
    }
    std::map<std::string, runtime::WallTime> last;
    for (const VaultItemState& row : *rows)
        if (row.lastReviewUnix) last[row.itemType + ":" + row.itemKey] = platform::fromSecondsSince1970(*row.lastReviewUnix);
    return last;
}

}  // namespace velmarin
