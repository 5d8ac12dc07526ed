#include "widgetdrain/WidgetDrain.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "models/CurrentTime.h"
#include "models/ItemKey.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"
#include "system/Log.h"
#include "system/Uuid.h"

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

// The logs already recorded for ratings: the vault's (written with each review, kept until the
// server has them) and the sync queue's. A rating given once has one moment, so its item key, grade
// and time find its log; each log answers for one rating only.
class RecordedLogs {
public:
    struct Found {
        SyncReviewLog log;
        bool inVault = false;  // its review is in the vault (the log was written with it)
    };

    void add(const std::vector<SyncReviewLog>& logs, bool inVault) {
        for (const SyncReviewLog& log : logs) {
            auto& held = byKey_[log.itemKey];
            // The same log in both places is one rating: the vault's copy says it was reviewed.
            auto same = std::find_if(held.begin(), held.end(), [&](const Entry& entry) { return entry.found.log.id == log.id; });
            if (same == held.end()) held.push_back({{log, inVault}});
            else same->found.inVault = same->found.inVault || inVault;
        }
    }

    // The log of this rating, taken so that another rating cannot claim it; none when it has none.
    std::optional<Found> take(const WidgetReview& review, Rating rating) {
        auto held = byKey_.find(review.itemKey);
        if (held == byKey_.end()) return std::nullopt;
        for (Entry& entry : held->second) {
            const auto apart = entry.found.log.reviewedAt - review.at;
            // Stored as seconds with a fraction: the same moment reads back within a millisecond.
            if (entry.taken || entry.found.log.rating != caseName(rating) || std::chrono::abs(apart) >= std::chrono::milliseconds(1))
                continue;
            entry.taken = true;
            return entry.found;
        }
        return std::nullopt;
    }

private:
    struct Entry {
        Found found;
        bool taken = false;
    };
    std::map<std::string, std::vector<Entry>> byKey_;
};

RecordedLogs recordedLogs(const SyncStore& sync) {
    RecordedLogs recorded;
    if (NativeCore::vaultReady()) {
        auto held = NativeCore::vaultLogs();
        if (held) recorded.add(*held, true);
        else Log::error(kWidgetDrainLog, "the vault's logs not read before the drain: " + held.error().message);
    }
    recorded.add(sync.pending(), false);
    return recorded;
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
    RecordedLogs recordedBefore = recordedLogs(target.sync);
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
        const auto earlier = recordedBefore.take(review, rating);
        if (earlier && earlier->inVault) {
            // Applied by a drain that did not finish: reviewed and counted then; its log is queued
            // unless the queue holds it already.
            if (auto row = rows.find(review.itemKey); row != rows.end()) latest.memory = row->second.memoryState();
            target.sync.enqueue(earlier->log);
            continue;
        }
        if (!earlier) target.streak.recordReview(currentWallTime());
        // Queued before, its review had not reached the vault: it goes there now, with that log's id.
        const std::string logId = earlier ? earlier->log.id : platform::makeUuid();
        auto last = lastReviews.find(review.itemKey);
        if (last == lastReviews.end() || last->second <= given) {
            // Scheduled at the moment it was given in the widget, not now; its log waits in the vault
            // too until the server has taken it.
            auto next = NativeCore::vaultReview(latest, rating, review.at, logId);
            if (next) {
                latest.memory = memoryAfter(latest.memory, *next, rating, given);
                lastReviews[review.itemKey] = given;
                reviewed.insert(review.itemKey);
            } else {
                Log::info(kWidgetDrainLog, "widget rating not reviewed in the vault: " + next.error().message);
            }
        }
        if (!earlier) target.sync.enqueue(review.itemKey, rating, review.at, logId);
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
