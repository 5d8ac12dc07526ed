/*
 * Tests that RateCardIntent, given a grade from 1 to 4, adds a WidgetReview to WidgetReviewQueue,
 * moves the card to the back of PassiveSnapshot when the snapshot holds it, and then asks for one
 * "DueCardWidget" reload. Out-of-range grades leave everything untouched. Each test gets its own
 * temporary files from WidgetFiles and starts from a three-card snapshot. A reload listener
 * records what both files held at the moment of the reload, so the order of writes and reload is
 * checked. The last test runs the same intent through runIntentCommand and checks that rejected
 * words exit 2 with a message and queue nothing.
 */
#include "RateCardIntent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <sstream>

#include "WidgetFiles.h"
#include "WidgetIntents.h"
#include "system/intents/IntentCommand.h"
#include "system/widgets/TimelineReloads.h"

using namespace velmarin;
using namespace std::chrono_literals;
namespace vt = velmarin::testing;

namespace {

// What the queue and the snapshot held each time a reload was asked for.
struct Reloads {
    // One record per reload call: the kind that was asked for, plus the queue length and snapshot
    // keys read at that moment.
    struct Seen {
        std::string kind;
        std::size_t queued;
        std::vector<std::string> snapshot;
    };
    std::vector<Seen> seen;
    // The listener captures this and reads both files when it is called, so a reload fired before
    // either write would show up as an old count or an old order.
    Reloads() {
        widgets::TimelineReloads::setListener([this](const std::string& kind) {
            seen.push_back({kind, WidgetReviewQueue::pending().size(), vt::keysOf(PassiveSnapshot::read())});
        });
    }
    // Clearing the listener stops a later reload from calling a lambda whose captured this points
    // at a destroyed object.
    ~Reloads() { widgets::TimelineReloads::setListener({}); }
};

// The files member is declared before reloads. So the file overrides exist before the listener is
// set, and the listener is cleared before the overrides go, because members are destroyed in
// reverse order.
struct RateCardIntentTest : ::testing::Test {
    vt::WidgetFiles files;
    Reloads reloads;
    // SetUp runs after the members are built, so this write lands in the temporary folder: three
    // cards in the order vocab:1, vocab:2, vocab:3.
    void SetUp() override { PassiveSnapshot::write(vt::widgetCards(3), PassiveSnapshot::kCardLimit); }
};

TEST_F(RateCardIntentTest, GoodQueuesTheRatingThenMovesTheCardBackThenReloadsTheWidget) {
    // Moving the clock off its start makes the stamp compared below come from the time perform
    // ran.
    files.runtime.advance(90s);
    EXPECT_EQ(RateCardIntent("vocab:1", Rating::good).perform(), intents::IntentResult{});

    // Rating::good is stored as 3.
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector{WidgetReview{"vocab:1", 3, files.runtime.now()}}));
    // The rated card goes from the front to the back, and the other two keep their order.
    EXPECT_EQ(vt::keysOf(PassiveSnapshot::read()), (std::vector<std::string>{"vocab:2", "vocab:3", "vocab:1"}));
    ASSERT_EQ(reloads.seen.size(), 1u);
    EXPECT_EQ(reloads.seen[0].kind, "DueCardWidget");
    // By the time the widget is rebuilt, both files are already written.
    EXPECT_EQ(reloads.seen[0].queued, 1u);
    EXPECT_EQ(reloads.seen[0].snapshot, (std::vector<std::string>{"vocab:2", "vocab:3", "vocab:1"}));
}

// Every rejected grade still returns an empty IntentResult, so the test can only see the rejection
// through the untouched files and the absent reload.
TEST_F(RateCardIntentTest, ARatingOutsideOneToFourTouchesNothing) {
    const std::string before = vt::readText(files.snapshot);
    // The list covers both edges of the valid range and both int64 extremes.
    for (std::int64_t rating : std::initializer_list<std::int64_t>{0, 5, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(rating);
        RateCardIntent intent;
        intent.itemKey = "vocab:1";
        intent.rating = rating;
        EXPECT_EQ(intent.perform(), intents::IntentResult{});
    }
    EXPECT_EQ(RateCardIntent().perform(), intents::IntentResult{});  // the parameterless one: "" and 0
    // The queue file is never created at all, which is more than leaving it empty.
    EXPECT_FALSE(std::filesystem::exists(files.queue));
    EXPECT_EQ(vt::readText(files.snapshot), before);
    EXPECT_TRUE(reloads.seen.empty());
}

TEST_F(RateCardIntentTest, EveryGradeFromOneToFourIsQueuedAsItsNumber) {
    // Expecting 1, 2, 3, 4 in turn ties each Rating in kAllRatings, in its listed order, to the
    // number that gets queued.
    for (Rating rating : kAllRatings) RateCardIntent("vocab:2", rating).perform();
    std::vector<std::int64_t> queued;
    for (const auto& review : WidgetReviewQueue::pending()) queued.push_back(review.rating);
    EXPECT_EQ(queued, (std::vector<std::int64_t>{1, 2, 3, 4}));
}

// Queued ratings are not merged: two "again" ratings give two entries. The second move finds
// vocab:1 already last, so the order stays the same, yet each perform still reloads.
TEST_F(RateCardIntentTest, TwoQuickForgetsQueueTwiceAndLeaveTheCardAtTheBack) {
    RateCardIntent("vocab:1", Rating::again).perform();
    RateCardIntent("vocab:1", Rating::again).perform();
    auto queued = WidgetReviewQueue::pending();
    ASSERT_EQ(queued.size(), 2u);
    for (const auto& review : queued) {
        EXPECT_EQ(review.itemKey, "vocab:1");
        EXPECT_EQ(review.rating, 1);
    }
    EXPECT_EQ(vt::keysOf(PassiveSnapshot::read()), (std::vector<std::string>{"vocab:2", "vocab:3", "vocab:1"}));
    EXPECT_EQ(reloads.seen.size(), 2u);
}

// An unknown key is still queued and still reloads. The snapshot text compares byte for byte with
// the earlier one.
TEST_F(RateCardIntentTest, AKeyTheSnapshotDoesNotHoldIsQueuedAndTheSnapshotStays) {
    const std::string before = vt::readText(files.snapshot);
    RateCardIntent("kanji:99", Rating::hard).perform();
    EXPECT_EQ(WidgetReviewQueue::pending(), (std::vector{WidgetReview{"kanji:99", 2, files.runtime.now()}}));
    EXPECT_EQ(vt::readText(files.snapshot), before);
    EXPECT_EQ(reloads.seen.size(), 1u);
}

// This test needs no fixture because it never calls perform.
TEST(RateCardIntentValueTest, InitialisersAndParameters) {
    RateCardIntent empty;
    EXPECT_EQ(empty.itemKey, "");
    EXPECT_EQ(empty.rating, 0);
    RateCardIntent forgot("vocab:7", Rating::again);
    EXPECT_EQ(forgot.rating, 1);
    auto any = intents::AnyIntent::of(forgot);
    EXPECT_EQ(any.name(), "RateCardIntent");
    EXPECT_EQ(any.title(), "Đánh giá thẻ");
    EXPECT_FALSE(any.openAppWhenRun());
    // Parameter values are typed: the key is a std::string and the rating is an int64.
    EXPECT_EQ(any.values(), (intents::ParameterValues{{"itemKey", std::string("vocab:7")}, {"rating", std::int64_t{1}}}));
    auto parameters = RateCardIntent::parameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].name, "itemKey");
    EXPECT_EQ(parameters[0].title, "Item key");
    EXPECT_EQ(parameters[0].type, intents::ParameterType::text);
    EXPECT_EQ(parameters[1].name, "rating");
    EXPECT_EQ(parameters[1].title, "Rating");
    EXPECT_EQ(parameters[1].type, intents::ParameterType::integer);
}

// Runs a command against the widgetIntents() registry and returns the exit status. Standard output
// is thrown away, and err receives what was written to errors.
int runCommand(std::vector<std::string> arguments, std::string& err) {
    std::ostringstream out, errors;
    const int status = intents::runIntentCommand(widgetIntents(), arguments, {out, errors, {}});
    err = errors.str();
    return status;
}

TEST_F(RateCardIntentTest, FromTheCommandLineGoodInputQueuesAndBadInputQueuesNothing) {
    std::string err;
    // The message is streamed only if the command fails, so a failure shows why.
    EXPECT_EQ(runCommand({"RateCardIntent", "itemKey=vocab:2", "rating=3"}, err), 0) << err;
    EXPECT_EQ(WidgetReviewQueue::pending().size(), 1u);

    // One byte past kMaxTextBytes, so this key fails the text length limit.
    const std::string huge(intents::kMaxTextBytes + 1, 'x');
    // The cases are: a missing parameter in each direction, a non-numeric rating, a rating too
    // large for int64, an empty key and an over-long key.
    const std::vector<std::vector<std::string>> bad = {
        {"RateCardIntent", "itemKey=vocab:2"},
        {"RateCardIntent", "rating=3"},
        {"RateCardIntent", "itemKey=vocab:2", "rating=good"},
        {"RateCardIntent", "itemKey=vocab:2", "rating=99999999999999999999"},
        {"RateCardIntent", "itemKey=", "rating=3"},
        {"RateCardIntent", "itemKey=vocab:" + huge, "rating=3"},
    };
    for (const auto& arguments : bad) {
        // The trace is cut to 40 characters so the over-long key doesn't flood the output.
        SCOPED_TRACE(arguments.back().substr(0, 40));
        EXPECT_EQ(runCommand(arguments, err), 2);
        EXPECT_FALSE(err.empty());
    }
    // Well-formed words whose values no drain could ever apply: told why, with exit 2, nothing queued.
    const std::vector<std::pair<std::vector<std::string>, std::string>> inapplicable = {
        {{"RateCardIntent", "itemKey=../../x", "rating=3"}, "không phải khoá thẻ"},
        {{"RateCardIntent", "itemKey=audio:1", "rating=3"}, "không phải khoá thẻ"},
        {{"RateCardIntent", "itemKey=kanji:", "rating=3"}, "không phải khoá thẻ"},
        {{"RateCardIntent", "itemKey=vocab:2\nvocab:3", "rating=3"}, "không phải khoá thẻ"},
        {{"RateCardIntent", "itemKey=vocab:2", "rating=7"}, "phải từ 1 (Quên) đến 4 (Dễ)"},
        {{"RateCardIntent", "itemKey=vocab:2", "rating=0"}, "phải từ 1 (Quên) đến 4 (Dễ)"},
    };
    // These words parse, but the command checks the key's shape and the grade's range itself, and
    // the message must name which one failed.
    for (const auto& [arguments, why] : inapplicable) {
        SCOPED_TRACE(arguments[1] + " " + arguments[2]);
        EXPECT_EQ(runCommand(arguments, err), 2);
        EXPECT_NE(err.find(why), std::string::npos) << err;
    }
    // Still only the first, valid command's entry.
    EXPECT_EQ(WidgetReviewQueue::pending().size(), 1u);
}

}  // namespace
