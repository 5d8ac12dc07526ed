/*
 * Tests ReviewReminder, which keeps an on/off switch in a DefaultsStore under ReviewReminder::key
 * and one repeating daily notification, identified by requestId, in a
 * RecordingUserNotificationCenter. update(due) is a task driven by runTask on a TestRuntime. It
 * sets the badge first, then checks authorization and adds, replaces or removes the pending
 * reminder. Each test gets fresh in-memory defaults and an authorized centre, with HomeOverride in
 * place.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "passive/ReviewReminder.h"
#include "system/DefaultsStore.h"
#include "system/notifications/RecordingUserNotificationCenter.h"

namespace velmarin::testing {
namespace {

using platform::AuthorizationStatus;

struct ReminderFixture : ::testing::Test {
    // Scans the pending requests for the reminder's identifier and returns nullopt when there is
    // none.
    std::optional<platform::NotificationRequest> pendingReminder() {
        for (const auto& r : center->pendingRequests())
            if (r.identifier == ReviewReminder::requestId) return r;
        return std::nullopt;
    }

    HomeOverride home;
    TestRuntime runtime;
    std::shared_ptr<platform::DefaultsStore> defaults = platform::DefaultsStore::inMemory();
    std::shared_ptr<platform::RecordingUserNotificationCenter> center =
        std::make_shared<platform::RecordingUserNotificationCenter>(AuthorizationStatus::authorized);
    // The reminder is bound to this centre, so a test that replaces the centre must build a new
    // reminder.
    std::shared_ptr<ReviewReminder> reminder = std::make_shared<ReviewReminder>(center, defaults);
};

using ReviewReminderSwitch = ReminderFixture;

TEST_F(ReviewReminderSwitch, OnUnlessABooleanFalseIsStored) {
    // Only a stored JSON false turns it off; nothing stored, text, 0 and true all leave it on.
    const std::pair<std::optional<nlohmann::json>, bool> cases[] = {
        {std::nullopt, true}, {nlohmann::json("no"), true}, {nlohmann::json(0), true}, {nlohmann::json(false), false}, {nlohmann::json(true), true}};
    for (const auto& [stored, enabled] : cases) {
        SCOPED_TRACE(stored ? stored->dump() : "nothing");
        // The same store is changed between cases, so isEnabled reads it on every call.
        if (stored) defaults->set(ReviewReminder::key, *stored);
        else defaults->remove(ReviewReminder::key);
        EXPECT_EQ(reminder->isEnabled(), enabled);
    }
    reminder->setEnabled(false);
    // setEnabled stores a JSON boolean, not text or a number.
    EXPECT_EQ(defaults->value(ReviewReminder::key), nlohmann::json(false));
}

TEST_F(ReviewReminderSwitch, TheRequestSaysHowManyCardsWaitAtSevenEveryEvening) {
    // The body puts the count into the same wording for 37 and for 1, the badge carries it, and
    // the trigger fires at 19:00 every day.
    const auto request = ReviewReminder::request(37);
    EXPECT_EQ(request.identifier, "daily-review-reminder");
    EXPECT_EQ(request.content.title, "Đến giờ ôn tập");
    EXPECT_EQ(request.content.body, "37 thẻ đang chờ — vài phút mỗi ngày giữ nhịp nhớ.");
    EXPECT_EQ(ReviewReminder::request(1).content.body, "1 thẻ đang chờ — vài phút mỗi ngày giữ nhịp nhớ.");
    EXPECT_EQ(request.content.badge, 37);
    EXPECT_TRUE(request.content.sound);
    EXPECT_TRUE(request.content.categoryIdentifier.empty() && request.content.threadIdentifier.empty());
    EXPECT_TRUE(request.content.userInfo.is_null() && request.content.attachments.empty());
    EXPECT_EQ(request.trigger, (platform::CalendarTrigger{.hour = 19, .minute = 0, .repeats = true}));
}

TEST_F(ReviewReminderSwitch, UpdateSetsTheBadgeAndKeepsOneReminderAsTheSwitchAndPermissionSay) {
    struct Case {
        const char* name;
        bool enabled;
        AuthorizationStatus status;
        std::int64_t due;
        bool badgeFails;
        std::optional<std::int64_t> reminderAfter;  // the count of the pending reminder, none: no reminder
    };
    // Denied and provisional status keep the reminder for 2 added below; switching off or nothing
    // due removes it; a failed badge still lets the reminder update.
    const Case cases[] = {
        {"nothing due clears the badge and the reminder", true, AuthorizationStatus::authorized, 0, false, std::nullopt},
        {"one card", true, AuthorizationStatus::authorized, 1, false, 1},
        {"thirty-seven cards", true, AuthorizationStatus::authorized, 37, false, 37},
        {"a refused badge changes nothing else", true, AuthorizationStatus::authorized, 4, true, 4},
        {"switched off: removed", false, AuthorizationStatus::authorized, 5, false, std::nullopt},
        {"never authorised: left as it was", true, AuthorizationStatus::denied, 5, false, 2},
        {"provisional: left as it was", true, AuthorizationStatus::provisional, 5, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new centre with its status and a reminder bound to it, while the
        // defaults are shared.
        center = std::make_shared<platform::RecordingUserNotificationCenter>(c.status);
        reminder = std::make_shared<ReviewReminder>(center, defaults);
        // Adding the reminder for 2 first makes "left as it was" visible; this add is call 0, so
        // setBadge is call 1.
        ASSERT_TRUE(center->add(ReviewReminder::request(2)));
        center->failBadge(c.badgeFails ? std::optional<std::string>("no badge") : std::nullopt);
        reminder->setEnabled(c.enabled);
        runTask(runtime, reminder->update(c.due));

        const auto calls = center->calls();
        EXPECT_EQ(calls.at(1), "setBadge " + std::to_string(c.due)) << "the badge request comes first, always";
        // A refused badge leaves the centre with no badge value.
        EXPECT_EQ(center->badge(), c.badgeFails ? std::nullopt : std::optional(c.due));
        const auto reminder = pendingReminder();
        EXPECT_EQ(reminder.has_value(), c.reminderAfter.has_value());
        if (reminder && c.reminderAfter) {
            EXPECT_EQ(*reminder, ReviewReminder::request(*c.reminderAfter));
        }
    }
}

// The hook fires on the authorization check, which comes after the badge, and only the first time.
// It starts update(3) on the main actor and holds the first update until that has begun.
TEST_F(ReviewReminderSwitch, OverlappingUpdatesLeaveTheLatestCount) {
    std::mutex mutex;
    std::condition_variable changed;
    bool triggered = false, laterBegun = false, laterDone = false;
    center->setCallHook([&](const std::string& call) {
        if (call != "authorizationStatus") return;
        {
            std::lock_guard lock(mutex);
            if (triggered) return;
            triggered = true;
        }
        // The first update has set its badge and is about to replace the reminder: a newer count arrives.
        runtime::MainActor::post([&] {
            runtime::spawn([](std::shared_ptr<ReviewReminder> later, bool& done) -> runtime::Task<void> {
                auto work = later->update(3);
                co_await work;
                done = true;
            }(reminder, laterDone));
            // Posted after the spawn call, so laterBegun is set only once the later update has
            // been started.
            runtime::MainActor::post([&] {
                std::lock_guard lock(mutex);
                laterBegun = true;
                changed.notify_all();
            });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return laterBegun; });
    });
    runTask(runtime, reminder->update(5));
    // Runs the runtime until the later update has finished.
    ASSERT_TRUE(runtime.runUntil([&] { return laterDone; }));
    // Both the reminder and the badge end with the later count, 3, not 5.
    EXPECT_EQ(pendingReminder(), ReviewReminder::request(3));
    EXPECT_EQ(center->badge(), 3);
}

}  // namespace
}  // namespace velmarin::testing
