/*
 * Constructing a WidgetFiles points PassiveSnapshot and WidgetReviewQueue at two paths under a new
 * temporary folder, and destroying it clears both overrides. So each holder starts with neither
 * file present. The card helpers build cards keyed vocab:1, vocab:2, and so on, with the same
 * meaning and level and a new memory state at the manual clock's default start. keysOf gives back
 * the key order that tests compare.
 */
#pragma once
// WidgetFiles: the app-group files the extension shares with the application (snapshot, rating
// queue), in a temporary folder, on a manual clock; and cards to fill them with.

#include <string>
#include <vector>

#include "Cards.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "models/Card.h"
#include "passive/PassiveSnapshot.h"
#include "passive/WidgetReviewQueue.h"

namespace velmarin::testing {

struct WidgetFiles {
    TestRuntime runtime;
    TempFolder folder;
    // These paths use folder, which is declared above them and so is initialised first.
    std::filesystem::path snapshot = folder / "group/passive_snapshot.json";
    std::filesystem::path queue = folder / "group/widget_reviews.json";

    WidgetFiles() {
        PassiveSnapshot::setFileURLOverride(snapshot);
        WidgetReviewQueue::setFileURLOverride(queue);
    }
    // The overrides are cleared in the destructor body, which runs before the members, including
    // the folder, are destroyed.
    ~WidgetFiles() {
        PassiveSnapshot::setFileURLOverride(std::nullopt);
        WidgetReviewQueue::setFileURLOverride(std::nullopt);
    }
};

inline Card widgetCard(const std::string& key, std::string expression = "猫", std::string reading = "ねこ") {
    Card card = makeCard(key, std::move(expression), "con mèo", "N4");
    card.reading = std::move(reading);
    card.memory = MemoryState::newState(runtime::ManualClock::defaultStart());
    return card;
}

inline std::vector<Card> widgetCards(int count) {
    std::vector<Card> cards;
    for (int i = 0; i < count; ++i) cards.push_back(widgetCard("vocab:" + std::to_string(i + 1)));
    return cards;
}

inline std::vector<std::string> keysOf(const std::vector<Card>& cards) {
    std::vector<std::string> keys;
    for (const auto& card : cards) keys.push_back(card.itemKey);
    return keys;
}

}  // namespace velmarin::testing
