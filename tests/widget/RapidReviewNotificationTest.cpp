/*
 * Tests the desktop notification that mirrors the rapid-review live activity. The first test
 * checks RapidReviewNotification::content on its own. The second runs the whole path over a
 * private D-Bus. LiveRapidReviewActivity writes activity files into a temporary app-group folder
 * through FileActivityCenter. ActivityWatcher sees them and feeds both the notification and,
 * through the main actor, a WidgetHost. A RecordingServer owns the notification service and
 * records each notification sent and closed. Each step polls with runUntil until the board and the
 * server agree.
 */
#include "RapidReviewNotification.h"

#include <gtest/gtest.h>

#include <mutex>

#include "Cards.h"
#include "NotificationBus.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "VelmarinWidgetBundle.h"
#include "passive/LiveRapidReviewActivity.h"
#include "runtime/MainActor.h"
#include "system/activities/ActivityWatcher.h"
#include "system/notifications/DesktopNotifications.h"
#include "ui/Inspector.h"
#include "widgets/WidgetHost.h"

using namespace velmarin;
namespace vt = velmarin::testing;

TEST(RapidReviewNotification, MirrorsTheLockScreenPanelsTexts) {
    // state → title and body
    using State = RapidReviewAttributes::ContentState;
    // The title is the deck title, with " ⏸" appended when paused. The body is the expression, two
    // spaces and the counter, then the reading only if it differs from the expression, then the
    // meaning. The second case shows "3/20" for index 2 and no reading line.
    const std::vector<std::tuple<State, std::string, std::string>> cases{
        {State{"食べる", "たべる", "ăn", 0, 20, 0, false}, "N5", "食べる  1/20\nたべる\năn"},
        {State{"猫", "猫", "con mèo", 2, 20, 3, true}, "N5 ⏸", "猫  3/20\ncon mèo"},
    };
    for (const auto& [state, title, body] : cases) {
        SCOPED_TRACE(title);
        const auto content = RapidReviewNotification::content({"N5"}, state);
        EXPECT_EQ(content.title, title);
        EXPECT_EQ(content.body, body);
    }
}

// The application's side writes the activity files, the board's side watches them: what two processes
// share is the app-group folder, and nothing else.
TEST(RapidReviewNotification, UpdatesFromTheApplicationReachTheBoardAndOneResidentNotification) {
    vt::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start: install it with scripts/setup (package dbus-daemon)";
    vt::RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());
    vt::TestRuntime runtime;
    vt::TempFolder group;

    widgets::WidgetHost host(VelmarinWidgetBundle::body());
    std::mutex mutex;
    std::vector<std::string> opened;
    // The open callback may run off the test's thread, so opened is only touched under the mutex.
    RapidReviewNotification notification(std::make_shared<platform::DesktopNotifications>(), [&](const std::string& url) {
        std::lock_guard lock(mutex);
        opened.push_back(url);
    });
    platform::ActivityWatcher watcher(group.path(), [&](std::vector<platform::LiveActivity> running) {
        // The notification is updated on the watcher's thread; the host is updated on the main
        // actor.
        notification.show(running);
        runtime::MainActor::post([&host, running = std::move(running)] { host.showActivities(running); });
    });
    ASSERT_TRUE(watcher.start());

    platform::FileActivityCenter appCenter(group.path());
    // The application side runs its jobs inline, so each update is written before the call
    // returns.
    auto immediately = [](std::function<void()> job) { job(); };
    auto app = std::make_unique<LiveRapidReviewActivity>(appCenter, immediately);
    app->update("N5 Từ vựng", vt::makeWord("食べる", "たべる", "ăn"), 0, 20, 0, false);
    auto boardShows = [&](const std::string& text) {
        if (host.activities().size() != 1) return false;
        ui::Inspector lockScreen(host.activities()[0].presentations.lockScreen);
        return lockScreen.hasText(text);
    };
    // Both the board's counter and the first notification must appear before going on.
    ASSERT_TRUE(runtime.runUntil([&] { return boardShows("1/20") && server.notified().size() == 1; }));

    // The next update replaces the notification in place; the deck title of a running activity stays.
    app->update("Bộ khác", vt::makeWord("飲む", "のむ", "uống"), 1, 20, 1, true);
    // The second update, index 1, must reach the board as "2/20" and produce a second
    // notification.
    ASSERT_TRUE(runtime.runUntil([&] { return boardShows("2/20") && server.notified().size() == 2; }));
    EXPECT_EQ(appCenter.all().size(), 1u);  // the same activity, not a second one

    const auto notified = server.notified();
    EXPECT_EQ(notified[0].replacesId, 0u);
    // The second notification replaces the first by its id. Its title keeps the first deck title,
    // not the one passed in the second update.
    EXPECT_EQ(notified[1].replacesId, notified[0].id);  // replaced in place
    EXPECT_EQ(notified[1].summary, "N5 Từ vựng ⏸");
    EXPECT_EQ(notified[1].body, "飲む  2/20\nのむ\nuống");

    // Invoking the default action opens the rapid-review URL through the callback.
    server.emitAction(notified[1].id, "default");
    ASSERT_TRUE(runtime.runUntil([&] {
        std::lock_guard lock(mutex);
        return !opened.empty();
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(opened, std::vector<std::string>{"velmarin://rapid"});
    }

    // The application quits: its activity ends with it, and the board and the notification follow.
    app.reset();
    ASSERT_TRUE(runtime.runUntil([&] { return host.activities().empty() && !server.closed().empty(); }));
    EXPECT_EQ(server.closed(), std::vector<std::uint32_t>{notified[1].id});
    EXPECT_TRUE(appCenter.all().empty());

    // A run killed while skimming leaves its activity; the next start ends it.
    const auto left = appCenter.request(RapidReviewAttributes::kType, RapidReviewAttributes{"N5 Từ vựng"}.toJson(),
                                        RapidReviewAttributes::ContentState{"猫", "ねこ", "con mèo", 4, 20, 0, false}.toJson());
    // A leftover activity at index 4 shows up as "5/20" and as a third notification.
    ASSERT_TRUE(left);
    ASSERT_TRUE(runtime.runUntil([&] { return boardShows("5/20") && server.notified().size() == 3; }));
    // Constructing a new application side ends the leftover activity, and the new object itself
    // reports no active activity.
    app = std::make_unique<LiveRapidReviewActivity>(appCenter, immediately);
    EXPECT_FALSE(app->isActive());
    ASSERT_TRUE(runtime.runUntil([&] { return host.activities().empty() && server.closed().size() == 2; }));
    EXPECT_EQ(server.closed().back(), server.notified()[2].id);
    EXPECT_TRUE(appCenter.all().empty());
    // Stops the watcher before the objects its callback uses are destroyed.
    watcher.stop();
}
