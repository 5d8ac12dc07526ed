#include "DueCardProvider.h"

#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "passive/PassiveSnapshot.h"
#include "passive/SignedInAccount.h"
#include "passive/WidgetReviewQueue.h"

namespace velmarin {

namespace {
// Ratings the application will not apply before some account signs in: given for another account
// than the one signed in, or while no one is.
std::int64_t heldRatings() {
    const std::optional<std::string> signedIn = SignedInAccount::read();
    std::int64_t held = 0;
    for (const WidgetReview& review : WidgetReviewQueue::pending())
        if (!signedIn || (review.account && *review.account != *signedIn)) ++held;
    return held;
}
}  // namespace

const Card& DueCardProvider::sample() {
    static const Card card = [] {
        Card c;
        c.itemKey = "vocab:0";
        c.kind = CardKind::vocab;
        c.expression = "学ぶ";
        c.reading = "まなぶ";
        c.hanViet = "học";
        c.meaning = "học, học tập";
        c.level = levelText(JLPTLevel::n5);
        c.memory = MemoryState::newState(currentWallTime());
        return c;
    }();
    return card;
}

DueCardEntry DueCardProvider::placeholder(const widgets::TimelineContext&) const {
    return {currentWallTime(), sample(), 0};
}

void DueCardProvider::getSnapshot(const widgets::TimelineContext&, const std::function<void(DueCardEntry)>& completion) const {
    auto cards = PassiveSnapshot::read();
    completion({currentWallTime(), cards.empty() ? sample() : cards.front(), heldRatings()});
}

void DueCardProvider::getTimeline(const widgets::TimelineContext&,
                                  const std::function<void(widgets::Timeline<DueCardEntry>)>& completion) const {
    const auto cards = PassiveSnapshot::read();
    const std::int64_t held = heldRatings();
    const auto base = currentWallTime();  // after the read: the first entry is never dated before the file was seen
    widgets::Timeline<DueCardEntry> timeline{.entries = {}, .policy = widgets::TimelineReloadPolicy::atEnd()};
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        DueCardEntry entry{base + i * kEntryStep, std::nullopt, held};
        if (!cards.empty()) entry.card = cards[i % cards.size()];
        timeline.entries.push_back(std::move(entry));
    }
    completion(std::move(timeline));
}

}  // namespace velmarin
