// AppModel: applying the ratings given in widgets.
#include "app/AppModel.h"

#include "models/CurrentTime.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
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

// A rating that no later drain could apply either. Put back, it would wait in the queue forever and
// be read again at every activation.
std::optional<std::string> whyNeverApplicable(const WidgetReview& review) {
    if (!ratingFromRaw(review.rating)) return "rating " + std::to_string(review.rating) + " is not 1 to 4";
    const std::string kind = review.itemKey.substr(0, review.itemKey.find(':'));
    if (!cardKindFromRaw(kind)) return "\"" + review.itemKey + "\" names no kind of card";
    return std::nullopt;
}
}  // namespace

void AppModel::drainWidgetReviews() {
    const std::vector<WidgetReview> reviews = WidgetReviewQueue::drain();
    if (reviews.empty()) return;

    const std::vector<Card> snapshot = surfaces_.snapshotCards ? surfaces_.snapshotCards() : std::vector<Card>{};
    const std::vector<Card> ordered = dueQueue_.ordered(currentWallTime());
    std::set<std::string> applied;

    for (const WidgetReview& review : reviews) {
        if (auto reason = whyNeverApplicable(review)) {
            Log::error(kLogCategory, "widget rating dropped: " + *reason);
            continue;
        }
        const Rating rating = *ratingFromRaw(review.rating);
        const Card* card = findCard(ordered, review.itemKey);
        if (!card) card = findCard(snapshot, review.itemKey);
        if (!card) {
            // Its card may be in a later deck: wait in the queue for the next drain.
            WidgetReviewQueue::append(review);
            continue;
        }
        // Scheduled at the moment it was given in the widget, not now.
        auto next = NativeCore::vaultReview(*card, rating, review.at);
        if (!next) Log::info(kLogCategory, "widget rating not reviewed in the vault: " + next.error().message);
        applied.insert(review.itemKey);
        // The card keeps the memory it had before this rating; the new state is the vault's.
        recordReview(*card, rating);
    }

    if (applied.empty()) return;
    if (ordered.empty()) {
        std::vector<Card> rest;
        for (const Card& card : snapshot)
            if (!applied.count(card.itemKey)) rest.push_back(card);
        if (surfaces_.writeSnapshot) surfaces_.writeSnapshot(rest, kSnapshotLimit);
        return;
    }
    callDeckChanged(ordered);
}

}  // namespace velmarin
