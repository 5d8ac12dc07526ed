#include "widgetdrain/WidgetDrain.h"

#include <cstdio>
#include <set>

#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin {

using platform::Log;

namespace {
constexpr const char* kWidgetDrainLog = "widget-drain";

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

// Every vault row, by item key: the last review of each, and the card of a rating given on a card
// that is in neither the deck nor the snapshot (a snapshot rewritten since, with no deck loaded).
std::map<std::string, VaultItemState> vaultRows() {
    if (!NativeCore::vaultReady()) return {};
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    if (!rows) {
        Log::error(kWidgetDrainLog, "vault not read before the drain: " + rows.error().message);
        return {};
    }
    std::map<std::string, VaultItemState> byKey;
    for (VaultItemState& row : *rows) byKey.emplace(row.itemType + ":" + row.itemKey, std::move(row));
    return byKey;
}

// The vault stamps a review with the moment it was given; a board's rating is stored later, and a
// server state that does not hold it yet (an exchange on the wire meanwhile, or changed by another
// device since) would look newer and replace it. Stamped with the moment it is stored, the review
// stays until a state of the server that includes it arrives.
void stampStored(const std::set<std::string>& keys, runtime::WallTime stored) {
    if (keys.empty()) return;
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    if (!rows) {
        Log::error(kWidgetDrainLog, "widget reviews keep the time they were given: " + rows.error().message);
        return;
    }
    for (const VaultItemState& row : *rows) {
        const std::string itemKey = row.itemType + ":" + row.itemKey;
        if (!keys.count(itemKey)) continue;
        const CardSyncDTO state = CardSyncDTO::of(itemKey, row.memoryState(), stored);
        if (auto stamped = NativeCore::vaultApply(row.itemType, row.itemKey, state); !stamped)
            Log::error(kWidgetDrainLog, "widget review keeps the time it was given: " + stamped.error().message);
    }
}

// A rating that no later drain could apply either. Put back, it would wait in the queue forever and
// be read again at every activation.
std::optional<std::string> whyNeverApplicable(const WidgetReview& review) {
    if (!ratingFromRaw(review.rating)) return "rating " + std::to_string(review.rating) + " is not 1 to 4";
    const auto parts = splitItemKey(review.itemKey);
    if (!parts || !cardKindFromRaw(parts->type)) return "\"" + review.itemKey + "\" names no kind of card";
    if (review.account && review.account->empty()) return "given on cards of no account";
    return std::nullopt;
}
}  // namespace

WidgetDrainOutcome drainWidgetQueue(const WidgetDrainTarget& target) {
    WidgetDrainOutcome outcome;
    const std::vector<WidgetReview> reviews = WidgetReviewQueue::beginDrain();
    outcome.damage = WidgetReviewQueue::takeDamage();
    if (reviews.empty()) return outcome;

    SnapshotContents shown = target.snapshotCards ? target.snapshotCards() : SnapshotContents{};
    const std::vector<Card> snapshot =
        !shown.account || *shown.account == target.account ? std::move(shown.cards) : std::vector<Card>{};
    const std::map<std::string, VaultItemState> rows = vaultRows();
    std::map<std::string, runtime::WallTime> lastReviews;
    for (const auto& [key, row] : rows)
        if (row.lastReviewUnix) lastReviews[key] = platform::fromSecondsSince1970(*row.lastReviewUnix);
    std::map<std::string, Card> vaultCards;
    std::set<std::string> reviewed;
    std::vector<WidgetReview> putBack;

    for (const WidgetReview& review : reviews) {
        if (auto reason = whyNeverApplicable(review)) {
            Log::error(kWidgetDrainLog, "widget rating of " + review.itemKey + " dropped: " + *reason);
            continue;
        }
        if (review.account && *review.account != target.account) {
            putBack.push_back(review);  // its learner's, applied when that learner's data is open again
            continue;
        }
        const Rating rating = *ratingFromRaw(review.rating);
        const Card* card = findCard(target.deck, review.itemKey);
        if (!card) card = findCard(snapshot, review.itemKey);
        if (auto row = rows.find(review.itemKey); !card && row != rows.end())
            card = &vaultCards.try_emplace(review.itemKey, row->second.card().resolved(target.glossLang)).first->second;
        if (!card) {
            // Its card may be in a later deck: wait in the queue for the next drain.
            putBack.push_back(review);
            continue;
        }
        Card& latest = outcome.rated.try_emplace(review.itemKey, *card).first->second;
        const auto given = std::chrono::floor<std::chrono::seconds>(review.at);
        auto last = lastReviews.find(review.itemKey);
        if (last == lastReviews.end() || last->second < given) {
            // Scheduled at the moment it was given in the widget, not now; its log waits in the vault
            // too until the server has taken it.
            auto next = NativeCore::vaultReview(latest, rating, review.at, widgetLogId(review));
            if (next) {
                latest.memory = memoryAfter(latest.memory, *next, rating, given);
                lastReviews[review.itemKey] = given;
                reviewed.insert(review.itemKey);
            } else {
                Log::info(kWidgetDrainLog, "widget rating not reviewed in the vault: " + next.error().message);
            }
            target.streak.recordReview(currentWallTime());
        }
        target.sync.enqueue(review.itemKey, rating, review.at, widgetLogId(review));
    }
    stampStored(reviewed, currentWallTime());
    WidgetReviewQueue::finishDrain(putBack);

    for (const Card& card : snapshot)
        if (!outcome.rated.count(card.itemKey)) outcome.unratedSnapshot.push_back(card);
    return outcome;
}

std::optional<VaultItemState> ratedVaultRow(const std::string& itemKey) {
    if (!NativeCore::vaultReady()) return std::nullopt;
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    if (!rows) {
        Log::error(kWidgetDrainLog, "vault not read after a notification rating: " + rows.error().message);
        return std::nullopt;
    }
    std::optional<VaultItemState> rated;
    for (VaultItemState& row : *rows)
        if (row.itemType + ":" + row.itemKey == itemKey) rated = std::move(row);
    return rated;
}

}  // namespace velmarin
