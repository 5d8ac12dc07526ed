// The reminders while Velmarin is closed: the user timer's units as systemd reads them, and `velmarin
// deliver` run as the timer runs it, on a private session bus with a recording notification service,
// until it is answered, ends, or hands over to Velmarin starting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeSystemctl.h"
#include "NotificationBus.h"
#include "TempFolder.h"
#include "TestRuntime.h"
#include "models/Card.h"
#include "passive/PassiveConfigStore.h"
#include "passive/PassiveNotifier.h"
#include "passive/ReviewReminder.h"
#include "passive/WidgetReviewQueue.h"
#include "shell/entry/ReminderTimer.h"
#include "system/AppPaths.h"
#include "system/CoalescedFile.h"
#include "system/DefaultsStore.h"
#include "system/FileLock.h"
#include "system/notifications/DesktopNotifications.h"
#include "system/notifications/LocalUserNotificationCenter.h"
#include "system/notifications/NotificationStore.h"

extern char** environ;

namespace velmarin::testing {
namespace {

// Starts `words` with stdout and stderr into `log`; the process's id, 0 when it did not start.
pid_t start(std::vector<std::string> words, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// The exit status once the process ended within `limit`; -1 otherwise (it is then killed).
int exitWithin(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The trigger of the local moment `seconds` from now.
platform::CalendarTrigger secondsFromNow(int seconds) {
    const std::time_t at = std::time(nullptr) + seconds;
    std::tm local{};
    localtime_r(&at, &local);
    return {.year = local.tm_year + 1900, .month = local.tm_mon + 1, .day = local.tm_mday, .hour = local.tm_hour,
            .minute = local.tm_min, .second = local.tm_sec};
}

// The schedule the running program leaves behind: the card category and one card notification for
// "vocab:7" `seconds` from now (before now when negative).
void leaveSchedule(int seconds = 2) {
    // The fire date is the real clock's, as the run reads it, and after the moment it is added.
    TestRuntime rt(std::chrono::system_clock::now() + std::chrono::seconds(seconds - 2));
    auto center = platform::LocalUserNotificationCenter::make(
        platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName, std::make_shared<platform::DesktopNotifications>());
    auto notifier = PassiveNotifier::make(center);
    Card card;
    card.itemKey = "vocab:7";
    card.expression = "猫";
    platform::NotificationRequest request{.identifier = "passive-0", .content = PassiveNotifier::content(card, PassiveConfig{}),
                                          .trigger = secondsFromNow(seconds)};
    request.content.userInfo = {{"itemKey", "vocab:7"}, {"expression", "猫"}, {"level", "N5"}, {"fireIndex", 0}};
    ASSERT_TRUE(center->add(request));
    rt.runUntilIdle();
}

// The daily reminder as Velmarin schedules it, but for the moment of day `seconds` from now (before now
// when negative), added as the running program would add it.
void leaveReminder(int seconds) {
    TestRuntime rt(std::chrono::system_clock::now() + std::chrono::seconds(seconds - 2));
    auto center = platform::LocalUserNotificationCenter::make(
        platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName, std::make_shared<platform::DesktopNotifications>());
    platform::NotificationRequest reminder = ReviewReminder::request(3);
    const platform::CalendarTrigger moment = secondsFromNow(seconds);
    reminder.trigger.hour = moment.hour;
    reminder.trigger.minute = moment.minute;
    reminder.trigger.second = moment.second;
    ASSERT_TRUE(center->add(reminder));
    rt.runUntilIdle();
}

// The pending requests as the schedule's file holds them: identifier and next moment.
std::map<std::string, std::optional<runtime::WallTime>> pendingOnFile() {
    std::map<std::string, std::optional<runtime::WallTime>> pending;
    const auto state = platform::NotificationStore(platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName).load();
    for (const auto& entry : state.pending) pending[entry.request.identifier] = entry.nextFire;
    return pending;
}

// Whether `holds` becomes true within ten seconds (the timer's steps run on the background pool).
bool eventually(const std::function<bool()>& holds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return holds();
}

// Whether the process runs still (it is reaped when it has ended).
bool runs(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

int waitsForNotification(RecordingServer& server, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (server.notified().empty() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return static_cast<int>(server.notified().size());
}

// A home of its own and a private session bus whose notification service records what it is sent.
struct DeliveryDesk {
    HomeOverride home;
    PrivateBus bus;
    RecordingServer server{bus.address()};
    const std::filesystem::path log = home.path() / "deliver.log";
    bool ready() { return !bus.address().empty() && server.owned(); }

    // A delivery started and the one card it showed.
    struct Delivery {
        pid_t pid = 0;
        Notified card;
    };
    // Starts `velmarin deliver` and waits up to 15 s for the one card it shows (none: a running delivery
    // is left to the desk's end).
    std::optional<Delivery> deliverOneCard() {
        const pid_t pid = start({VELMARIN_PROGRAM, "deliver"}, log);
        if (pid == 0 || waitsForNotification(server, std::chrono::seconds(15)) != 1) return std::nullopt;
        return Delivery{pid, server.notified().front()};
    }
};

}  // namespace

// The units made for the built program, with data and settings folders whose names need quoting, are
// what systemd-analyze verify accepts.
TEST(ReminderTimer, UnitsPassSystemdVerify) {
    if (access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "systemd-analyze is not installed (package systemd)";
    TempFolder folder;
    setenv("XDG_DATA_HOME", (folder.path() / "dữ liệu 100%").c_str(), 1);
    auto units = ReminderTimer::units(VELMARIN_PROGRAM);
    unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(units);
    EXPECT_NE(units->service.find("ExecStart=\"" + std::string(VELMARIN_PROGRAM) + "\" \"deliver\""), std::string::npos) << units->service;
    EXPECT_NE(units->service.find("dữ liệu 100%%"), std::string::npos) << units->service;
    writeText(folder.path() / "velmarin-reminders.service", units->service);
    writeText(folder.path() / "velmarin-reminders.timer", units->timer);
    const auto log = folder.path() / "verify.log";
    // A user manager of its own for the check, whatever session the test runs in.
    TempFolder runtime;
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> kept = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const pid_t pid = start({"systemd-analyze", "--user", "verify", (folder.path() / "velmarin-reminders.service").string(),
                             (folder.path() / "velmarin-reminders.timer").string()},
                            log);
    if (kept) setenv("XDG_RUNTIME_DIR", kept->c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    ASSERT_NE(pid, 0);
    EXPECT_EQ(exitWithin(pid, std::chrono::seconds(60)), 0) << readText(log);
    EXPECT_EQ(readText(log).find("velmarin-reminders"), std::string::npos) << readText(log);
}

// Passive learning on at a first start: the units are written for this program and the timer enabled;
// turned off, the timer is disabled and its units removed; on again, they are back.
TEST(ReminderTimer, FollowsPassiveLearning) {
    HomeOverride home;
    const auto units = home.path() / "systemd/user";
    const auto log = home.path() / "systemctl.log";
    auto defaults = platform::DefaultsStore::atFile(platform::AppPaths::defaultsFile());
    ReminderTimer timer(VELMARIN_PROGRAM, platform::UserTimer(ReminderTimer::kName, units, fakeSystemctl(home.path(), log, true).string()));
    // Both units, as the step leaves them: a removal takes the timer first and its service after it.
    const auto installed = [&](bool wanted) {
        return eventually([&] {
            return std::filesystem::exists(units / "velmarin-reminders.timer") == wanted &&
                   std::filesystem::exists(units / "velmarin-reminders.service") == wanted;
        });
    };
    const auto asked = [&](const std::string& call, std::size_t times) {
        return eventually([&] {
            const std::string calls = readText(log);
            std::size_t seen = 0;
            for (auto at = calls.find(call); at != std::string::npos; at = calls.find(call, at + 1)) ++seen;
            return seen == times;
        });
    };

    timer.followPassiveLearning(defaults);
    ASSERT_TRUE(installed(true));
    EXPECT_NE(readText(units / "velmarin-reminders.service").find("ExecStart=\"" + std::string(VELMARIN_PROGRAM) + "\" \"deliver\""),
              std::string::npos);
    PassiveConfig config;
    config.enabled = false;
    PassiveConfigStore::save(config, *defaults);
    ASSERT_TRUE(installed(false));
    EXPECT_FALSE(std::filesystem::exists(units / "velmarin-reminders.service"));
    config.enabled = true;
    PassiveConfigStore::save(config, *defaults);
    ASSERT_TRUE(installed(true));
    EXPECT_TRUE(asked("--user enable --now velmarin-reminders.timer\n", 2)) << readText(log);
    EXPECT_TRUE(asked("--user disable --now velmarin-reminders.timer\n", 1)) << readText(log);
}

// What falls due while Velmarin is closed is shown with "Quên" and "Nhớ"; "Nhớ" waits in the widget
// queue as a good rating of the card, and the run ends by itself once nothing waits for an answer.
TEST(ReminderDelivery, ShowsWhatFallsDueAndQueuesTheRating) {
    DeliveryDesk desk;
    ASSERT_TRUE(desk.ready()) << "dbus-daemon did not start, or the recording service has no name";
    leaveSchedule();

    const auto delivery = desk.deliverOneCard();
    ASSERT_TRUE(delivery) << readText(desk.log);
    EXPECT_EQ(delivery->card.summary, "猫");
    EXPECT_EQ(delivery->card.actions, (std::vector<std::string>{"PASSIVE_AGAIN", "Quên", "PASSIVE_GOOD", "Nhớ", "default", ""}));
    desk.server.emitAction(delivery->card.id, "PASSIVE_GOOD");
    EXPECT_EQ(exitWithin(delivery->pid, std::chrono::seconds(15)), 0) << readText(desk.log);

    const auto queued = WidgetReviewQueue::pending();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].itemKey, "vocab:7");
    EXPECT_EQ(queued[0].rating, 3);
}

// Velmarin running (it holds the schedule's lock) or passive learning off: nothing is shown; with
// passive learning off the card leaves the schedule, as Velmarin itself would remove it.
TEST(ReminderDelivery, StandsAsideWhenVelmarinRunsOrPassiveLearningIsOff) {
    DeliveryDesk desk;
    ASSERT_TRUE(desk.ready()) << "dbus-daemon did not start, or the recording service has no name";
    leaveSchedule();
    const auto store = platform::AppPaths::appFolder() / platform::LocalUserNotificationCenter::kFileName;
    {
        auto running = platform::FileLock::acquire(store);
        ASSERT_TRUE(running);
        const pid_t pid = start({VELMARIN_PROGRAM, "deliver"}, desk.log);
        EXPECT_EQ(exitWithin(pid, std::chrono::seconds(10)), 0) << readText(desk.log);
    }
    auto defaults = platform::DefaultsStore::atFile(platform::AppPaths::defaultsFile());
    PassiveConfig off;
    off.enabled = false;
    PassiveConfigStore::save(off, *defaults);
    platform::CoalescedFile::flushAll();
    const pid_t pid = start({VELMARIN_PROGRAM, "deliver"}, desk.log);
    EXPECT_EQ(exitWithin(pid, std::chrono::seconds(15)), 0) << readText(desk.log);
    EXPECT_TRUE(desk.server.notified().empty());
    EXPECT_EQ(readText(store).find("passive-0"), std::string::npos) << readText(store);
}

// A card that fell due before the run, with nothing else due soon, stays on screen until it is
// answered: "Nhớ" pressed seconds later waits in the widget queue. A run that ends before an answer (a
// stop signal, as at its time limit) closes the card: no button is left that nothing answers.
TEST(ReminderDelivery, ACardDueBeforeTheRunWaitsForItsAnswerOrIsClosedAtTheEnd) {
    struct Case {
        const char* name;
        bool answered;
    };
    for (const Case& c : {Case{"answered", true}, Case{"ended first", false}}) {
        SCOPED_TRACE(c.name);
        DeliveryDesk desk;
        ASSERT_TRUE(desk.ready()) << "dbus-daemon did not start, or the recording service has no name";
        leaveSchedule(-30);

        const auto delivery = desk.deliverOneCard();
        ASSERT_TRUE(delivery) << readText(desk.log);
        const std::uint32_t id = delivery->card.id;
        // Longer than the run's first looks (at once, then every two seconds).
        std::this_thread::sleep_for(std::chrono::seconds(5));
        ASSERT_TRUE(runs(delivery->pid)) << "ended with its card on screen\n" << readText(desk.log);
        if (c.answered) desk.server.emitAction(id, "PASSIVE_GOOD");
        else kill(delivery->pid, SIGTERM);
        EXPECT_EQ(exitWithin(delivery->pid, std::chrono::seconds(15)), 0) << readText(desk.log);

        const auto queued = WidgetReviewQueue::pending();
        if (c.answered) {
            ASSERT_EQ(queued.size(), 1u);
            EXPECT_EQ(queued[0].itemKey, "vocab:7");
            EXPECT_EQ(queued[0].rating, 3);
        } else {
            EXPECT_TRUE(queued.empty());
            EXPECT_EQ(desk.server.closed(), std::vector<std::uint32_t>{id});
        }
    }
}

// A delivery at a session's start, before the desktop's notification service is up (or with no session
// bus at all): the daily reminder and a card due 30 s ago are not shown, and both stay due as they
// were, the failure logged as an error; the run ends at once. The next delivery, with the service up,
// shows both; the reminder then moves to its next day and the card leaves the schedule.
TEST(ReminderDelivery, WhatCouldNotBeShownStaysDueForTheNextDelivery) {
    struct Case {
        const char* name;
        bool bus;
    };
    for (const Case& c : {Case{"a session bus without a notification service", true}, Case{"no session bus", false}}) {
        SCOPED_TRACE(c.name);
        HomeOverride home;
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
        const auto log = home.path() / "deliver.log";
        leaveSchedule(-30);
        leaveReminder(-30);
        const auto scheduled = pendingOnFile();
        ASSERT_EQ(scheduled.size(), 2u);
        ASSERT_LT(*scheduled.at(ReviewReminder::requestId), std::chrono::system_clock::now());

        if (!c.bus) setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home.path() / "no-bus").string()).c_str(), 1);
        const pid_t unshown = start({VELMARIN_PROGRAM, "deliver"}, log);
        const int status = exitWithin(unshown, std::chrono::seconds(20));
        if (!c.bus) setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        EXPECT_EQ(status, 0) << readText(log);
        EXPECT_EQ(pendingOnFile(), scheduled) << "both still due, at the moments they were due";
        EXPECT_NE(readText(log).find("error [notifications] notifications: daily-review-reminder not shown, still due"),
                  std::string::npos) << readText(log);

        RecordingServer server{bus.address()};
        ASSERT_TRUE(server.owned());
        const pid_t next = start({VELMARIN_PROGRAM, "deliver"}, log);
        ASSERT_NE(next, 0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (server.notified().size() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::set<std::string> summaries;
        for (const auto& shown : server.notified()) summaries.insert(shown.summary);
        EXPECT_EQ(summaries, (std::set<std::string>{ReviewReminder::title, "猫"})) << readText(log);
        kill(next, SIGTERM);  // the card waits for its answer
        EXPECT_EQ(exitWithin(next, std::chrono::seconds(15)), 0) << readText(log);
        const auto after = pendingOnFile();
        ASSERT_EQ(after.size(), 1u) << "the card is no longer pending";
        ASSERT_TRUE(after.contains(ReviewReminder::requestId));
        EXPECT_GT(*after.at(ReviewReminder::requestId), std::chrono::system_clock::now() + std::chrono::hours(23));
    }
}

// Velmarin starting while a delivery started by hand waits on its card: the delivery hands over at
// once (closing its card and ending) and the page is served without waiting for the delivery's end.
TEST(ReminderDelivery, VelmarinStartingTakesOverFromADeliveryAtOnce) {
    DeliveryDesk desk;
    ASSERT_TRUE(desk.ready()) << "dbus-daemon did not start, or the recording service has no name";
    leaveSchedule();
    const auto shown = desk.deliverOneCard();
    ASSERT_TRUE(shown) << readText(desk.log);
    const pid_t delivery = shown->pid;
    const auto& deliverLog = desk.log;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_TRUE(runs(delivery)) << "the delivery does not wait on its card\n" << readText(deliverLog);

    // No study server: a refused port, so that nothing it starts waits on the network.
    setenv("VELMARIN_SERVER_URL", "http://127.0.0.1:9/api/v1", 1);
    const auto appLog = desk.home.path() / "velmarin.log";
    const auto begun = std::chrono::steady_clock::now();
    const pid_t app = start({VELMARIN_PROGRAM, "--no-browser", "--port", "0"}, appLog);
    unsetenv("VELMARIN_SERVER_URL");
    ASSERT_NE(app, 0);
    const auto served = [&] { return readText(appLog).find("Velmarin: http") != std::string::npos; };
    while (!served() && std::chrono::steady_clock::now() - begun < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(served()) << "not serving 5 s after its start\n" << readText(appLog);

    EXPECT_EQ(exitWithin(delivery, std::chrono::seconds(10)), 0) << readText(deliverLog);
    EXPECT_EQ(desk.server.closed(), std::vector<std::uint32_t>{shown->card.id});
    EXPECT_EQ(readText(appLog).find("đang chờ lượt nhắc"), std::string::npos) << readText(appLog);
    kill(app, SIGTERM);
    EXPECT_EQ(exitWithin(app, std::chrono::seconds(20)), 0) << readText(appLog);
}

}  // namespace velmarin::testing
