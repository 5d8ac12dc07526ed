/*
 * Tests LocalUserNotificationCenter against a FakePresenter that records shows, closes and badges,
 * and a RecordingDelegate that records responses, all on a TestRuntime whose manual clock moves
 * only when a test advances or sets it. CenterFixture opens centres on one notifications.json in a
 * temporary folder, with a UTC calendar. Each open() reads the state an earlier centre saved
 * there, which the restart and response tests depend on. Tests add requests, advance time, then
 * use runUntil or runUntilIdle to let the centre's timer and main-actor work run before checking
 * the presenter, the pending list and the file. nextFireDate is tested separately against the
 * Berlin calendar.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "system/notifications/LocalUserNotificationCenter.h"
#include "system/notifications/TriggerDates.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;
using platform::NotificationRequest;
using platform::PresenterEvent;

// Shows by recording; the test plays the learner with emit().
class FakePresenter final : public platform::NotificationPresenter {
public:
    // One record per accepted show; replacesId is 0 for a fresh notification and id is what show()
    // returned.
    struct Shown {
        NotificationRequest request;
        std::vector<platform::NotificationAction> actions;
        std::uint32_t replacesId, id;
    };
    bool serviceRuns() override { return runs; }
    Expected<std::uint32_t> show(const NotificationRequest& request, const std::vector<platform::NotificationAction>& actions,
                                 std::uint32_t replacesId) override {
        // Sleeps before taking the lock, so during a slow show a test sees nothing recorded yet.
        std::this_thread::sleep_for(showTakes);
        std::uint32_t id = 0;
        {
            std::lock_guard lock(mutex);
            // Refused attempts count too, so tried() shows whether a refused show was retried even
            // when shows stays empty.
            ++attempts;
            if (refuses) return fail("dbus", "Notify failed: org.freedesktop.DBus.Error.ServiceUnknown");
            // A replacement keeps the id it replaces; otherwise ids count up from lastId, e.g.
            // 101, then 102.
            id = replacesId ? replacesId : ++lastId;
            shows.push_back({request, actions, replacesId, id});
        }
        // The promise is fulfilled by a task posted after the event, so show() returns only after
        // the main actor reaches that task, or after 10 seconds.
        if (!answerWhileShowing.empty()) {
            // The learner's press reaches the main actor, and is handled there, before the id is returned.
            events({.kind = PresenterEvent::Kind::action, .id = id, .actionKey = answerWhileShowing});
            auto handled = std::make_shared<std::promise<void>>();
            runtime::MainActor::post([handled] { handled->set_value(); });
            handled->get_future().wait_for(10s);
        }
        return id;
    }
    // Tests compare these ids with Shown::id to see which notifications the centre took down.
    void close(std::uint32_t id) override {
        std::lock_guard lock(mutex);
        closed.push_back(id);
    }
    void showBadge(std::int64_t count) override {
        std::lock_guard lock(mutex);
        badges.push_back(count);
    }
    // The centre installs its handler here; emit() calls it directly from the test's thread.
    void setEvents(Events handler) override { events = std::move(handler); }
    void emit(PresenterEvent event) { events(event); }
    std::vector<Shown> shown() {
        std::lock_guard lock(mutex);
        return shows;
    }
    std::size_t tried() {
        std::lock_guard lock(mutex);
        return attempts;
    }

    // The centre's authorisation follows this flag, which
    // AuthorisationIsWhetherTheServiceRunsAndNobodyIsAsked turns off mid-test.
    std::atomic<bool> runs = true;
    // Guarded by mutex: tests change it under presenter->mutex, and show() reads it under the same
    // lock.
    bool refuses = false;  // no notification service on the bus: every show fails
    std::size_t attempts = 0;
    std::mutex mutex;
    std::vector<Shown> shows;
    std::vector<std::uint32_t> closed;
    std::vector<std::int64_t> badges;
    // Ids handed out start after this value.
    std::uint32_t lastId = 100;
    Events events;
    std::string answerWhileShowing;  // pressed as the notification appears
    std::chrono::milliseconds showTakes{0};  // how long the desktop takes to put one up
};

class RecordingDelegate final : public platform::UserNotificationDelegate {
public:
    platform::PresentationOptions willPresent(const NotificationRequest&) override { return {.banner = true, .list = true}; }
    // Records before any throw, so a response that fails is still seen once by the test.
    void didReceive(platform::UserNotificationCenter&, const platform::NotificationResponse& response) override {
        std::lock_guard lock(mutex);
        responses.push_back(response);
        runtime::MainActor::post([] {});  // wakes the test's loop
        // Throws once, after recording, so the centre's handling of this response does not finish;
        // AResponseNotHandledToTheEnd... expects it to be handed over again by a later centre.
        if (failNext) {
            failNext = false;
            throw std::runtime_error("the process ended");
        }
    }
    std::vector<platform::NotificationResponse> seen() {
        std::lock_guard lock(mutex);
        return responses;
    }
    std::mutex mutex;
    std::vector<platform::NotificationResponse> responses;
    bool failNext = false;
};

// 2026-01-15 09:00 UTC, the manual clock's start.
runtime::WallTime at(int dayOffset, int hour, int minute) {
    // Subtracts 9 hours because the clock starts at 09:00, e.g. at(1, 19, 0) is the start plus one
    // day and ten hours.
    return runtime::ManualClock::defaultStart() + std::chrono::days(dayOffset) + std::chrono::hours(hour - 9) + std::chrono::minutes(minute);
}

NotificationRequest oneOff(std::string id, runtime::WallTime when, std::string category = "PASSIVE_CARD") {
    // Splits the moment into UTC components for a one-off trigger to the second; the default
    // category gives the card its two buttons.
    const auto parts = platform::Calendar::utc().components(when);
    return {.identifier = std::move(id),
            .content = {.title = "食べる", .body = "たべる · ăn", .categoryIdentifier = std::move(category),
                        .userInfo = {{"itemKey", "vocab:1"}}},
            .trigger = {.year = int(parts.date.year()), .month = int(unsigned(parts.date.month())),
                        .day = int(unsigned(parts.date.day())), .hour = parts.hour, .minute = parts.minute,
                        .second = parts.second, .repeats = false}};
}

// Sets only hour and minute and repeats, so it fires each day at 19:00; with no category it has no
// buttons, which is why a restart leaves it on screen.
NotificationRequest daily(std::string id) {
    return {.identifier = std::move(id), .content = {.title = "Đến giờ ôn tập", .body = "3", .userInfo = nullptr},
            .trigger = {.hour = 19, .minute = 0, .repeats = true}};
}

const std::vector<platform::NotificationCategory> kCategories{
    {"PASSIVE_CARD", {{"PASSIVE_AGAIN", "Quên"}, {"PASSIVE_GOOD", "Nhớ"}}, true}};

struct CenterFixture : ::testing::Test {
    // Reads whatever the file holds but does not start the centre; a second call opens a new
    // centre on the same file, presenter and delegate.
    std::shared_ptr<platform::LocalUserNotificationCenter> open() {
        auto center = platform::LocalUserNotificationCenter::make(folder / "notifications.json", presenter,
                                                                  &platform::Calendar::utc);
        center->setDelegate(delegate);
        return center;
    }
    // A centre with the card category and its buttons, started.
    std::shared_ptr<platform::LocalUserNotificationCenter> started() {
        auto center = open();
        center->setCategories(kCategories);
        center->start();
        return center;
    }
    // Runs pending work without moving the clock.
    void serve() { runtime.runUntilIdle(); }
    // Waits for at least count shows, since more may have arrived by then.
    bool waitForShows(std::size_t count) { return runtime.runUntil([&] { return presenter->shown().size() >= count; }); }

    TestRuntime runtime;
    TempFolder folder;
    std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

using LocalCenterDelivery = CenterFixture;

TEST_F(LocalCenterDelivery, ARequestFiresAtItsMomentWithItsCategoryButtons) {
    auto center = started();
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 10))));
    serve();
    // One second before 09:10 nothing is shown; the last second makes it due.
    runtime.advance(9min + 59s);
    serve();
    EXPECT_TRUE(presenter->shown().empty());
    runtime.advance(1s);
    ASSERT_TRUE(waitForShows(1));
    const auto shown = presenter->shown()[0];
    EXPECT_EQ(shown.request.identifier, "passive-0");
    EXPECT_EQ(shown.actions, kCategories[0].actions);
    EXPECT_EQ(shown.replacesId, 0u);
    // A one-off leaves the pending list once shown and is listed as shown instead.
    EXPECT_TRUE(center->pendingRequests().empty());
    EXPECT_EQ(center->shown().size(), 1u);
}

// A card handed to a slow desktop counts as shown at once, and a stop waits for its show and closes
// it: no notification with buttons reaches the screen after the centre has stopped.
TEST_F(LocalCenterDelivery, AShowUnderWayCountsAsShownAndAStopClosesIt) {
    presenter->showTakes = 300ms;
    auto center = open();
    center->setCategories(kCategories);
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 1))));
    // The request is already a minute overdue when the centre starts, so start() begins the 300 ms
    // show at once.
    runtime.clock().setWall(at(0, 9, 2));
    center->start();
    EXPECT_TRUE(center->showing());
    EXPECT_TRUE(presenter->shown().empty()) << "the show is still under way";
    // stop() must wait for the show under way, then close the id it returned.
    center->stop();
    const auto shows = presenter->shown();
    ASSERT_EQ(shows.size(), 1u);
    EXPECT_EQ(presenter->closed, std::vector<std::uint32_t>{shows[0].id});
    EXPECT_FALSE(center->showing());
}

TEST_F(LocalCenterDelivery, AWallClockThatJumpsIsNoticedWithinAMinute) {
    auto center = open();
    center->start();
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 11, 0))));
    serve();
    // The machine slept two hours: the continuous clock did not move.
    runtime.clock().setWall(at(0, 11, 30));
    runtime.advance(60s);
    ASSERT_TRUE(waitForShows(1));
}

TEST_F(LocalCenterDelivery, TheSameIdentifierReplacesTheRequestAndTheNotificationOnScreen) {
    auto center = open();
    center->start();
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 5))));
    auto second = oneOff("passive-0", at(0, 9, 6));
    second.content.title = "飲む";
    ASSERT_TRUE(center->add(second));
    // The second add with the same identifier leaves only the second request pending, so the first
    // title never appears.
    EXPECT_EQ(center->pendingRequests(), std::vector{second});
    serve();
    runtime.advance(6min);
    ASSERT_TRUE(waitForShows(1));
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 30))));
    serve();
    runtime.advance(30min);
    ASSERT_TRUE(waitForShows(2));
    const auto shows = presenter->shown();
    EXPECT_EQ(shows[0].request.content.title, "飲む");
    // After the first card is shown, a new request with its identifier replaces that notification
    // by id, and shown() still holds one entry.
    EXPECT_EQ(shows[1].replacesId, shows[0].id) << "replaced in place";
    EXPECT_EQ(center->shown().size(), 1u);
}

TEST_F(LocalCenterDelivery, ADailyRequestRepeatsAndAnInvalidTriggerNeverFires) {
    auto center = open();
    center->start();
    ASSERT_TRUE(center->add(daily("daily-review-reminder")));
    NotificationRequest never = daily("never");
    // Hour 25 is accepted by add() but has no fire date; it stays pending and is never shown.
    never.trigger.hour = 25;
    ASSERT_TRUE(center->add(never));
    serve();
    // From 09:00, ten hours reach the 19:00 reminder; each further 24 hours gives one more show.
    runtime.advance(10h);  // 19:00
    ASSERT_TRUE(waitForShows(1));
    runtime.advance(24h);
    ASSERT_TRUE(waitForShows(2));
    serve();
    EXPECT_EQ(presenter->shown().size(), 2u);
    EXPECT_EQ(center->pendingRequests().size(), 2u);
}

// A show the desktop refuses (its notification service not up yet) drops nothing: the daily reminder
// and the card stay due as they were, are not tried again before the hold has passed, and then are
// shown, the reminder moving on to its next day and the card leaving the list.
TEST_F(LocalCenterDelivery, WhatCouldNotBeShownStaysDue) {
    auto center = open();
    center->setCategories(kCategories);
    ASSERT_TRUE(center->add(daily("daily-review-reminder")));
    ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 19, 0))));
    const auto scheduled = center->pendingRequests();
    {
        std::lock_guard lock(presenter->mutex);
        presenter->refuses = true;
    }
    // Both requests are 30 s overdue at start, while every show is refused.
    runtime.clock().setWall(at(0, 19, 0) + 30s);
    center->start();
    ASSERT_TRUE(runtime.runUntil([&] { return presenter->tried() == 2 && !center->showing(); }));
    serve();
    EXPECT_EQ(center->pendingRequests(), scheduled) << "both still pending";
    // The next fire is ten minutes after the refused attempt at 19:00:30, not the requests' own
    // times.
    EXPECT_EQ(center->nextFire(), at(0, 19, 10) + 30s) << "due, held for ten minutes";
    runtime.advance(9min);
    serve();
    EXPECT_EQ(presenter->tried(), 2u) << "not tried again before the hold has passed";

    {
        std::lock_guard lock(presenter->mutex);
        presenter->refuses = false;
    }
    // Ten minutes after the refusal both are shown; the reminder moves to the next day's 19:00 and
    // the card leaves the list.
    runtime.advance(1min);
    ASSERT_TRUE(waitForShows(2));
    serve();
    std::set<std::string> shownIds;
    for (const auto& shown : presenter->shown()) shownIds.insert(shown.request.identifier);
    EXPECT_EQ(shownIds, (std::set<std::string>{"daily-review-reminder", "passive-0"}));
    ASSERT_EQ(center->pendingRequests().size(), 1u);
    EXPECT_EQ(center->pendingRequests()[0].identifier, "daily-review-reminder");
    EXPECT_EQ(center->nextFire(), at(1, 19, 0));
}

TEST(TriggerDates, NextFireDates) {
    // Berlin is UTC+1 in winter and UTC+2 in summer, so 19:00 there is 18:00 UTC in January.
    auto berlin = platform::Calendar::inZone("Europe/Berlin");
    ASSERT_TRUE(berlin);
    using std::chrono::sys_days;
    const auto utc = [](int y, unsigned m, unsigned d, int h, int min) {
        return runtime::WallTime(sys_days{std::chrono::year{y} / m / d} + std::chrono::hours(h) + std::chrono::minutes(min));
    };
    struct Case {
        const char* name;
        platform::CalendarTrigger trigger;
        runtime::WallTime after;
        std::optional<runtime::WallTime> fires;
    };
    const Case cases[] = {
        {"19:00 later today", {.hour = 19, .minute = 0, .repeats = true}, utc(2026, 1, 15, 9, 0), utc(2026, 1, 15, 18, 0)},
        {"19:00 just passed: tomorrow", {.hour = 19, .minute = 0, .repeats = true}, utc(2026, 1, 15, 18, 0), utc(2026, 1, 16, 18, 0)},
        {"02:30 on the spring change fires at 03:30", {.hour = 2, .minute = 30, .repeats = true}, utc(2026, 3, 28, 12, 0),
         utc(2026, 3, 29, 1, 30)},
        {"a one-off date in the gap", {.year = 2026, .month = 3, .day = 29, .hour = 2, .minute = 30, .second = 0},
         utc(2026, 1, 1, 0, 0), utc(2026, 3, 29, 1, 30)},
        {"a one-off date", {.year = 2026, .month = 7, .day = 1, .hour = 8, .minute = 15, .second = 5}, utc(2026, 1, 1, 0, 0),
         utc(2026, 7, 1, 6, 15) + std::chrono::seconds(5)},
        {"month 13", {.year = 2026, .month = 13, .day = 1, .hour = 8}, utc(2026, 1, 1, 0, 0), std::nullopt},
        {"February 30", {.year = 2026, .month = 2, .day = 30, .hour = 8}, utc(2026, 1, 1, 0, 0), std::nullopt},
        {"minute 60", {.hour = 8, .minute = 60, .repeats = true}, utc(2026, 1, 1, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::nextFireDate(c.trigger, c.after, *berlin), c.fires);
    }
}

using LocalCenterRestart = CenterFixture;

TEST_F(LocalCenterRestart, PendingRequestsSurviveAndWhatWasMissedIsDeliveredOnce) {
    {
        auto center = started();
        ASSERT_TRUE(center->add(daily("daily-review-reminder")));
        for (int hour : {10, 11, 12}) ASSERT_TRUE(center->add(oneOff("passive-" + std::to_string(hour), at(1, hour, 0))));
        ASSERT_TRUE(center->add(oneOff("passive-later", at(2, 10, 0))));
        ASSERT_TRUE(center->setBadge(7));
        center->stop();
    }
    // Stopped for a day and a half: two 19:00s and three card moments passed.
    runtime.clock().setWall(at(2, 8, 0));
    auto center = open();
    EXPECT_EQ(center->pendingRequests().size(), 5u);
    EXPECT_EQ(center->badge(), 7);
    center->start();
    // The first run's start showed its stored badge, 0, then setBadge(7) was shown, and this start
    // shows the stored 7 again.
    EXPECT_EQ(presenter->badges, (std::vector<std::int64_t>{0, 7, 7})) << "shown at start, set, shown again at the next start";
    ASSERT_TRUE(waitForShows(2));
    serve();
    auto shows = presenter->shown();
    ASSERT_EQ(shows.size(), 2u);
    std::set<std::string> shownIds{shows[0].request.identifier, shows[1].request.identifier};
    // Missed moments are folded: the daily reminder is shown once and only the latest overdue card
    // is shown; passive-10 and passive-11 are dropped without a show.
    EXPECT_EQ(shownIds, (std::set<std::string>{"daily-review-reminder", "passive-12"})) << "the reminder once, the latest card";
    const auto pending = center->pendingRequests();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].identifier, "daily-review-reminder");
    EXPECT_EQ(pending[1].identifier, "passive-later");

    runtime.advance(1h);  // nothing more is due until 10:00
    serve();
    EXPECT_EQ(presenter->shown().size(), 2u);
    runtime.advance(1h);
    ASSERT_TRUE(waitForShows(3));
    EXPECT_EQ(presenter->shown()[2].request.identifier, "passive-later");
}

// A start waits for the disk only when the centre's state changed: the same categories and requests
// leave the file as it was.
TEST_F(LocalCenterRestart, AStartThatChangesNothingReplacesNoFile) {
    const auto file = folder / "notifications.json";
    {
        auto center = started();
        ASSERT_TRUE(center->add(daily("daily-review-reminder")));
        center->stop();
    }
    // A write gives the file a new inode, so an unchanged inode proves the start wrote nothing.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    auto center = started();
    serve();
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_TRUE(center->setBadge(2));
    EXPECT_EQ(center->badge(), 2);
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    // setBadge changes state, so the file is written and its inode changes.
    EXPECT_NE(after.st_ino, before.st_ino) << "a change is written";
}

TEST_F(LocalCenterRestart, NotificationsWithButtonsAreClosedAtExitOrAtTheNextStart) {
    std::vector<std::uint32_t> shownIds;
    {
        auto center = started();
        ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 1))));
        ASSERT_TRUE(center->add(daily("daily-review-reminder")));
        serve();
        runtime.advance(10h);
        // Ten hours after 09:00, both the 09:01 card and the 19:00 reminder have been shown, the
        // card first.
        ASSERT_TRUE(runtime.runUntil([&] { return center->shown().size() == 2; }));
        for (const auto& s : presenter->shown()) shownIds.push_back(s.id);
        // Ended without stop(): the next start closes the card left on screen, not the reminder.
    }
    auto center = open();
    center->start();
    serve();
    // The new start closes only the card, which has buttons; the reminder has none and stays
    // listed as shown.
    EXPECT_EQ(presenter->closed, std::vector<std::uint32_t>{shownIds[0]});
    ASSERT_EQ(center->shown().size(), 1u);
    EXPECT_EQ(center->shown()[0].identifier, "daily-review-reminder");

    ASSERT_TRUE(center->add(oneOff("passive-1", at(0, 20, 0))));
    serve();
    runtime.advance(2h);
    ASSERT_TRUE(waitForShows(3));
    center->stop();
    // stop() closes the card shown last, at 20:00.
    EXPECT_EQ(presenter->closed.back(), presenter->shown()[2].id);
}

TEST_F(LocalCenterRestart, AnUnreadableFileIsMovedAsideAndTheCentreStartsEmpty) {
    // The request is a number instead of an object, so the file cannot be read as the centre's
    // state.
    writeText(folder / "notifications.json", R"({"categories": [], "pending": [{"request": 3}]})");
    auto center = open();
    EXPECT_TRUE(center->pendingRequests().empty());
    bool movedAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        movedAside |= entry.path().filename().string().starts_with("notifications.json.corrupt");
    EXPECT_TRUE(movedAside);
    ASSERT_TRUE(center->add(daily("daily-review-reminder")));
    // A later open reads the file written by the add after the move.
    EXPECT_EQ(open()->pendingRequests().size(), 1u) << "written afresh";
}

using LocalCenterAttachments = CenterFixture;

TEST_F(LocalCenterAttachments, TheCentreWorksOnACopyAndNeverDeletesTheOriginal) {
    const auto picture = folder / "vocab-1.webp";
    writeText(picture, "RIFF0000WEBP");
    auto center = open();
    center->start();
    auto withPicture = oneOff("passive-0", at(0, 9, 1));
    withPicture.content.attachments = {{"vocab:1", picture}};
    auto gone = oneOff("passive-1", at(0, 9, 2));
    gone.content.attachments = {{"vocab:2", folder / "missing.webp"}};
    ASSERT_TRUE(center->add(withPicture));
    ASSERT_TRUE(center->add(gone));

    const auto pending = center->pendingRequests();
    ASSERT_EQ(pending[0].content.attachments.size(), 1u);
    // add() copies the attachment, so the pending request refers to the centre's copy, not the
    // original path.
    const auto copy = pending[0].content.attachments[0].file;
    EXPECT_NE(copy, picture);
    EXPECT_EQ(readText(copy), "RIFF0000WEBP");
    // An attachment whose file does not exist is dropped from the request, and the add still
    // succeeds.
    EXPECT_TRUE(pending[1].content.attachments.empty()) << "a file that is gone is left out";

    serve();
    runtime.advance(1min);
    ASSERT_TRUE(waitForShows(1));
    EXPECT_EQ(presenter->shown()[0].request.content.attachments.at(0).file, copy);
    center->removeDelivered({"passive-0"});
    // Removing the delivered card deletes its copy but not the original.
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(picture));

    ASSERT_TRUE(center->add(withPicture));
    const auto second = center->pendingRequests().back().content.attachments.at(0).file;
    // Removing pending requests deletes the copies made for them as well.
    center->removeAllPending();
    EXPECT_FALSE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(picture));
}

using LocalCenterResponses = CenterFixture;

TEST_F(LocalCenterResponses, ButtonsTapsAndClosingBecomeResponses) {
    struct Case {
        const char* name;
        PresenterEvent::Kind kind;
        std::string key;
        std::uint32_t reason;
        // The delegate hears the given action, or nothing at all.
        std::optional<std::string> action;  // none: the delegate hears nothing
    };
    const Case cases[] = {
        {"a button", PresenterEvent::Kind::action, "PASSIVE_GOOD", 0, "PASSIVE_GOOD"},
        {"a tap", PresenterEvent::Kind::action, "default", 0, platform::kDefaultActionIdentifier},
        {"closed by the learner", PresenterEvent::Kind::closed, "", 2, platform::kDismissActionIdentifier},
        {"expired", PresenterEvent::Kind::closed, "", 1, std::nullopt},
    };
    auto center = started();
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = delegate->seen().size(), shows = presenter->shown().size();
        ++minute;
        // Each case uses a new card one minute later, so every case shows one more notification.
        ASSERT_TRUE(center->add(oneOff("passive-" + std::to_string(minute), at(0, 9, minute))));
        serve();
        runtime.advance(1min);
        ASSERT_TRUE(waitForShows(shows + 1));
        const std::uint32_t id = presenter->shown().back().id;
        presenter->emit({.kind = c.kind, .id = id, .actionKey = c.key, .reason = c.reason});
        // What follows an answer (the server closing the notification) answers nothing more.
        presenter->emit({.kind = PresenterEvent::Kind::closed, .id = id, .reason = 2});
        serve();
        if (c.action) {
            ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == before + 1; }));
        }
        serve();
        const auto seen = delegate->seen();
        ASSERT_EQ(seen.size(), before + (c.action ? 1 : 0));
        if (c.action) {
            EXPECT_EQ(seen.back().actionIdentifier, *c.action);
            EXPECT_EQ(seen.back().request.content.userInfo, (nlohmann::json{{"itemKey", "vocab:1"}}));
        }
        // After an answer or a close, the card is no longer listed as shown.
        EXPECT_TRUE(center->shown().empty());
    }
}

// The desktop may signal a press before show() has returned the notification's id: the press is
// still the learner's answer.
TEST_F(LocalCenterResponses, APressBeforeTheShowReturnedItsIdIsAnswered) {
    // show() sends this press and waits for it to be handled before returning the id.
    presenter->answerWhileShowing = "PASSIVE_GOOD";
    auto center = started();
    ASSERT_TRUE(center->add(oneOff("passive-1", at(0, 9, 1))));
    serve();
    runtime.advance(1min);
    ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == 1; }));
    EXPECT_EQ(delegate->seen()[0].actionIdentifier, "PASSIVE_GOOD");
    serve();
    EXPECT_TRUE(center->shown().empty());
    // Only one response comes, although the presenter also returns the id afterwards.
    EXPECT_EQ(delegate->seen().size(), 1u);
}

TEST_F(LocalCenterResponses, AResponseNotHandledToTheEndIsHandedOverAgainAfterARestart) {
    std::string firstId;
    runtime::WallTime firstDate;
    {
        auto center = started();
        ASSERT_TRUE(center->add(oneOff("passive-0", at(0, 9, 1))));
        serve();
        runtime.advance(1min);
        ASSERT_TRUE(waitForShows(1));
        // The delegate throws after recording, so handling of this response does not finish and it
        // stays stored.
        delegate->failNext = true;
        presenter->emit({.kind = PresenterEvent::Kind::action, .id = presenter->shown()[0].id, .actionKey = "PASSIVE_GOOD"});
        serve();
        ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == 1; }));
        firstId = delegate->seen()[0].id;
        firstDate = delegate->seen()[0].date;
        serve();
    }
    runtime.advance(5min);
    // open() sets the delegate, which is enough for the stored response to be handed over without
    // start().
    auto center = open();  // sets the delegate: the stored response is handed over
    ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == 2; }));
    const auto again = delegate->seen()[1];
    EXPECT_EQ(again.id, firstId);
    // The response is handed over with the id and date of the first attempt, not new ones.
    EXPECT_EQ(again.date, firstDate);
    EXPECT_EQ(again.actionIdentifier, "PASSIVE_GOOD");
    // Once handled, the response's id disappears from the file, so a third centre hands over
    // nothing.
    ASSERT_TRUE(runtime.runUntil([&] { return readText(folder / "notifications.json").find(firstId) == std::string::npos; }));
    auto third = open();
    serve();
    EXPECT_EQ(delegate->seen().size(), 2u) << "handled once: no third hand-over";
}

TEST_F(LocalCenterResponses, AuthorisationIsWhetherTheServiceRunsAndNobodyIsAsked) {
    auto center = open();
    EXPECT_EQ(center->authorizationStatus(), platform::AuthorizationStatus::authorized);
    // requestAuthorization returns the current answer of serviceRuns, and nobody is asked.
    EXPECT_EQ(center->requestAuthorization({.alert = true}), true);
    presenter->runs = false;
    // Turning runs off changes the status at once, with no new centre.
    EXPECT_EQ(center->authorizationStatus(), platform::AuthorizationStatus::denied);
    EXPECT_EQ(center->requestAuthorization({.alert = true}), false);
}

}  // namespace
}  // namespace velmarin::testing
