/*
 * Tests LiveRapidReviewActivity, which keeps one live activity of RapidReviewAttributes::kType in
 * a RecordingActivityCenter for a rapid review run. The first update requests an activity with the
 * deck title as attributes and the card and progress as content. Later updates send only new
 * content to the same id, and end or the controller's destruction ends it. Constructing the
 * controller ends any activity of its type already in the centre. Updates and ends go through the
 * Serial it is given: immediately() runs them inline, while HeldQueue keeps them until run().
 * Requests are never queued, and the last two tests check ContentState and RapidReviewAttributes
 * JSON decoding.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include <nlohmann/json.hpp>

#include "Cards.h"
#include "passive/LiveRapidReviewActivity.h"
#include "passive/RapidReviewAttributes.h"
#include "system/activities/ActivityCenter.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using platform::ActivityState;
using platform::RecordingActivityCenter;
using Call = RecordingActivityCenter::Call;
using ContentState = RapidReviewAttributes::ContentState;

namespace {

// Two cards with different text, so each recorded content shows which update produced it.
const Card kFirst = vt::makeWord("食べる", "たべる", "ăn");
const Card kSecond = vt::makeWord("飲む", "のむ", "uống");

// The queue the controller hands its updates and endings to; the test runs it when it chooses.
struct HeldQueue {
    // Jobs are kept first in, first out, so run() replays them in the order the controller handed
    // them over.
    std::deque<std::function<void()>> jobs;
    // The lambda captures this, so the HeldQueue must outlive every job it holds.
    LiveRapidReviewActivity::Serial serial() {
        return [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
    }
    void run() {
        // Emptiness is checked on each pass, so a job that queues another job is also run by this
        // call; each job is moved out and popped before it runs.
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

// Runs each job inside the call, so the centre records it before update or end returns.
LiveRapidReviewActivity::Serial immediately() {
    return [](std::function<void()> job) { job(); };
}

// Expected content is built through ContentState::toJson, so it matches the controller's encoding
// key for key.
nlohmann::json contentOf(const Card& c, std::int64_t index, std::int64_t total, std::int64_t marked, bool paused) {
    return ContentState{c.expression, c.reading, c.meaning, index, total, marked, paused}.toJson();
}

}  // namespace

TEST(LiveRapidReviewActivity, FirstUpdateRequestsTheSecondUpdatesTheSameActivity) {
    RecordingActivityCenter center;
    LiveRapidReviewActivity activity(center, immediately());
    // Before the first update nothing is held.
    EXPECT_FALSE(activity.isActive());
    activity.update("N5 Từ vựng", kFirst, 0, 20, 0, false);
    activity.update("Một bộ khác", kSecond, 1, 20, 1, true);

    const auto calls = center.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Call::Kind::request);
    // The attributes hold only the deck title; the card and the progress counters go in the
    // content.
    EXPECT_EQ(calls[0].payload["attributes"], (nlohmann::json{{"deckTitle", "N5 Từ vựng"}}));
    EXPECT_EQ(calls[0].payload["content"], (nlohmann::json{{"expression", "食べる"}, {"reading", "たべる"}, {"meaning", "ăn"}, {"index", 0},
                                                  {"total", 20}, {"marked", 0}, {"paused", false}}));
    // The second call reuses the first call's id and carries only content, here with paused set to
    // true.
    EXPECT_EQ(calls[1], (Call{Call::Kind::update, calls[0].id, contentOf(kSecond, 1, 20, 1, true)}));
    // The new deck title was not taken: the attributes of a running activity never change.
    const auto held = center.activity(calls[0].id);
    // Asserted because the record is dereferenced on the next line.
    ASSERT_TRUE(held);
    EXPECT_EQ(held->attributes["deckTitle"], "N5 Từ vựng");
    EXPECT_TRUE(activity.isActive());
}

// end drops the held id, so the next update requests afresh and its new title is taken.
TEST(LiveRapidReviewActivity, EndThenUpdateStartsANewActivityWithTheNewTitle) {
    RecordingActivityCenter center;
    LiveRapidReviewActivity activity(center, immediately());
    activity.update("Bộ một", kFirst, 0, 3, 0, false);
    activity.end();
    EXPECT_FALSE(activity.isActive());
    activity.update("Bộ hai", kSecond, 0, 5, 0, false);

    const auto calls = center.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], (Call{Call::Kind::end, calls[0].id, nullptr}));
    EXPECT_EQ(calls[2].kind, Call::Kind::request);
    EXPECT_NE(calls[2].id, calls[0].id);
    EXPECT_EQ(calls[2].payload["attributes"]["deckTitle"], "Bộ hai");
    // The first activity no longer exists in the centre after its end.
    EXPECT_FALSE(center.activity(calls[0].id));
}

// With the centre disabled, updates neither request nor update, yet ending an activity already
// held still reaches the centre.
TEST(LiveRapidReviewActivity, DisabledDoesNothingButEndStillEnds) {
    RecordingActivityCenter center;
    LiveRapidReviewActivity activity(center, immediately());
    activity.update("Bộ", kFirst, 0, 3, 0, false);
    const std::string id = center.calls().front().id;
    center.setEnabled(false);
    activity.update("Bộ", kSecond, 1, 3, 0, false);
    EXPECT_EQ(center.calls().size(), 1u);  // neither requested nor updated
    // The stored content is still that of the first update.
    EXPECT_EQ(center.activity(id)->content, contentOf(kFirst, 0, 3, 0, false));
    activity.end();
    EXPECT_EQ(center.calls().back(), (Call{Call::Kind::end, id, nullptr}));
    EXPECT_FALSE(center.activity(id));

    // A new controller on the still-disabled centre requests nothing; the two calls are the first
    // request and its end.
    LiveRapidReviewActivity fresh(center, immediately());
    fresh.update("Bộ", kFirst, 0, 3, 0, false);
    EXPECT_EQ(center.calls().size(), 2u);
}

// A program starts with no rapid review running, so whatever an earlier run left (killed before it
// could end its activity) is nobody's: each is ended, and the first update requests a new one.
TEST(LiveRapidReviewActivity, AtStartEveryActivityLeftBehindIsEnded) {
    RecordingActivityCenter center;
    // Builds a record of our type in the active state, with content from a run that was left
    // paused.
    const auto left = [](const char* id) {
        return platform::LiveActivity{id, std::string(RapidReviewAttributes::kType), nlohmann::json{{"deckTitle", "Cũ"}},
                                      contentOf(kFirst, 4, 10, 2, true), ActivityState::active, 7};
    };
    center.add(left("b0001"));
    center.add(left("b0002"));
    // A record of another type, which must survive the controller's start.
    center.add({"c0001", "OtherAttributes", nlohmann::json::object(), nlohmann::json::object(), ActivityState::active, 1});

    // Construction alone ends both leftovers, before any update is made.
    LiveRapidReviewActivity activity(center, immediately());
    EXPECT_FALSE(activity.isActive());
    EXPECT_TRUE(center.activities(RapidReviewAttributes::kType).empty());
    activity.update("Mới", kSecond, 5, 10, 2, false);

    const auto calls = center.calls();
    ASSERT_EQ(calls.size(), 3u);
    // Leftovers are ended in the order the centre holds them, before the new request.
    EXPECT_EQ(calls[0], (Call{Call::Kind::end, "b0001", nullptr}));
    EXPECT_EQ(calls[1], (Call{Call::Kind::end, "b0002", nullptr}));
    EXPECT_EQ(calls[2].kind, Call::Kind::request);
    EXPECT_EQ(calls[2].payload["attributes"], (nlohmann::json{{"deckTitle", "Mới"}}));
    EXPECT_TRUE(center.activity("c0001"));  // another type is not ours to end
}

// The program quitting (its controller going) ends the activity it holds, through the same queue.
TEST(LiveRapidReviewActivity, GoingAwayEndsTheHeldActivity) {
    RecordingActivityCenter center;
    HeldQueue queue;
    std::string id;
    {
        // Updates and the end wait in the queue, while the request is made at once.
        LiveRapidReviewActivity activity(center, queue.serial());
        activity.update("Bộ", kFirst, 0, 3, 0, false);
        // The id is read from the centre, because the request has already happened.
        id = center.activities(RapidReviewAttributes::kType).at(0).id;
        activity.update("Bộ", kSecond, 1, 3, 0, false);
    }
    // The queued second update and the end run only after the controller is destroyed, and the end
    // still reaches the centre.
    queue.run();
    EXPECT_EQ(center.calls().back(), (Call{Call::Kind::end, id, nullptr}));
    EXPECT_TRUE(center.activities(RapidReviewAttributes::kType).empty());
}

// Pending and stale activities are ended before a new request; an ended or removed one is simply
// replaced.
TEST(LiveRapidReviewActivity, AHeldActivityThatIsNoLongerActiveIsReplaced) {
    // state of the held activity → whether it is ended before the new request
    const std::vector<std::pair<std::optional<ActivityState>, bool>> cases{
        {ActivityState::pending, true}, {ActivityState::stale, true}, {ActivityState::ended, false}, {std::nullopt, false}};
    for (const auto& [state, endedFirst] : cases) {
        // Cases are named by their state, or "gone" when the record was removed.
        SCOPED_TRACE(state ? std::string(platform::activityStateName(*state)) : "gone");
        RecordingActivityCenter center;
        LiveRapidReviewActivity activity(center, immediately());
        activity.update("Bộ", kFirst, 0, 3, 0, false);
        const std::string old = center.calls().front().id;
        if (state) {
            center.setState(old, *state);
        } else {
            // Ending through the centre directly stands for an activity that finished without the
            // controller.
            ASSERT_TRUE(center.end(old));
        }
        // Counting the calls first lets only the calls made by the second update be checked.
        const auto before = center.calls().size();
        activity.update("Bộ", kSecond, 1, 3, 0, false);

        const auto calls = center.calls();
        std::vector<Call> after(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end());
        ASSERT_EQ(after.size(), endedFirst ? 2u : 1u);
        if (endedFirst) {
            EXPECT_EQ(after.front(), (Call{Call::Kind::end, old, nullptr}));
        }
        EXPECT_EQ(after.back().kind, Call::Kind::request);
        EXPECT_NE(after.back().id, old);
        EXPECT_TRUE(activity.isActive());
    }
}

// A failed request is not recorded and leaves nothing held, so end makes no call, and the next
// update requests again.
TEST(LiveRapidReviewActivity, AFailedRequestHoldsNothingAndTheNextUpdateTriesAgain) {
    RecordingActivityCenter center;
    LiveRapidReviewActivity activity(center, immediately());
    center.failRequests(true);
    activity.update("Bộ", kFirst, 0, 3, 0, false);
    EXPECT_FALSE(activity.isActive());
    activity.end();  // nothing held: nothing to end
    EXPECT_TRUE(center.calls().empty());
    center.failRequests(false);
    activity.update("Bộ", kSecond, 1, 3, 0, false);
    ASSERT_EQ(center.calls().size(), 1u);
    EXPECT_EQ(center.calls()[0].kind, Call::Kind::request);
}

// The request runs inline even with a HeldQueue, so its id is known before any queued job runs.
TEST(LiveRapidReviewActivity, UpdatesAndTheEndReachTheCentreInTheOrderMade) {
    RecordingActivityCenter center;
    HeldQueue queue;
    LiveRapidReviewActivity activity(center, queue.serial());
    activity.update("Bộ", kFirst, 0, 3, 0, false);  // the request itself is not queued
    const std::string id = center.calls().front().id;
    activity.update("Bộ", kSecond, 1, 3, 0, false);
    activity.update("Bộ", kFirst, 2, 3, 1, false);
    activity.end();
    // Until the queue runs, only the request has reached the centre.
    EXPECT_EQ(center.calls().size(), 1u);
    queue.run();
    // The request's payload is taken from the recording, since it is checked in other tests.
    EXPECT_EQ(center.calls(), (std::vector<Call>{{Call::Kind::request, id, center.calls()[0].payload},
                                                 {Call::Kind::update, id, contentOf(kSecond, 1, 3, 0, false)},
                                                 {Call::Kind::update, id, contentOf(kFirst, 2, 3, 1, false)},
                                                 {Call::Kind::end, id, nullptr}}));
    EXPECT_FALSE(center.activity(id));
}

// fromJson returns an empty optional when any one key is missing; attributes need deckTitle.
TEST(RapidReviewAttributes, ContentStateRoundTripsAndEveryKeyIsRequired) {
    const ContentState state{"食べる", "たべる", "ăn", 0, 20, 0, false};
    const nlohmann::json json = state.toJson();
    EXPECT_EQ(json, (nlohmann::json{{"expression", "食べる"}, {"reading", "たべる"}, {"meaning", "ăn"}, {"index", 0}, {"total", 20},
                          {"marked", 0}, {"paused", false}}));
    auto back = ContentState::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, state);

    // Each pass drops a single key from a fresh copy of the full JSON.
    for (const char* key : {"expression", "reading", "meaning", "index", "total", "marked", "paused"}) {
        SCOPED_TRACE(key);
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_FALSE(ContentState::fromJson(missing));
    }
    auto attributes = RapidReviewAttributes::fromJson(RapidReviewAttributes{"Bộ N5"}.toJson());
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->deckTitle, "Bộ N5");
    EXPECT_FALSE(RapidReviewAttributes::fromJson(nlohmann::json::object()));
}

// With total 20, index 20 is refused, so index must stay below total. Negative counts, a
// non-boolean paused, text or fractional numbers and a null string are refused too.
TEST(RapidReviewAttributes, ContentStateRefusesWhatNoRunProduces) {
    const nlohmann::json good = ContentState{"a", "b", "c", 1, 20, 1, true}.toJson();
    const std::vector<std::pair<const char*, nlohmann::json>> bad{
        {"total", -1}, {"marked", -2}, {"index", -1}, {"index", 20}, {"paused", 1}, {"index", "1"}, {"reading", nullptr}, {"index", 1.5}};
    for (const auto& [key, value] : bad) {
        SCOPED_TRACE(std::string(key) + "=" + value.dump());
        nlohmann::json edited = good;
        // operator[] replaces one key per case and leaves the rest valid.
        edited[key] = value;
        EXPECT_FALSE(ContentState::fromJson(edited));
    }
    // Anything but an object is refused.
    EXPECT_FALSE(ContentState::fromJson(nlohmann::json::array()));
}
