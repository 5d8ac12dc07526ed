/*
 * These tests check the order in which DueQueue hands out cards at a given moment, the priority
 * number behind that order, and its edits by item key. Reviewed cards that are due come first,
 * lowest retrievability first; new cards follow in insertion order; cards not yet due come last in
 * order of due time; ties keep insertion order. The ordered and top calls read the held list
 * without reordering it. Every due and last-review time is an offset from one fixed moment, so
 * results never depend on the clock.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Cards.h"
#include "scheduling/DueQueue.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

using namespace std::chrono_literals;

const WallTime kNow = platform::fromSecondsSince1970(1768467600);  // 2026-01-15 09:00 UTC

// A new card is due at the fixed moment unless another due is given.
Card newCard(std::string key, WallTime due = kNow) {
    Card card = testing::makeCard(std::move(key), "語", "từ");
    card.memory = MemoryState::newState(due);
    return card;
}

// A reviewed card: last reviewed `ago` before now, due `dueIn` from now.
Card reviewed(std::string key, double stability, runtime::Duration ago, runtime::Duration dueIn) {
    // The reviewed card starts as a new card and then overrides its stability, reps, state, last
    // review and due.
    Card card = newCard(std::move(key));
    card.memory.stability = stability;
    card.memory.reps = 1;
    card.memory.fsrsState = 1;
    card.memory.lastReview = kNow - ago;
    card.memory.due = kNow + dueIn;
    return card;
}

std::vector<std::string> keys(const std::vector<Card>& cards) {
    std::vector<std::string> result;
    for (const Card& card : cards) result.push_back(card.itemKey);
    return result;
}

// Negative dueIn means overdue; 0s means due exactly now.
TEST(DueQueueOrder, Table) {
    struct Case {
        const char* name;
        std::vector<Card> cards;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"new cards keep insertion order whatever their due",
         {newCard("a", kNow + 48h), newCard("b", kNow - 48h), newCard("c")},
         {"a", "b", "c"}},
        {"three bands: overdue by falling retrievability, new, then not yet due",
         {reviewed("later", 5, 24h, 2h), newCard("new1"), reviewed("weak", 1, 72h, -1h),
          reviewed("soon", 5, 24h, 1s), reviewed("strong", 10, 24h, -1h), newCard("new2")},
         {"weak", "strong", "new1", "new2", "soon", "later"}},
        {"due exactly now is in the first band",
         {newCard("new"), reviewed("now", 3, 24h, 0s)},
         {"now", "new"}},
        {"due without stability comes first, ties stable",
         {reviewed("r", 1, 24h, -1h), reviewed("z1", 0, 24h, -1h), newCard("n"), reviewed("z2", 0, 1h, -1h)},
         {"z1", "z2", "r", "n"}},
        {"equal retrievability keeps insertion order",
         {reviewed("x", 2, 24h, -1h), reviewed("y", 2, 24h, -1h), reviewed("w", 1, 24h, -1h)},
         {"w", "x", "y"}},
        {"equal due keeps insertion order",
         {reviewed("p", 2, 1h, 5h), reviewed("q", 9, 2h, 5h), reviewed("o", 2, 1h, 4h)},
         {"o", "p", "q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DueQueue queue{c.cards};
        EXPECT_EQ(keys(queue.ordered(kNow)), c.expected);
        // ordered returns its own list; the held cards must stay in the order given.
        EXPECT_EQ(keys(queue.cards), keys(c.cards)) << "ordering must not reorder the held list";
        auto top = queue.top(kNow);
        // top is empty exactly when the expected order is empty, and otherwise it is that order's
        // first card.
        ASSERT_EQ(top.has_value(), !c.expected.empty());
        if (top) {
            EXPECT_EQ(top->itemKey, c.expected.front());
        }
    }
}

TEST(DueQueueOrder, LaterMomentMovesACardIntoTheFirstBand) {
    DueQueue queue{{newCard("new"), reviewed("soon", 4, 24h, 2h)}};
    EXPECT_EQ(keys(queue.ordered(kNow)), (std::vector<std::string>{"new", "soon"}));
    // Three hours later, "soon" (due in 2h) has become due and moves ahead of the new card.
    EXPECT_EQ(keys(queue.ordered(kNow + 3h)), (std::vector<std::string>{"soon", "new"}));
}

TEST(DueQueueOrder, PriorityValues) {
    // A new card's priority is 2.0, whatever its due.
    EXPECT_EQ(DueQueue::priority(newCard("n", kNow + 99h), kNow), 2.0);
    // Stability 3, due in 36h gives 4.5; in the equal-due case, different stabilities with the
    // same due tie, so only the due matters for cards not yet due.
    EXPECT_DOUBLE_EQ(DueQueue::priority(reviewed("d", 3, 1h, 36h), kNow), 4.5);
    // Stability 3, last reviewed 72h ago and now due gives e^-1, about 0.368.
    EXPECT_NEAR(DueQueue::priority(reviewed("r", 3, 72h, -1h), kNow), std::exp(-1.0), 1e-12);
    // A negative stability gives 0, the same as zero stability, which puts such cards first.
    EXPECT_EQ(DueQueue::priority(reviewed("z", -1, 72h, -1h), kNow), 0.0);
}

TEST(DueQueueEdit, UpdateAndRemove) {
    // Key "a" appears twice, so update and remove can be checked against duplicates.
    DueQueue queue{{newCard("a"), newCard("b"), newCard("a"), newCard("c")}};
    EXPECT_TRUE(!queue.isEmpty());
    EXPECT_EQ(queue.count(), 4u);

    Card changed = newCard("a");
    changed.meaning = "đã đổi";
    // update replaces only the first card whose key matches; the second "a" keeps its old meaning.
    queue.update(changed);
    EXPECT_EQ(queue.cards[0].meaning, "đã đổi");
    EXPECT_EQ(queue.cards[2].meaning, "từ") << "only the first card with the key is replaced";

    DueQueue before = queue;
    // An update with an unknown key and a remove with an empty key set both leave the list
    // unchanged.
    queue.update(newCard("missing"));
    EXPECT_EQ(keys(queue.cards), keys(before.cards));
    queue.remove({});
    EXPECT_EQ(keys(queue.cards), keys(before.cards));

    // remove drops every card with a listed key, including both copies of "a", and skips keys that
    // match nothing.
    queue.remove({"a", "nothing"});
    EXPECT_EQ(keys(queue.cards), (std::vector<std::string>{"b", "c"}));
}

TEST(DueQueueEdit, EmptyQueue) {
    DueQueue queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.count(), 0u);
    EXPECT_EQ(queue.top(kNow), std::nullopt);
    EXPECT_TRUE(queue.ordered(kNow).empty());
}

}  // namespace
}  // namespace velmarin
