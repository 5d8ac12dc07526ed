/*
 * Tests the due-card widget's provider: the timeline it builds from the stored card snapshot, its
 * snapshot and placeholder entries, the count of held ratings each entry carries, and the shared
 * sample card. Each test creates a vt::WidgetFiles whose runtime clock the provider reads. It
 * writes cards through PassiveSnapshot::write, then calls a fresh provider through timelineOf or
 * snapshotOf. Those helpers turn the provider's callback API into a return value and expect the
 * callback to fire exactly once.
 */
#include "DueCardProvider.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "WidgetFiles.h"
#include "passive/SignedInAccount.h"

using namespace velmarin;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;

namespace {

// If the callback fires more than once, the last timeline it was given is returned. If it never
// fires, a default timeline is returned. Either way the expectation on calls fails.
widgets::Timeline<DueCardEntry> timelineOf(const DueCardProvider& provider) {
    int calls = 0;
    widgets::Timeline<DueCardEntry> result;
    provider.getTimeline({}, [&](widgets::Timeline<DueCardEntry> timeline) {
        ++calls;
        result = std::move(timeline);
    });
    EXPECT_EQ(calls, 1);
    return result;
}

DueCardEntry snapshotOf(const DueCardProvider& provider) {
    int calls = 0;
    DueCardEntry result;
    // Only the family is set in the context, and these tests never vary it.
    provider.getSnapshot({.family = widgets::WidgetFamily::accessoryInline}, [&](DueCardEntry entry) {
        ++calls;
        result = std::move(entry);
    });
    EXPECT_EQ(calls, 1);
    return result;
}

TEST(DueCardProviderTest, TimelineStepsThroughTheSnapshotEveryHalfHourFromOneBase) {
    struct Case {
        int cards;
        std::vector<int> shown;  // the card index of each of the 24 entries; -1: none
    };
    // Expected card index per entry. With no cards, no entry shows one. One card repeats at every
    // entry. Five cards cycle, so entry 7 shows card 7 % 5 = 2. Thirty cards show indices 0 to 23,
    // so cards past the 24th never appear.
    std::vector<int> none(24, -1), one(24, 0), five, thirty;
    for (int i = 0; i < 24; ++i) five.push_back(i % 5), thirty.push_back(i);
    const Case cases[] = {{0, none}, {1, one}, {5, five}, {30, thirty}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cards);
        vt::WidgetFiles files;
        const auto cards = vt::widgetCards(c.cards);
        // With zero cards no snapshot file is written at all, so that case covers a missing file
        // rather than an empty list.
        if (c.cards) PassiveSnapshot::write(cards, PassiveSnapshot::kCardLimit);
        // Moving the clock 5 minutes off its start shows that the first entry is dated at the
        // current time, not at a fixed origin.
        files.runtime.advance(5min);
        const auto base = files.runtime.now();

        auto timeline = timelineOf(DueCardProvider{});
        ASSERT_EQ(timeline.entries.size(), 24u);
        EXPECT_EQ(timeline.policy, widgets::TimelineReloadPolicy::atEnd());
        for (std::size_t i = 0; i < 24; ++i) {
            // Entry i falls at the base plus i half hours. Entry 23 is 23 × 1800 s = 41400 s,
            // which is the 11 h 30 min checked below.
            EXPECT_EQ(timeline.entries[i].date, base + std::chrono::seconds(1800 * i)) << i;
            if (c.shown[i] < 0) EXPECT_FALSE(timeline.entries[i].card) << i;
            else {
                ASSERT_TRUE(timeline.entries[i].card) << i;
                EXPECT_EQ(timeline.entries[i].card->itemKey, cards[c.shown[i]].itemKey) << i;
            }
        }
        EXPECT_EQ(timeline.entries.back().date - timeline.entries.front().date, 11h + 30min);
    }
}

// Ratings given on the board for an account that is not signed in (or while no one is) wait for that
// account's next sign-in: every entry counts them, for the board to say so.
TEST(DueCardProviderTest, EntriesCountTheRatingsThatWaitForAnAccountToSignIn) {
    vt::HomeOverride home;  // where the application says who is signed in
    vt::WidgetFiles files;
    PassiveSnapshot::write(vt::widgetCards(2), PassiveSnapshot::kCardLimit, "an");
    // Four queued ratings: two for an, one for binh, and one with no account.
    for (const std::optional<std::string>& account : {std::optional<std::string>("an"), std::optional<std::string>("an"),
                                                     std::optional<std::string>("binh"), std::optional<std::string>()})
        WidgetReviewQueue::append({"vocab:1", 3, files.runtime.now(), account});
    struct Case {
        const char* name;
        std::optional<std::string> signedIn;
        std::int64_t held;  // a rating of no known account goes to whoever is signed in
    };
    // With no one signed in, all 4 wait. With an signed in, an's two and the unowned one go
    // through, leaving binh's 1. With binh signed in, the unowned one goes to binh, leaving an's
    // 2.
    const Case cases[] = {{"no one signed in", std::nullopt, 4}, {"an signed in", "an", 1}, {"binh signed in", "binh", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedInAccount::write(c.signedIn);
        // Every timeline entry and the snapshot carry the same count.
        for (const auto& entry : timelineOf(DueCardProvider{}).entries) EXPECT_EQ(entry.heldRatings, c.held);
        EXPECT_EQ(snapshotOf(DueCardProvider{}).heldRatings, c.held);
    }
}

TEST(DueCardProviderTest, PlaceholderIsAlwaysTheSampleAndSnapshotShowsTheFirstCardOrTheSample) {
    vt::WidgetFiles files;
    const DueCardProvider provider;
    // The placeholder never reads the snapshot; its date is the clock's current time.
    EXPECT_EQ(provider.placeholder({}).card, DueCardProvider::sample());
    EXPECT_EQ(provider.placeholder({}).date, files.runtime.now());
    // With no snapshot file the snapshot falls back to the sample, while the timeline's entries
    // carry no card at all.
    EXPECT_EQ(snapshotOf(provider).card, DueCardProvider::sample());

    PassiveSnapshot::write(vt::widgetCards(3), PassiveSnapshot::kCardLimit);
    EXPECT_EQ(provider.placeholder({}).card, DueCardProvider::sample());
    auto snapshot = snapshotOf(provider);
    // The snapshot shows the first card written, whose key is vocab:1.
    EXPECT_EQ(snapshot.card->itemKey, "vocab:1");
    EXPECT_EQ(snapshot.date, files.runtime.now());
}

TEST(DueCardProviderTest, AnUnreadableSnapshotIsEmpty) {
    vt::WidgetFiles files;
    // The provider reads truncated JSON as no cards instead of failing. The timeline still has 24
    // entries, and the snapshot still falls back to the sample.
    vt::writeText(files.snapshot, "[{\"itemKey\": \"vocab:1\"");  // cut short while the application wrote it by hand
    auto timeline = timelineOf(DueCardProvider{});
    ASSERT_EQ(timeline.entries.size(), 24u);
    for (const auto& entry : timeline.entries) EXPECT_FALSE(entry.card);
    EXPECT_EQ(snapshotOf(DueCardProvider{}).card, DueCardProvider::sample());
}

TEST(DueCardProviderTest, SampleIsTheLearnWordBuiltOnceForAllThreads) {
    std::vector<const Card*> seen(8);
    std::vector<std::thread> threads;
    // Eight threads ask for the sample at once; equal addresses afterwards show one shared
    // instance.
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &DueCardProvider::sample(); });
    for (auto& thread : threads) thread.join();
    for (const Card* card : seen) EXPECT_EQ(card, seen.front());

    const Card& sample = DueCardProvider::sample();
    EXPECT_EQ(sample.itemKey, "vocab:0");
    EXPECT_EQ(sample.kind, CardKind::vocab);
    EXPECT_EQ(sample.expression, "学ぶ");
    EXPECT_EQ(sample.reading, "まなぶ");
    EXPECT_EQ(sample.hanViet, "học");
    EXPECT_EQ(sample.meaning, "học, học tập");
    EXPECT_TRUE(sample.glossI18n.empty());
    EXPECT_EQ(sample.level, "N5");
    // Every optional field is empty, and the memory fields describe a card never reviewed.
    EXPECT_FALSE(sample.exampleJa || sample.exampleVi || sample.imagePath || sample.mnemonic || sample.pos);
    EXPECT_EQ(sample.memory.reps, 0);
    EXPECT_EQ(sample.memory.fsrsState, 0);
    EXPECT_EQ(sample.memory.stability, 0);
    EXPECT_FALSE(sample.memory.lastReview);
}

}  // namespace
