#include "scheduling/DueQueue.h"

#include <algorithm>
#include <chrono>

namespace velmarin {

double DueQueue::priority(const Card& card, WallTime at) {
    const MemoryState& memory = card.memory;
    if (!memory.lastReview) return 2.0;
    if (memory.due > at) return 3.0 + std::chrono::duration<double>(memory.due - at).count() / 86400.0;
    if (memory.stability > 0) return card.retrievability(at);
    return 0.0;
}

std::vector<Card> DueQueue::ordered(WallTime at) const {
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(cards.size());
    for (std::size_t position = 0; position < cards.size(); ++position)
        keyed.emplace_back(priority(cards[position], at), position);
    // The pair's second member, the position, breaks ties. No priority is NaN (a stability that is
    // not a number takes the 0.0 rule), so the comparison is a strict weak order.
    std::sort(keyed.begin(), keyed.end());
    std::vector<Card> result;
    result.reserve(cards.size());
    for (const auto& [priority, position] : keyed) result.push_back(cards[position]);
    return result;
}

std::optional<Card> DueQueue::top(WallTime at) const {
    if (cards.empty()) return std::nullopt;
    std::size_t best = 0;
    double bestPriority = priority(cards[0], at);
    for (std::size_t position = 1; position < cards.size(); ++position) {
        double candidate = priority(cards[position], at);
        if (candidate < bestPriority) {  // strict: the earlier of equals stays
            best = position;
            bestPriority = candidate;
        }
    }
    return cards[best];
}

void DueQueue::update(const Card& card) {
    auto found = std::find_if(cards.begin(), cards.end(),
                              [&](const Card& held) { return held.itemKey == card.itemKey; });
    if (found != cards.end()) *found = card;
}

void DueQueue::remove(const std::set<std::string>& keys) {
    if (keys.empty()) return;
    std::erase_if(cards, [&](const Card& held) { return keys.contains(held.itemKey); });
}

}  // namespace velmarin
