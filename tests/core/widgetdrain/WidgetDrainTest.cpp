// The widget drain on its own, over a real vault and real stores: which ratings apply, wait or are
// dropped, what an unfinished drain answered again does, and whose snapshot a rating may use.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "Cards.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"
#include "widgetdrain/WidgetDrain.h"

using namespace velmarin;
using namespace velmarin::testing;

namespace {

runtime::WallTime at(double secondsSince1970) { return platform::fromSecondsSince1970(secondsSince1970); }

Card kanji(std::string key) { return makeCard(std::move(key), "山", "núi", "N5", CardKind::kanji); }

class WidgetDrainQueue : public ::testing::Test {
protected:
    void SetUp() override {
        WidgetReviewQueue::setFileURLOverride(folder / "widget_reviews.json");
        ASSERT_TRUE(NativeCore::initializeVault(folder / "user_vault.sqlite"));
    }
    void TearDown() override { WidgetReviewQueue::setFileURLOverride(std::nullopt); }

    WidgetDrainOutcome drain(std::vector<Card> deck, SnapshotContents snapshot) {
        return drainWidgetQueue({
            .account = "hoa@velmarin.app",
            .glossLang = "vi",
            .deck = std::move(deck),
            .snapshotCards = [this, snapshot] { ++snapshotReads; return snapshot; },
            .streak = streak,
            .sync = sync,
        });
    }

    TestRuntime runtime{std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
    TempFolder folder;
    NativeCore::TestingScope vault{false};
    std::shared_ptr<platform::DefaultsStore> settings = platform::DefaultsStore::inMemory();
    StreakStore streak{settings};
    SyncStore sync{folder / "pending_sync.json", settings};
    int snapshotReads = 0;
};

}  // namespace

TEST_F(WidgetDrainQueue, EachRatingAppliesWaitsOrIsDropped) {
    const double t1 = 1765360800.25;
    const Card word = makeCard("vocab:1", "山", "núi");
    const WidgetReview waitsForItsCard{"vocab:999", 3, at(t1 + 120), std::nullopt};
    const WidgetReview anotherLearners{"vocab:1", 3, at(t1 + 240), "lan@velmarin.app"};
    for (const WidgetReview& review : std::vector<WidgetReview>{
             {"vocab:1", 3, at(t1), "hoa@velmarin.app"},  // the deck's card
             {"kanji:山", 4, at(t1 + 60), std::nullopt},   // the snapshot's card
             waitsForItsCard,
             {"vocab:1", 0, at(t1 + 150), std::nullopt},   // never a rating
             {"phrase:7", 2, at(t1 + 160), std::nullopt},  // no kind of card
             {"vocab:1", 2, at(t1 + 180), ""},             // given on the cards of no account
             anotherLearners,
         })
        WidgetReviewQueue::append(review);

    const WidgetDrainOutcome outcome =
        drain({word}, {"hoa@velmarin.app", {kanji("kanji:山"), kanji("kanji:川")}});

    ASSERT_EQ(outcome.rated.size(), 2u);
    EXPECT_EQ(outcome.rated.at("vocab:1").memory.reps, 1);
    EXPECT_EQ(outcome.rated.at("vocab:1").memory.lastReview, at(std::floor(t1)));
    EXPECT_EQ(outcome.rated.at("kanji:山").memory.reps, 1);
    EXPECT_EQ(outcome.unratedSnapshot, std::vector<Card>{kanji("kanji:川")});
    EXPECT_EQ(streak.todayCount(), 2);
    const auto logs = sync.pending();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].itemKey, "vocab:1");
    EXPECT_EQ(logs[0].reviewedAt, at(t1));
    EXPECT_EQ(logs[1].itemKey, "kanji:山");
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector<WidgetReview>{waitsForItsCard, anotherLearners}));

    auto row = ratedVaultRow("kanji:山");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reps, 1);
    EXPECT_FALSE(ratedVaultRow("vocab:999"));
}

// A drain that ended before finishDrain answers its ratings again: the vault's later review and the
// log's id recognise each one, so nothing is reviewed, counted or queued twice.
TEST_F(WidgetDrainQueue, ARatingAnsweredAgainAppliesOnce) {
    const WidgetReview review{"kanji:山", 3, at(1765360800.5), std::nullopt};
    WidgetReviewQueue::append(review);
    drain({}, {std::nullopt, {kanji("kanji:山")}});
    WidgetReviewQueue::append(review);
    const WidgetDrainOutcome again = drain({}, {std::nullopt, {kanji("kanji:山")}});

    EXPECT_EQ(again.rated.count("kanji:山"), 1u) << "its card is still the rated one";
    EXPECT_EQ(ratedVaultRow("kanji:山")->reps, 1);
    EXPECT_EQ(streak.todayCount(), 1);
    EXPECT_EQ(sync.pendingCount(), 1u);
    EXPECT_TRUE(WidgetReviewQueue::pending().empty());
}

// Another learner's snapshot holds that learner's cards: a rating cannot take its card from there,
// and waits; an empty queue does not read the snapshot at all.
TEST_F(WidgetDrainQueue, AnotherLearnersSnapshotLendsNoCard) {
    EXPECT_TRUE(drain({}, {"lan@velmarin.app", {kanji("kanji:山")}}).rated.empty());
    EXPECT_EQ(snapshotReads, 0);

    const WidgetReview review{"kanji:山", 3, at(1765360800), std::nullopt};
    WidgetReviewQueue::append(review);
    const WidgetDrainOutcome outcome = drain({}, {"lan@velmarin.app", {kanji("kanji:山")}});
    EXPECT_TRUE(outcome.rated.empty());
    EXPECT_TRUE(outcome.unratedSnapshot.empty());
    EXPECT_EQ(WidgetReviewQueue::pending(), std::vector<WidgetReview>{review});
    EXPECT_FALSE(ratedVaultRow("kanji:山"));
}

// Two ratings of one card given 0.3 s apart, in one whole second: both are reviewed in the vault in
// queue order at their own times, both counted and both logged, each under its own id, the vault's
// copy and the queue's alike. Answered again by a drain that did not finish, neither applies twice.
TEST_F(WidgetDrainQueue, TwoRatingsOfOneCardBothApplyInQueueOrder) {
    const double t1 = 1765360800.2;
    const std::vector<WidgetReview> ratings{
        {"kanji:山", 1, at(t1), std::nullopt},
        {"kanji:山", 1, at(t1 + 0.3), std::nullopt},
    };
    for (int life = 0; life < 2; ++life) {
        SCOPED_TRACE(life == 0 ? "drained" : "answered again");
        for (const WidgetReview& review : ratings) WidgetReviewQueue::append(review);
        const WidgetDrainOutcome outcome = drain({}, {std::nullopt, {kanji("kanji:山")}});

        ASSERT_EQ(outcome.rated.count("kanji:山"), 1u);
        EXPECT_EQ(outcome.rated.at("kanji:山").memory.reps, 2);
        EXPECT_EQ(ratedVaultRow("kanji:山")->reps, 2);
        EXPECT_EQ(streak.todayCount(), 2);
        const auto logs = sync.pending();
        ASSERT_EQ(logs.size(), 2u);
        EXPECT_EQ(logs[0].reviewedAt, at(t1));
        EXPECT_EQ(logs[1].reviewedAt, at(t1 + 0.3));
        EXPECT_NE(logs[0].id, logs[1].id);
        const auto held = NativeCore::vaultLogs();
        ASSERT_TRUE(held);
        ASSERT_EQ(held->size(), 2u) << "the vault keeps each review's log";
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ((*held)[i].id, logs[i].id) << "under the id the queue sends";
    }
}

// A drained rating's log carries an id like every other log: 36 characters, upper-case hexadecimal.
TEST_F(WidgetDrainQueue, DrainedLogsCarryUpperCaseIds) {
    WidgetReviewQueue::append({"kanji:山", 3, at(1765360800.5), std::nullopt});
    WidgetReviewQueue::append({"vocab:1", 2, at(1765360860.5), std::nullopt});
    drain({makeCard("vocab:1", "山", "núi")}, {std::nullopt, {kanji("kanji:山")}});
    const auto logs = sync.pending();
    ASSERT_EQ(logs.size(), 2u);
    for (const SyncReviewLog& log : logs) {
        SCOPED_TRACE(log.id);
        ASSERT_EQ(log.id.size(), 36u);
        for (std::size_t i = 0; i < log.id.size(); ++i) {
            if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(log.id[i], '-');
            else EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(log.id[i])) || (log.id[i] >= 'A' && log.id[i] <= 'F'));
        }
    }
}
