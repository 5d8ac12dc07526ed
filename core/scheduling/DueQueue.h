#pragma once
// DueQueue: the deck and its one review order, used by the study screens, passive learning and the
// widget snapshot. For a given moment the order has three bands:
//   1. reviewed cards that are due, least retained first (a due card without stability before all);
//   2. cards never reviewed, in the order they were put in;
//   3. reviewed cards not yet due, soonest first.
// Ties keep insertion order, so the result depends only on the list and the moment.
// `cards` always keeps insertion order and may hold duplicate keys; nothing is sorted in place.
// Thread safety: a plain value with no clock of its own; each owner orders its own copy.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/Card.h"

namespace velmarin {

struct DueQueue {
    std::vector<Card> cards;

    bool isEmpty() const { return cards.empty(); }
    std::size_t count() const { return cards.size(); }

    std::vector<Card> ordered(WallTime at) const;
    std::optional<Card> top(WallTime at) const;

    // Replaces the first card with the same itemKey, in place; no such card, no change.
    void update(const Card& card);
    // Removes every card whose itemKey is in `keys`, duplicates included; the rest keep their order.
    void remove(const std::set<std::string>& keys);

    // Lower comes first: 2 for a card never reviewed; 3 + days until due for one not yet due;
    // otherwise its retrievability (0 without a positive stability).
    static double priority(const Card& card, WallTime at);
};

}  // namespace velmarin
