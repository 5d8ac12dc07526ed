#include "DueCardProvider.h"

#include "models/CurrentTime.h"
#include "models/JLPTLevel.h"
#include "passive/PassiveSnapshot.h"

namespace velmarin {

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
    return {currentWallTime(), sample()};
}

void DueCardProvider::getSnapshot(const widgets::TimelineContext&, const std::function<void(DueCardEntry)>& completion) const {
    auto cards = PassiveSnapshot::read();
    completion({currentWallTime(), cards.empty() ? sample() : cards.front()});
}

void DueCardProvider::getTimeline(const widgets::TimelineContext&,
                                  const std::function<void(widgets::Timeline<DueCardEntry>)>& completion) const {
    const auto cards = PassiveSnapshot::read();
    const auto base = currentWallTime();  // after the read: the first entry is never dated before the file was seen
    widgets::Timeline<DueCardEntry> timeline{.entries = {}, .policy = widgets::TimelineReloadPolicy::atEnd()};
    for (std::size_t i = 0; i < kEntryCount; ++i) {
        DueCardEntry entry{base + i * kEntryStep, std::nullopt};
        if (!cards.empty()) entry.card = cards[i % cards.size()];
        timeline.entries.push_back(std::move(entry));
    }
    completion(std::move(timeline));
}

}  // namespace velmarin
