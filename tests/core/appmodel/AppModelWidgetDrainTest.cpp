// Ratings given in widgets: reviewed in the vault at their own times, recorded like any other, put
// back when their card is not at hand, dropped when they can never apply; and a drain that races an
// extension appending from another process.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "AppModelFixture.h"
#include "ChildProcess.h"
#include "native/NativeCore.h"
#include "passive/WidgetReviewQueue.h"
#include "stores/ReviewCache.h"
#include "stores/StreakStore.h"
#include "stores/SyncStore.h"
#include "system/DateCoding.h"
#include "system/Log.h"

using namespace velmarin;
using namespace velmarin::testing;
using namespace std::chrono_literals;

namespace {

runtime::WallTime at(double secondsSince1970) { return platform::fromSecondsSince1970(secondsSince1970); }

std::optional<VaultItemState> vaultRow(const std::string& itemKey) {
    auto rows = NativeCore::vaultDue(std::nullopt, std::nullopt, 0, NativeCore::kDistantFuture);
    if (!rows) return std::nullopt;
    for (const VaultItemState& row : *rows)
        if (row.itemType + ":" + row.itemKey == itemKey) return row;
    return std::nullopt;
}

Card snapshotCard(std::string key) { return makeCard(std::move(key), "山", "núi", "N5", CardKind::kanji); }

class LogCapture {
public:
    LogCapture() {
        platform::Log::setSink([this](platform::LogLevel, std::string_view category, std::string_view message) {
            if (category == "widget-drain") lines.emplace_back(message);
        });
    }
    ~LogCapture() { platform::Log::setSink({}); }
    std::vector<std::string> lines;
};

class WidgetDrain : public AppModelFixture {
protected:
    void SetUp() override {
        startServer();
        makeModel();
        model->setOnDeckChanged([this](const std::vector<Card>& cards) { deckChanges.push_back(cards); });
        model->setPassiveSurfaces({
            .updateReminder = {},
            .snapshotCards = [this] { ++snapshotReads; return SnapshotContents{std::nullopt, snapshot}; },
            .writeSnapshot = [this](const std::vector<Card>& cards, std::size_t limit, const std::string&) {
                written.emplace_back(cards, limit);
            },
        });
    }
    void loadDeck() {
        runTask(runtime, model->loadDeck());
        deckChanges.clear();
    }

    std::vector<Card> snapshot;
    int snapshotReads = 0;
    std::vector<std::vector<Card>> deckChanges;
    std::vector<std::pair<std::vector<Card>, std::size_t>> written;
};

}  // namespace

TEST_F(WidgetDrain, AnEmptyQueueTouchesNothing) {
    loadDeck();
    model->drainWidgetReviews();
    settle();
    EXPECT_EQ(snapshotReads, 0);
    EXPECT_TRUE(deckChanges.empty());
    EXPECT_EQ(model->pendingSyncCount(), 0);
}

TEST_F(WidgetDrain, RatingsApplyAtTheirOwnTimesWaitOrAreDropped) {
    loadDeck();
    const std::vector<Card> orderedBefore = model->dueQueue().ordered(runtime.now());
    const Card deckCard = model->dueQueue().cards[4];
    snapshot = {snapshotCard("kanji:山")};
    const double t1 = 1765360800.25, t2 = t1 + 3 * 86400;
    for (const WidgetReview& review : std::vector<WidgetReview>{
             {deckCard.itemKey, 3, at(t1)},
             {"kanji:山", 4, at(t1 + 60)},
             {"vocab:999999", 3, at(t1 + 120)},  // in neither the deck nor the snapshot: waits
             {deckCard.itemKey, 0, at(t1 + 180)},  // never applicable: dropped
             {deckCard.itemKey, 5, at(t1 + 240)},
             {"phrase:7", 2, at(t1 + 300)},
             {deckCard.itemKey, 1, at(t2)},  // the same card again, later
         })
        WidgetReviewQueue::append(review);

    LogCapture log;
    model->drainWidgetReviews();
    settle();

    // Both ratings of the deck card were reviewed in the vault, in order, at their own times.
    auto row = vaultRow(deckCard.itemKey);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reps, 2);
    EXPECT_EQ(row->lapses, 1);  // "again" last
    ASSERT_TRUE(row->lastReviewUnix);
    EXPECT_DOUBLE_EQ(*row->lastReviewUnix, std::floor(t2));
    // The snapshot's card was not in the vault: the review inserted it.
    auto snapshotRow = vaultRow("kanji:山");
    ASSERT_TRUE(snapshotRow);
    EXPECT_EQ(snapshotRow->reps, 1);

    // Recorded like any rating: streak, cache (with the rated memory), sync queue (timed when given).
    EXPECT_EQ(model->streak().todayCount(), 3);
    auto cached = model->reviewCache()->memory(deckCard.itemKey);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->reps, deckCard.memory.reps + 2);
    EXPECT_EQ(cached->lastReview, at(std::floor(t2)));
    EXPECT_GT(cached->due, at(t2));
    auto logs = model->sync()->pending();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].rating, "good");
    EXPECT_EQ(logs[0].reviewedAt, at(t1));
    EXPECT_EQ(logs[1].itemKey, "kanji:山");
    EXPECT_EQ(logs[2].rating, "again");

    // Only the rating whose card may come later is back in the queue; the others are gone, logged.
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector<WidgetReview>{{"vocab:999999", 3, at(t1 + 120)}}));
    EXPECT_EQ(log.lines.size(), 3u);
    // With a deck: the deck holds the rated card, so it no longer looks due, and its consumers hear of
    // the new order; the snapshot is theirs to write.
    EXPECT_EQ(model->dueQueue().cards[4].itemKey, deckCard.itemKey);
    EXPECT_EQ(model->dueQueue().cards[4].memory, *cached);
    ASSERT_EQ(deckChanges.size(), 1u);
    EXPECT_EQ(deckChanges[0], model->dueQueue().ordered(runtime.now()));
    EXPECT_NE(deckChanges[0], orderedBefore);
    EXPECT_TRUE(written.empty());
}

TEST_F(WidgetDrain, WithoutADeckTheSnapshotIsRewrittenWithoutTheRatedCards) {
    snapshot = {snapshotCard("kanji:山"), snapshotCard("kanji:川"), snapshotCard("kanji:木")};
    WidgetReviewQueue::append({"kanji:川", 3, at(1765360800)});
    WidgetReviewQueue::append({"kanji:山", 2, at(1765360900)});
    model->drainWidgetReviews();
    settle();
    EXPECT_TRUE(deckChanges.empty());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, std::vector<Card>{snapshotCard("kanji:木")});
    EXPECT_EQ(written[0].second, 64u);
    EXPECT_EQ(model->pendingSyncCount(), 2);
    EXPECT_EQ(model->reviewCache()->count(), 2u);
}

// The extension keeps appending (another process) while the application drains at every activation:
// each rating is applied exactly once and in the order it was given.
TEST_F(WidgetDrain, DrainsRacingAnExtensionInAnotherProcessApplyEveryRatingOnce) {
    loadDeck();
    const auto& cards = model->dueQueue().cards;
    const std::string keys = cards[0].itemKey + "," + cards[1].itemKey + "," + cards[2].itemKey;
    constexpr int kCount = 120;
    pid_t child = spawnChildTest("WidgetReviewQueueChild.DISABLED_AppendMany",
                                 {"VELMARIN_QUEUE_FILE=" + WidgetReviewQueue::url().string(),
                                  "VELMARIN_APPEND_COUNT=" + std::to_string(kCount), "VELMARIN_APPEND_KEYS=" + keys});
    ASSERT_GT(child, 0);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        model->drainWidgetReviews();
        runtime.runUntilIdle();
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    model->drainWidgetReviews();
    settle();

    auto logs = model->sync()->pending();
    ASSERT_EQ(logs.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(logs[i].itemKey, cards[std::size_t(i) % 3].itemKey);
        EXPECT_EQ(logs[i].rating, caseName(*ratingFromRaw(1 + i % 4)));
    }
    EXPECT_TRUE(WidgetReviewQueue::pending().empty());
}

// A board's rating reaches the vault later than it was given. A server state changed in between (an
// exchange on the wire meanwhile) does not hold it, and must not replace it: the review counts as a
// change of the moment it was stored.
TEST_F(WidgetDrain, ADrainedReviewOutlivesAServerStateThatDoesNotHoldIt) {
    snapshot = {snapshotCard("kanji:山")};
    WidgetReviewQueue::append({"kanji:山", 3, runtime.now() - 1h});
    model->drainWidgetReviews();
    settle();
    ASSERT_EQ(vaultRow("kanji:山")->reps, 1);

    CardSyncDTO older;
    older.itemKey = "kanji:山";
    older.stability = 2;
    older.difficulty = 5;
    older.fsrsState = 2;
    older.reps = 7;
    older.dueDate = runtime.now() + 24h;
    older.updatedAt = runtime.now() - 30min;
    auto applied = NativeCore::vaultApply("kanji", "山", older);
    ASSERT_TRUE(applied);
    EXPECT_FALSE(*applied);
    EXPECT_EQ(vaultRow("kanji:山")->reps, 1);
    EXPECT_DOUBLE_EQ(*vaultRow("kanji:山")->lastReviewUnix, std::floor(platform::secondsSince1970(runtime.now() - 1h)))
        << "scheduled from the moment it was given";
}
