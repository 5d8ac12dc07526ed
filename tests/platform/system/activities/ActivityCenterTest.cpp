/*
 * Tests FileActivityCenter, which keeps each live activity as "<id>.json" under the group's
 * "activities" folder. request creates the file, update rewrites its content and raises its
 * sequence, and end deletes it. activities lists only the files of one type that parse and match
 * their file name. An "enabled" switch is stored in "live_activities.json". ActivityWatcher
 * reports the running activities to a callback, using either inotify or polling, and it reports
 * only when the list has changed.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "system/activities/ActivityCenter.h"
#include "system/activities/ActivityWatcher.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using platform::ActivityState;
using platform::FileActivityCenter;
using Json = nlohmann::json;

TEST(FileActivityCenter, RequestUpdateAndEndKeepOneFilePerActivity) {
    vt::TempFolder group;
    FileActivityCenter center(group.path());
    // request returns the new id. It stores the attributes and content it is given together with
    // the type.
    auto id = center.request("Kind", Json{{"deckTitle", "Bộ"}}, Json{{"index", 0}});
    ASSERT_TRUE(id);
    auto other = center.request("Other", Json::object(), Json::object());
    ASSERT_TRUE(other);
    ASSERT_TRUE(center.update(*id, Json{{"index", 1}}));

    const auto file = group / "activities" / (*id + ".json");
    auto stored = platform::parseLiveActivity(vt::readText(file));
    ASSERT_TRUE(stored);
    // A sequence of 2 follows from request writing 1 and the single update adding 1.
    EXPECT_EQ(*stored, (platform::LiveActivity{*id, "Kind", Json{{"deckTitle", "Bộ"}}, Json{{"index", 1}}, ActivityState::active, 2}));
    // The list is filtered by type, so the "Other" activity does not appear here.
    const auto listed = center.activities("Kind");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], *stored);
    EXPECT_EQ(center.state(*id), ActivityState::active);

    ASSERT_TRUE(center.end(*id));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(center.state(*id), std::nullopt);
    EXPECT_TRUE(center.activities("Kind").empty());
    EXPECT_EQ(center.activities("Other").size(), 1u);
    // end on an id whose file is already gone still succeeds.
    EXPECT_TRUE(center.end(*id));  // twice is no error
}

TEST(FileActivityCenter, RefusesUpdatesToAnEndedActivity) {
    vt::TempFolder group;
    FileActivityCenter center(group.path());
    auto id = center.request("Kind", Json::object(), Json{{"n", 1}});
    ASSERT_TRUE(id);
    ASSERT_TRUE(center.end(*id));
    // An update after end fails with the code "ended", and it does not write the file again.
    auto late = center.update(*id, Json{{"n", 2}});
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().code, "ended");
    EXPECT_FALSE(std::filesystem::exists(group / "activities" / (*id + ".json")));  // not brought back

    // Ended but still shown (a state another process may have written) is refused as well.
    auto shown = center.request("Kind", Json::object(), Json{{"n", 1}});
    ASSERT_TRUE(shown);
    const auto file = group / "activities" / (*shown + ".json");
    auto activity = platform::parseLiveActivity(vt::readText(file));
    // Writing the ended state straight into the file shows that update checks the state stored on
    // disk.
    activity->state = ActivityState::ended;
    vt::writeText(file, platform::encodeLiveActivity(*activity));
    EXPECT_FALSE(center.update(*shown, Json{{"n", 2}}));
    // An id that is not one of ours never names a file.
    EXPECT_FALSE(center.update("../escape", Json::object()));
}

TEST(FileActivityCenter, ConcurrentUpdatesAreSerialisedByTheLock) {
    vt::TempFolder group;
    FileActivityCenter center(group.path());
    auto id = center.request("Kind", Json::object(), Json{{"n", 0}});
    ASSERT_TRUE(id);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            // Each thread uses its own center on the same folder. No object is shared, so only the
            // lock on the files keeps the updates from overlapping.
            FileActivityCenter own(group.path());
            for (int i = 0; i < 10; ++i) ASSERT_TRUE(own.update(*id, Json{{"n", t * 10 + i}}));
        });
    for (auto& writer : writers) writer.join();
    auto listed = center.activities("Kind");
    ASSERT_EQ(listed.size(), 1u);
    // 41 is the request's 1 plus 4 threads × 10 updates, each raising the sequence by one.
    EXPECT_EQ(listed[0].sequence, 41);  // no update lost
}

TEST(FileActivityCenter, TheSwitchIsOnUnlessTurnedOff) {
    vt::TempFolder group;
    FileActivityCenter center(group.path());
    EXPECT_TRUE(center.activitiesEnabled());
    ASSERT_TRUE(center.setActivitiesEnabled(false));
    EXPECT_FALSE(center.activitiesEnabled());
    ASSERT_TRUE(center.setActivitiesEnabled(true));
    EXPECT_TRUE(center.activitiesEnabled());
    // An "enabled" value that is not a boolean is read as on.
    vt::writeText(group / "live_activities.json", "{\"enabled\": \"no\"}");
    EXPECT_TRUE(center.activitiesEnabled());
}

TEST(FileActivityCenter, FilesThatDoNotReadAreNotListed) {
    vt::TempFolder group;
    FileActivityCenter center(group.path());
    auto good = center.request("Kind", Json::object(), Json::object());
    ASSERT_TRUE(good);
    // Each entry fails in a different way: b1 is not JSON, b2 has no sequence, b3 has an unknown
    // state, b4 has attributes as an array, and b5 has an id that differs from its file name.
    const std::vector<std::pair<const char*, const char*>> bad{
        {"b1", "{"},
        {"b2", R"({"id":"b2","type":"Kind","attributes":{},"content":{},"state":"active"})"},
        {"b3", R"({"id":"b3","type":"Kind","attributes":{},"content":{},"state":"asleep","sequence":1})"},
        {"b4", R"({"id":"b4","type":"Kind","attributes":[],"content":{},"state":"active","sequence":1})"},
        {"b5", R"({"id":"other","type":"Kind","attributes":{},"content":{},"state":"active","sequence":1})"},
    };
    for (const auto& [id, text] : bad) vt::writeText(group / "activities" / (std::string(id) + ".json"), text);
    const auto listed = center.activities("Kind");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, *good);
}

TEST(ActivityWatcher, HandsOverTheRunningActivitiesAsTheyChange) {
    using namespace std::chrono_literals;
    using platform::ActivityWatcher;
    // Both modes run the same scenario, so inotify and polling must report the same lists.
    for (auto mode : {ActivityWatcher::Mode::inotify, ActivityWatcher::Mode::polling}) {
        SCOPED_TRACE(mode == ActivityWatcher::Mode::inotify ? "inotify" : "polling");
        vt::TempFolder group;
        FileActivityCenter center(group.path());
        auto left = center.request("Kind", Json::object(), Json{{"n", 0}});  // running before the watcher
        ASSERT_TRUE(left);

        std::mutex mutex;
        std::condition_variable heard;
        std::vector<std::vector<platform::LiveActivity>> lists;
        ActivityWatcher watcher(
            group.path(),
            [&](std::vector<platform::LiveActivity> running) {
                std::lock_guard lock(mutex);
                lists.push_back(std::move(running));
                heard.notify_all();
            },
            10ms);
        // start returns the mode it actually used, which here must be the one asked for.
        auto started = watcher.start(mode);
        ASSERT_TRUE(started);
        EXPECT_EQ(*started, mode);
        // waitFor waits up to 10 s for the most recent list to pass the test. Earlier lists are
        // not looked at.
        auto waitFor = [&](auto test) {
            std::unique_lock lock(mutex);
            return heard.wait_for(lock, 10s, [&] { return !lists.empty() && test(lists.back()); });
        };
        using List = const std::vector<platform::LiveActivity>&;
        // The first report already includes the activity that was requested before the watcher
        // started.
        ASSERT_TRUE(waitFor([&](List l) { return l.size() == 1 && l[0].id == *left; }));
        ASSERT_TRUE(center.update(*left, Json{{"n", 1}}));
        ASSERT_TRUE(waitFor([&](List l) { return l.size() == 1 && l[0].content == Json{{"n", 1}}; }));
        ASSERT_TRUE(center.end(*left));
        ASSERT_TRUE(waitFor([&](List l) { return l.empty(); }));
        watcher.stop();

        // The lock is taken after stop because the callback pushes to lists from the watcher's
        // side.
        std::lock_guard lock(mutex);
        for (std::size_t i = 1; i < lists.size(); ++i) EXPECT_NE(lists[i], lists[i - 1]);  // only changes are told
    }
}
