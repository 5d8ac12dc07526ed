/*
 * Unit tests for PassiveNotifier against a recording notification centre and, where ratings reach
 * the vault, a fake native core. NotifierFixture gives every TEST_F a UTC clock, a snapshot path
 * under a temporary folder and a capture of "passive" log lines. The schedule tests check that a
 * reschedule lays out 64 card requests cycling the due order and leaves the daily reminder alone,
 * both in normal runs and under settings, permissions, refused adds and overlapping calls. The
 * other groups cover how content is built from a card, how taps, dismissals and ratings are
 * handled, how a card is rebuilt from user info, and what is registered at creation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <condition_variable>
#include <mutex>

#include "../native/FakeNativeCore.h"
#include "Cards.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "passive/PassiveNotifier.h"
#include "passive/PassiveSchedule.h"
#include "passive/PassiveSnapshot.h"
#include "passive/QueuedRatingResponder.h"
#include "passive/ReviewReminder.h"
#include "passive/WidgetReviewQueue.h"
#include "system/Log.h"
#include "system/notifications/NotificationCenter.h"
#include "system/notifications/RecordingUserNotificationCenter.h"

namespace velmarin::testing {
namespace {

using platform::AuthorizationStatus;
using platform::NotificationRequest;

// Builds a vocab card with reading たべる and meaning ăn, and gives it a new memory state at the
// manual clock's default start.
Card card(std::string key, std::string expression = "食べる") {
    Card c = makeCard(std::move(key), std::move(expression), "ăn");
    c.reading = "たべる";
    c.memory = MemoryState::newState(runtime::ManualClock::defaultStart());
    return c;
}

// Keys are the prefix plus the index and expressions are 語 plus the index, so deckOf(2) gives
// vocab:0 (語0) and vocab:1 (語1).
std::vector<Card> deckOf(int count, const std::string& prefix = "vocab:") {
    std::vector<Card> cards;
    for (int i = 0; i < count; ++i) cards.push_back(card(prefix + std::to_string(i), "語" + std::to_string(i)));
    return cards;
}

struct NotifierFixture : ::testing::Test {
    NotifierFixture() {
        // Calendar triggers are compared field by field, so the zone is fixed to keep the expected
        // components independent of the machine.
        setenv("TZ", "UTC", 1);
        PassiveSnapshot::setFileURLOverride(folder / "group/passive_snapshot.json");
        notifier = PassiveNotifier::make(center);
        // Only "passive" messages are kept; the mutex guards logs because logLines reads them from
        // the test while the sink may append.
        platform::Log::setSink([this](platform::LogLevel, std::string_view category, std::string_view message) {
            std::lock_guard lock(logMutex);
            if (category == "passive") logs.emplace_back(message);
        });
    }
    ~NotifierFixture() override {
        // The sink captures this; resetting it stops later log calls from writing into a destroyed
        // fixture.
        platform::Log::setSink({});
        PassiveSnapshot::setFileURLOverride(std::nullopt);
    }

    // Every pending request except the daily reminder, in the centre's order.
    std::vector<NotificationRequest> cardRequests() {
        auto pending = center->pendingRequests();
        std::erase_if(pending, [](const NotificationRequest& r) { return r.identifier == ReviewReminder::requestId; });
        return pending;
    }
    std::vector<std::string> logLines() {
        std::lock_guard lock(logMutex);
        return logs;
    }

    TestRuntime runtime;
    TempFolder folder;
    std::shared_ptr<platform::RecordingUserNotificationCenter> center =
        std::make_shared<platform::RecordingUserNotificationCenter>(AuthorizationStatus::authorized);
    std::shared_ptr<PassiveNotifier> notifier;
    std::mutex logMutex;
    std::vector<std::string> logs;
};

using PassiveNotifierSchedule = NotifierFixture;

TEST_F(PassiveNotifierSchedule, SixtyFourRequestsCycleTheDueOrderAndKeepTheReminder) {
    // The reminder is added before the reschedule and must come out unchanged.
    ASSERT_TRUE(center->add(ReviewReminder::request(5)));
    const PassiveConfig config;
    const std::vector<Card> abc{card("vocab:A"), card("kanji:B"), card("grammar:C")};
    runTask(runtime, notifier->reschedule(DueQueue{abc}, config));

    // The expected times come from the same config, clock and calendar as the notifier's, so
    // request i must fire at times[i].
    const auto times = PassiveSchedule::times(config, runtime.now(), 64, platform::Calendar::current());
    ASSERT_EQ(times.size(), 64u);
    const auto requests = cardRequests();
    ASSERT_EQ(requests.size(), 64u);
    const auto calendar = platform::Calendar::current();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = requests[i];
        EXPECT_EQ(r.identifier, "passive-" + std::to_string(i));
        EXPECT_EQ(r.content.userInfo.at("fireIndex"), std::int64_t(i));
        // The deck cycles by index: request 4 carries abc[4 % 3], which is kanji:B.
        EXPECT_EQ(r.content.userInfo.at("itemKey"), abc[i % 3].itemKey);
        EXPECT_EQ(r.content.categoryIdentifier, "PASSIVE_CARD");
        EXPECT_EQ(r.content.threadIdentifier, "passive");
        const auto at = calendar.components(times[i]);
        EXPECT_EQ(r.trigger, (platform::CalendarTrigger{.year = int(at.date.year()), .month = int(unsigned(at.date.month())),
                                                        .day = int(unsigned(at.date.day())), .hour = at.hour,
                                                        .minute = at.minute, .second = at.second, .repeats = false}));
    }
    const auto pending = center->pendingRequests();
    const auto reminder = std::find_if(pending.begin(), pending.end(),
                                       [](const NotificationRequest& r) { return r.identifier == ReviewReminder::requestId; });
    ASSERT_NE(reminder, pending.end()) << "a reschedule never takes the daily reminder away";
    EXPECT_EQ(*reminder, ReviewReminder::request(5));
    // Only a reschedule under an authorized status reports authorized; before any reschedule it
    // stays false, as the category test shows.
    EXPECT_TRUE(notifier->authorized());
}

// A background refresh reschedules after every moment: each new schedule goes on with the next card.
TEST_F(PassiveNotifierSchedule, ReschedulesAfterEachMomentGoOnThroughTheCards) {
    const PassiveConfig config;
    const std::vector<Card> abc{card("vocab:A"), card("kanji:B"), card("grammar:C")};
    std::vector<std::string> shown;
    // Each pass removes passive-0 as if it had fired. The next reschedule then starts one card
    // further on, giving A, B, C, A, B over five passes.
    for (int moment = 0; moment < 5; ++moment) {
        runTask(runtime, notifier->reschedule(DueQueue{abc}, config));
        const auto requests = cardRequests();
        ASSERT_EQ(requests.size(), 64u);
        EXPECT_EQ(requests[0].identifier, "passive-0");
        shown.push_back(requests[0].content.userInfo.at("itemKey").get<std::string>());
        center->removePending({requests[0].identifier});  // its moment comes: delivered, no longer pending
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"vocab:A", "kanji:B", "grammar:C", "vocab:A", "kanji:B"}));

    // A new deck without the card that was next starts from its own first card.
    runTask(runtime, notifier->reschedule(DueQueue{deckOf(2)}, config));
    EXPECT_EQ(cardRequests()[0].content.userInfo.at("itemKey"), "vocab:0");
}

TEST_F(PassiveNotifierSchedule, WhatEachDeckAndSettingLeavesPending) {
    struct Case {
        const char* name;
        int cards;
        bool enabled;
        AuthorizationStatus status;
        std::size_t requests;
        bool asksPermission;
        const char* log;  // nullptr: no count line
    };
    // 100 cards give only the first 64, each once. An empty deck schedules nothing but still logs
    // its count. Switched off means no permission query and no log line. Denied and provisional
    // query once and schedule nothing.
    const Case cases[] = {
        {"a hundred cards: the first 64 once each", 100, true, AuthorizationStatus::authorized, 64, true, "notifier: 100 cards, 64 times"},
        {"an empty deck", 0, true, AuthorizationStatus::authorized, 0, true, "notifier: 0 cards, 64 times"},
        {"switched off", 5, false, AuthorizationStatus::authorized, 0, false, nullptr},
        {"denied", 5, true, AuthorizationStatus::denied, 0, true, nullptr},
        {"provisional is not enough", 5, true, AuthorizationStatus::provisional, 0, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center = std::make_shared<platform::RecordingUserNotificationCenter>(c.status);
        notifier = PassiveNotifier::make(center);
        // The stale passive-7 must disappear in every case, while the reminder stays, which is
        // where the extra 1 in the pending count comes from.
        ASSERT_TRUE(center->add({.identifier = "passive-7", .content = {}, .trigger = {}}));
        ASSERT_TRUE(center->add(ReviewReminder::request(2)));
        { std::lock_guard lock(logMutex); logs.clear(); }
        PassiveConfig config;
        config.enabled = c.enabled;
        runTask(runtime, notifier->reschedule(DueQueue{deckOf(c.cards)}, config));

        const auto requests = cardRequests();
        ASSERT_EQ(requests.size(), c.requests);
        for (std::size_t i = 0; i < requests.size(); ++i)
            EXPECT_EQ(requests[i].content.userInfo.at("itemKey"), "vocab:" + std::to_string(i));
        EXPECT_EQ(center->pendingRequests().size(), c.requests + 1) << "only the reminder stays besides";
        const auto calls = center->calls();
        // The status is queried exactly once when the feature is on, and not at all when it is
        // off.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "authorizationStatus") == 1, c.asksPermission);
        const auto lines = logLines();
        const bool counted = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" cards, ") != std::string::npos; });
        EXPECT_EQ(counted, c.log != nullptr);
        if (c.log) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.log), lines.end());
        }
    }
}

TEST_F(PassiveNotifierSchedule, CancelRemovesTheCardsButNotTheReminder) {
    runTask(runtime, notifier->reschedule(DueQueue{deckOf(3)}, PassiveConfig{}));
    // The reminder is added after the reschedule and must still survive cancel.
    ASSERT_TRUE(center->add(ReviewReminder::request(4)));
    // Cancel finishes asynchronously; posting on removePending wakes the loop so runUntil sees the
    // removal.
    center->setCallHook([](const std::string& call) {
        if (call == "removePending") runtime::MainActor::post([] {});  // wakes the test's loop
    });
    notifier->cancel();
    ASSERT_TRUE(runtime.runUntil([&] { return cardRequests().empty(); }));
    EXPECT_EQ(center->pendingRequests(), std::vector{ReviewReminder::request(4)});
}

TEST_F(PassiveNotifierSchedule, ARefusedMomentIsSkippedAndTheOthersGoIn) {
    int adds = 0;
    center->setCallHook([&](const std::string& call) {
        // Only the second add fails with "full"; every other add resets the failure to nullopt. So
        // passive-1 is missing, 63 remain, and the rest keep their fire indices.
        if (call == "add") center->failAdds(++adds == 2 ? std::optional<std::string>("full") : std::nullopt);
    });
    runTask(runtime, notifier->reschedule(DueQueue{deckOf(3)}, PassiveConfig{}));
    const auto requests = cardRequests();
    ASSERT_EQ(requests.size(), 63u);
    EXPECT_EQ(requests[0].identifier, "passive-0");
    EXPECT_EQ(requests[1].identifier, "passive-2");
}

TEST_F(PassiveNotifierSchedule, AnOverlappingRescheduleLeavesOnlyTheLatestDeck) {
    const std::vector<Card> first = deckOf(3, "vocab:first-"), second = deckOf(2, "kanji:second-");
    std::mutex mutex;
    std::condition_variable changed;
    bool secondBegun = false, triggered = false;
    bool secondDone = false;
    // Only the first add of the first reschedule triggers this. The hook posts a block that spawns
    // the second reschedule, then waits until a later post on the main actor reports that the
    // spawn happened.
    center->setCallHook([&](const std::string& call) {
        if (call != "add") return;
        {
            std::lock_guard lock(mutex);
            if (triggered) return;
            triggered = true;
        }
        // The first reschedule is adding its requests: the second one starts now.
        runtime::MainActor::post([&] {
            // The lambda takes its state as parameters rather than captures, so the coroutine
            // frame owns copies and the done flag by reference.
            runtime::spawn([](std::shared_ptr<PassiveNotifier> n, std::vector<Card> deck, bool& done) -> runtime::Task<void> {
                auto work = n->reschedule(DueQueue{deck}, PassiveConfig{});
                co_await work;
                done = true;
            }(notifier, second, secondDone));
            runtime::MainActor::post([&] {
                std::lock_guard lock(mutex);
                secondBegun = true;
                changed.notify_all();
            });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return secondBegun; });
    });
    runTask(runtime, notifier->reschedule(DueQueue{first}, PassiveConfig{}));
    // The first reschedule has returned; wait for the second as well before checking that only its
    // deck remains.
    ASSERT_TRUE(runtime.runUntil([&] { return secondDone; }));
    const auto requests = cardRequests();
    ASSERT_EQ(requests.size(), 64u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].identifier, "passive-" + std::to_string(i));
        // Every one of the 64 requests belongs to the second deck: second[i % 2].
        EXPECT_EQ(requests[i].content.userInfo.at("itemKey"), second[i % 2].itemKey);
    }
}

TEST(PassiveNotifierContent, BodyPartsFollowTheSettings) {
    struct Case {
        const char* name;
        std::string reading;
        std::optional<std::string> hanViet, exampleJa;
        bool includeHanViet, includeExample;
        std::string meaning, body;
    };
    // The body joins reading, hanViet, meaning and example in that order with " · " and drops
    // empty or absent parts. hanViet appears only with includeHanViet and the example only with
    // includeExample; exampleVi is set in every case but never appears in the body.
    const Case cases[] = {
        {"everything", "たべる", "THỰC", "パンを食べる", true, true, "ăn", "たべる · THỰC · ăn · パンを食べる"},
        {"meaning alone, no separator", "", std::nullopt, std::nullopt, true, true, "ăn", "ăn"},
        {"an empty hanViet is left out", "たべる", "", std::nullopt, true, false, "ăn", "たべる · ăn"},
        {"hanViet switched off", "たべる", "THỰC", std::nullopt, false, false, "ăn", "たべる · ăn"},
        {"the example only when asked", "たべる", std::nullopt, "パンを食べる", true, false, "ăn", "たべる · ăn"},
        {"nothing at all", "", std::nullopt, std::nullopt, true, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Card k = card("vocab:1");
        k.reading = c.reading;
        k.hanViet = c.hanViet;
        k.exampleJa = c.exampleJa;
        k.exampleVi = "Ăn bánh mì";
        k.meaning = c.meaning;
        PassiveConfig config;
        config.includeHanViet = c.includeHanViet;
        config.includeExample = c.includeExample;
        const auto content = PassiveNotifier::content(k, config);
        EXPECT_EQ(content.body, c.body);
        EXPECT_EQ(content.title, "食べる");
        // userInfo carries only the item key, expression and level, whatever the settings.
        EXPECT_EQ(content.userInfo, (nlohmann::json{{"itemKey", "vocab:1"}, {"expression", "食べる"}, {"level", "N5"}}));
        EXPECT_FALSE(content.sound);
    }
    PassiveConfig loud;
    loud.soundEnabled = true;
    EXPECT_TRUE(PassiveNotifier::content(card("vocab:1"), loud).sound);
}

TEST(PassiveNotifierContent, TheCachedPictureIsAttachedWhenItIsThere) {
    TempFolder folder;
    PassiveSnapshot::setFileURLOverride(folder / "group/passive_snapshot.json");
    Card k = card("vocab:1234");
    k.imagePath = "images/vocab-1234.webp";
    // A picture is attached only once a file exists at the path imageFileURL gives; the attachment
    // is identified by the card's item key.
    EXPECT_TRUE(PassiveNotifier::content(k, {}).attachments.empty()) << "no file yet";
    const auto picture = PassiveSnapshot::imageFileURL(k);
    ASSERT_TRUE(picture);
    std::filesystem::create_directories(picture->parent_path());
    writeText(*picture, "RIFF0000WEBP");
    const auto content = PassiveNotifier::content(k, {});
    ASSERT_EQ(content.attachments.size(), 1u);
    EXPECT_EQ(content.attachments[0].identifier, "vocab:1234");
    EXPECT_EQ(content.attachments[0].file, *picture);
    PassiveSnapshot::setFileURLOverride(std::nullopt);
}

// Observes tapItemKeyNotification for its own lifetime and records each post's userInfo; the
// destructor removes the observer so later cases see nothing.
struct Posts {
    Posts() {
        id = platform::NotificationCenter::defaultCenter().addObserver(PassiveNotifier::tapItemKeyNotification,
                                                                        [this](const platform::Notification& n) { seen.push_back(n.userInfo); });
    }
    ~Posts() { platform::NotificationCenter::defaultCenter().removeObserver(id); }
    std::uint64_t id;
    std::vector<nlohmann::json> seen;
};

using PassiveNotifierResponses = NotifierFixture;

TEST_F(PassiveNotifierResponses, TapsAreAnnouncedAndDismissalsAndOddUserInfoDoNothing) {
    struct Case {
        const char* name;
        std::string identifier;
        nlohmann::json userInfo;
        std::string action;
        std::vector<nlohmann::json> posted;
    };
    // The reminder posts once with null userInfo for any action. A tap on a card posts only its
    // itemKey and drops the other fields. A dismissal, a missing or non-string key, or no userInfo
    // at all post nothing.
    const Case cases[] = {
        {"the reminder, whatever the action", ReviewReminder::requestId, nullptr, platform::kDismissActionIdentifier, {nullptr}},
        {"a tap on a card", "passive-3", {{"itemKey", "vocab:1"}, {"expression", "x"}, {"fireIndex", 3}},
         platform::kDefaultActionIdentifier, {{{"itemKey", "vocab:1"}}}},
        {"a dismissed card", "passive-3", {{"itemKey", "vocab:1"}}, platform::kDismissActionIdentifier, {}},
        {"no item key", "passive-3", {{"expression", "x"}}, PassiveNotifier::actionGood, {}},
        {"an item key that is no string", "passive-3", {{"itemKey", 12}}, PassiveNotifier::actionGood, {}},
        {"no user info at all", "passive-3", nullptr, platform::kDefaultActionIdentifier, {}},
    };
    NativeCore::TestingScope scope(fake::entryPoints(), true);
    int rated = 0;
    notifier->setOnRate([&](const std::string&, Rating) { ++rated; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Posts posts;
        center->removeAllPending();
        ASSERT_TRUE(center->add({.identifier = c.identifier, .content = {.userInfo = c.userInfo}, .trigger = {}}));
        ASSERT_TRUE(center->respond(c.identifier, c.action));
        EXPECT_EQ(posts.seen, c.posted);
    }
    // Even the Good action on malformed user info rates nothing and reaches no native entry point.
    EXPECT_EQ(rated, 0);
    EXPECT_TRUE(fake::state().calls.empty()) << "no rating, no vault review";
}

TEST_F(PassiveNotifierResponses, AgainOnAKanjiCardReviewsItRemovesItsRequestsAndTellsTheListeners) {
    NativeCore::TestingScope scope(fake::entryPoints(), true);
    // Every native call answers with a failure, to show the rating still goes through.
    fake::state().answer = [](const fake::Call&) -> std::optional<std::string> { return R"({"ok":false,"error":"vault closed"})"; };
    // Two cards alternate over 64 moments, 32 each. Delivering passive-1 removes one vocab:2
    // request from pending, and the kanji rating removes all 32 of its own, leaving 31.
    runTask(runtime, notifier->reschedule(DueQueue{{card("kanji:日", "日"), card("vocab:2", "二")}}, PassiveConfig{}));
    ASSERT_EQ(cardRequests().size(), 64u);
    ASSERT_TRUE(center->deliver("passive-0"));
    ASSERT_TRUE(center->deliver("passive-1"));

    std::vector<std::pair<std::string, Rating>> rated;
    std::vector<std::tuple<std::string, Rating, runtime::WallTime, std::string>> recorded;
    notifier->setRecordRating([&](const std::string& key, Rating r, runtime::WallTime at, const std::string& id) {
        recorded.emplace_back(key, r, at, id);
    });
    notifier->setOnRate([&](const std::string& key, Rating r) { rated.emplace_back(key, r); });
    const auto respondedAt = runtime.now() + std::chrono::minutes(20);
    ASSERT_TRUE(center->respond("passive-0", PassiveNotifier::actionAgain, respondedAt));

    for (const auto& r : center->pendingRequests()) EXPECT_EQ(r.content.userInfo.at("itemKey"), "vocab:2");
    EXPECT_EQ(cardRequests().size(), 31u);
    ASSERT_EQ(center->delivered().size(), 2u) << "the answered one is gone from pending only; the other card stays";
    ASSERT_EQ(fake::state().calls.size(), 1u);
    const fake::Call& review = fake::state().calls[0];
    // The review's log waits in the vault under the response's id, the id the queued log carries.
    EXPECT_EQ(review.entry, "vault_review_logged");
    // The review gets the card's kind, the key after the colon, the expression, the level, the
    // response id and the full item key, in that order.
    EXPECT_EQ(review.texts, (std::vector<std::optional<std::string>>{"kanji", "日", "日", "N5", "response-1", "kanji:日"}));
    EXPECT_EQ(review.rating, 1);
    // The review's time is the response's own moment as fractional Unix seconds, not the clock at
    // handling.
    EXPECT_DOUBLE_EQ(review.nowUnix, std::chrono::duration<double>(respondedAt.time_since_epoch()).count());
    EXPECT_EQ(rated, (std::vector<std::pair<std::string, Rating>>{{"kanji:日", Rating::again}})) << "a failed review still rates";
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(std::get<2>(recorded[0]), respondedAt) << "the log and the vault share the moment";
    EXPECT_EQ(std::get<3>(recorded[0]), "response-1");
}

// A rating answers for the whole card, whether the running application or the closed one's responder
// takes it: the card's pending requests go, and so do those of them on screen (a repeating request is
// both); another card's stay in both places.
TEST_F(PassiveNotifierResponses, ARatingRemovesTheCardsPendingAndShownNotificationsWhoeverAnswers) {
    NativeCore::TestingScope scope(fake::entryPoints(), true);
    WidgetReviewQueue::setFileURLOverride(folder / "group/widget_reviews.json");
    // repeats marks a request that stays pending after delivery, so passive-0 below is both
    // pending and shown.
    const auto request = [](std::string id, std::string key, bool repeats) {
        return NotificationRequest{.identifier = std::move(id),
                                   .content = {.userInfo = {{"itemKey", std::move(key)}, {"expression", "語"}}},
                                   .trigger = {.repeats = repeats}};
    };
    // The closed application's responder is built with nullptr and queues its rating in the widget
    // review file.
    const std::shared_ptr<platform::UserNotificationDelegate> closed = std::make_shared<QueuedRatingResponder>(nullptr);
    const std::pair<const char*, std::shared_ptr<platform::UserNotificationDelegate>> delegates[] = {
        {"the running application", notifier}, {"the closed application", closed}};
    for (const auto& [name, delegate] : delegates) {
        SCOPED_TRACE(name);
        center->removeAllPending();
        center->removeDelivered({"passive-0", "passive-1", "passive-2"});
        center->setDelegate(delegate);
        ASSERT_TRUE(center->add(request("passive-0", "vocab:1", true)));
        ASSERT_TRUE(center->add(request("passive-1", "vocab:1", false)));
        ASSERT_TRUE(center->add(request("passive-2", "vocab:2", true)));
        ASSERT_TRUE(center->deliver("passive-0"));
        ASSERT_TRUE(center->deliver("passive-2"));
        // Answering passive-1, of card vocab:1, must clear passive-0 from pending and from the
        // shown list, and leave passive-2 of vocab:2 in both.
        ASSERT_TRUE(center->respond("passive-1", PassiveNotifier::actionGood, runtime.now()));

        const auto ids = [](const std::vector<NotificationRequest>& requests) {
            std::vector<std::string> out;
            for (const auto& r : requests) out.push_back(r.identifier);
            return out;
        };
        EXPECT_EQ(ids(center->pendingRequests()), std::vector<std::string>{"passive-2"});
        EXPECT_EQ(ids(center->delivered()), std::vector<std::string>{"passive-2"});
    }
    // Across both passes only the closed responder writes to the widget queue, so there is one
    // entry.
    EXPECT_EQ(WidgetReviewQueue::pending().size(), 1u) << "the closed application queued its rating";
    WidgetReviewQueue::setFileURLOverride(std::nullopt);
}

TEST(PassiveNotifierCard, RebuiltFromUserInformation) {
    struct Case {
        std::string itemKey;
        nlohmann::json userInfo;
        CardKind kind;
        std::string expression, level;
    };
    // The kind follows the first non-empty colon-separated segment: kanji, grammar, or vocab for
    // anything else. The expression falls back to the item key and the level to N5 when the
    // user-info value is missing or not a string.
    const Case cases[] = {
        {"kanji:日", {{"expression", "日"}, {"level", "N4"}}, CardKind::kanji, "日", "N4"},
        {"grammar:te-form", {{"expression", "〜て"}, {"level", "N5"}}, CardKind::grammar, "〜て", "N5"},
        {"hello", {{"expression", "x"}, {"level", "N3"}}, CardKind::vocab, "x", "N3"},
        {":kanji:日", nlohmann::json::object(), CardKind::kanji, ":kanji:日", "N5"},
        {"::grammar", {{"level", 3}}, CardKind::grammar, "::grammar", "N5"},
        {":word:x", {{"expression", 7}}, CardKind::vocab, ":word:x", "N5"},
        {":::", nlohmann::json::object(), CardKind::vocab, ":::", "N5"},
    };
    const auto now = runtime::ManualClock::defaultStart();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemKey);
        const Card rebuilt = cardFromUserInfo(c.itemKey, c.userInfo, now);
        EXPECT_EQ(rebuilt.itemKey, c.itemKey);
        EXPECT_EQ(rebuilt.kind, c.kind);
        EXPECT_EQ(rebuilt.expression, c.expression);
        EXPECT_EQ(rebuilt.level, c.level);
        // A rebuilt card always starts from a new memory state at the given time and has no
        // reading, meaning, hanViet or image.
        EXPECT_EQ(rebuilt.memory, MemoryState::newState(now));
        EXPECT_TRUE(rebuilt.reading.empty() && rebuilt.meaning.empty() && !rebuilt.hanViet && !rebuilt.imagePath);
    }
}

TEST(PassiveNotifierCategory, RegisteredAtCreationWithForgetFirst) {
    auto center = std::make_shared<platform::RecordingUserNotificationCenter>();
    auto notifier = PassiveNotifier::make(center);
    // Creation makes the notifier the centre's delegate and registers PASSIVE_CARD with Again
    // before Good.
    EXPECT_EQ(center->delegate(), notifier);
    EXPECT_EQ(center->categories(),
              (std::vector<platform::NotificationCategory>{{"PASSIVE_CARD", {{"PASSIVE_AGAIN", "Quên"}, {"PASSIVE_GOOD", "Nhớ"}}, true}}));
    // Cards show as banner and in the list with sound, but never change the badge.
    EXPECT_EQ(notifier->willPresent({}), (platform::PresentationOptions{.banner = true, .list = true, .sound = true, .badge = false}));
    EXPECT_FALSE(notifier->authorized());
}

}  // namespace
}  // namespace velmarin::testing
