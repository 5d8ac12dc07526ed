// The desktop presenter against a notification server of our own on a private session bus: a
// dbus-daemon started by the test, and a small server that owns org.freedesktop.Notifications, records
// every Notify and emits the signals a learner's clicks would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <mutex>
#include <optional>

#include "NotificationBus.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"

namespace velmarin::testing {
namespace {

using namespace std::chrono_literals;

struct DesktopFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start: install it with scripts/setup (package dbus-daemon)";
    }
    PrivateBus bus;
};

using DesktopNotificationsOnABus = DesktopFixture;

TEST_F(DesktopNotificationsOnABus, AuthorisedExactlyWhileAServiceOwnsItsName) {
    platform::DesktopNotifications presenter;
    EXPECT_FALSE(presenter.serviceRuns());
    RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());
    EXPECT_TRUE(presenter.serviceRuns());
}

TEST_F(DesktopNotificationsOnABus, ACardArrivesAtItsTimeAndTheLearnersClicksComeBack) {
    RecordingServer server(bus.address());
    ASSERT_TRUE(server.owned());
    TestRuntime runtime;
    TempFolder folder;
    const auto picture = folder / "vocab-1.png";
    writeText(picture, "\x89PNG\r\n\x1a\n");

    struct Delegate final : platform::UserNotificationDelegate {
        platform::PresentationOptions willPresent(const platform::NotificationRequest&) override { return {true, true, true, false}; }
        void didReceive(platform::UserNotificationCenter&, const platform::NotificationResponse& response) override {
            std::lock_guard lock(mutex);
            actions.push_back(response.actionIdentifier);
            runtime::MainActor::post([] {});
        }
        std::vector<std::string> seen() {
            std::lock_guard lock(mutex);
            return actions;
        }
        std::mutex mutex;
        std::vector<std::string> actions;
    };
    auto delegate = std::make_shared<Delegate>();
    auto center = platform::LocalUserNotificationCenter::make(folder / "notifications.json",
                                                              std::make_shared<platform::DesktopNotifications>(),
                                                              &platform::Calendar::utc);
    center->setDelegate(delegate);
    center->setCategories({{"PASSIVE_CARD", {{"PASSIVE_AGAIN", "Quên"}, {"PASSIVE_GOOD", "Nhớ"}}, true}});
    center->start();
    EXPECT_EQ(center->authorizationStatus(), platform::AuthorizationStatus::authorized);

    // 2026-01-15 09:00 UTC is the manual clock's start: the card is due at 09:15.
    platform::NotificationRequest card;
    card.identifier = "passive-0";
    card.content.title = "食べる";
    card.content.body = "たべる · ăn";
    card.content.categoryIdentifier = "PASSIVE_CARD";
    card.content.attachments = {{"vocab:1", picture}};
    card.content.userInfo = {{"itemKey", "vocab:1"}};
    card.trigger = {2026, 1, 15, 9, 15, 0, false};
    ASSERT_TRUE(center->add(card));
    runtime.runUntilIdle();
    runtime.advance(14min);
    runtime.runUntilIdle();
    EXPECT_TRUE(server.notified().empty());
    runtime.advance(1min);
    ASSERT_TRUE(runtime.runUntil([&] { return center->shown().size() == 1; }));

    auto notified = server.notified();
    ASSERT_EQ(notified.size(), 1u);
    EXPECT_EQ(notified[0].summary, "食べる");
    EXPECT_EQ(notified[0].body, "たべる · ăn");
    EXPECT_EQ(notified[0].actions, (std::vector<std::string>{"PASSIVE_AGAIN", "Quên", "PASSIVE_GOOD", "Nhớ", "default", ""}));
    EXPECT_EQ(notified[0].replacesId, 0u);
    ASSERT_FALSE(notified[0].imagePath.empty());
    EXPECT_NE(notified[0].imagePath, picture.string()) << "the centre's own copy";
    EXPECT_EQ(readText(notified[0].imagePath), readText(picture));

    // The same identifier again replaces the notification on screen.
    card.content.title = "飲む";
    card.trigger.minute = 20;
    ASSERT_TRUE(center->add(card));
    runtime.runUntilIdle();
    runtime.advance(5min);
    ASSERT_TRUE(runtime.runUntil([&] { return server.notified().size() == 2 && center->shown().at(0).content.title == "飲む"; }));
    EXPECT_EQ(server.notified()[1].replacesId, notified[0].id);

    server.emitAction(notified[0].id, "PASSIVE_GOOD");
    ASSERT_TRUE(runtime.runUntil([&] { return delegate->seen().size() == 1; }));
    EXPECT_EQ(delegate->seen()[0], "PASSIVE_GOOD");
    server.emitClosed(notified[0].id, 2);  // the server closes what was answered: nothing more
    ASSERT_TRUE(center->add(card));        // a turn of the loop after the signal
    runtime.runUntilIdle();
    EXPECT_EQ(delegate->seen().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(picture));
    center->stop();
}

// The badge reaches docks as the launcher entry's Update signal, keyed by the desktop entry's id: the
// stored count at start, then every count set.
TEST_F(DesktopNotificationsOnABus, TheBadgeIsSignalledToTheLauncher) {
    TestRuntime runtime;
    TempFolder folder;
    {
        auto earlier = platform::LocalUserNotificationCenter::make(folder / "notifications.json",
                                                                   std::make_shared<platform::DesktopNotifications>());
        ASSERT_TRUE(earlier->setBadge(4));
    }
    // The dock comes after the run that stored the count, as after a restart: it learns the count from
    // the new run's start, whether or not the earlier run's last signal left with its connection.
    LauncherListener dock(bus.address());
    ASSERT_TRUE(dock.listening());
    auto center = platform::LocalUserNotificationCenter::make(folder / "notifications.json",
                                                              std::make_shared<platform::DesktopNotifications>());
    center->start();
    ASSERT_TRUE(center->setBadge(12));
    ASSERT_TRUE(center->setBadge(0));
    const std::string app = "application://velmarin.desktop";
    EXPECT_EQ(dock.waitFor(3), (std::vector<LauncherUpdate>{{app, 4, true}, {app, 12, true}, {app, 0, false}}));
    center->stop();
}

// The last badge a run sends, just before its connection closes, still reaches the dock: several
// presenters in a row each send one count and go at once.
TEST_F(DesktopNotificationsOnABus, TheBadgeSentJustBeforeStoppingArrives) {
    LauncherListener dock(bus.address());
    ASSERT_TRUE(dock.listening());
    constexpr std::int64_t kRuns = 12;
    for (std::int64_t count = 1; count <= kRuns; ++count) platform::DesktopNotifications().showBadge(count);
    std::vector<std::int64_t> counts;
    for (const auto& update : dock.waitFor(kRuns)) counts.push_back(update.count);
    std::sort(counts.begin(), counts.end());  // each run has its own connection: the bus keeps no order between them
    std::vector<std::int64_t> sent(kRuns);
    std::iota(sent.begin(), sent.end(), 1);
    EXPECT_EQ(counts, sent);
}

// Without a session bus the count is still kept; the launcher is simply not told.
TEST(DesktopNotificationsWithoutABus, TheBadgeIsKeptAndNothingFails) {
    const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    TestRuntime runtime;
    TempFolder folder;
    auto center = platform::LocalUserNotificationCenter::make(folder / "notifications.json",
                                                              std::make_shared<platform::DesktopNotifications>());
    EXPECT_TRUE(center->setBadge(5));
    EXPECT_EQ(center->badge(), 5);
    if (kept) setenv("DBUS_SESSION_BUS_ADDRESS", kept->c_str(), 1);
}

}  // namespace
}  // namespace velmarin::testing
