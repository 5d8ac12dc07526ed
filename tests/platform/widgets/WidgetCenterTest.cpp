/*
 * Tests the file-backed reload counter, the in-memory recording counter and the watcher that turns
 * changes to the counter file into reload notices. FileWidgetCenter keeps a whole-reload count and
 * per-kind counts in a JSON file, and readWidgetReloads parses that file back. WidgetReloadWatcher
 * watches the same file, either with inotify or by polling, and hands each change to a callback as
 * a WidgetReload. The callback may run off the test thread, so the test passes notices through a
 * mutex and a condition variable.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "TempFolder.h"
#include "widgets/WidgetCenter.h"
#include "widgets/WidgetReloadWatcher.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using platform::FileWidgetCenter;
using platform::WidgetReload;
using platform::WidgetReloadGenerations;
using platform::WidgetReloadWatcher;
using vt::TempFolder;

// Each call raises only its own counter: two whole reloads and two "DueCardWidget" reloads read
// back as all=2 and kinds {DueCardWidget: 2}. The whole reloads add nothing to the per-kind count.
TEST(FileWidgetCenter, BumpsOneGenerationPerReload) {
    TempFolder folder;
    // The "group" subfolder does not exist yet, and the read below needs the file, so the test
    // relies on the center creating it.
    FileWidgetCenter center(folder / "group" / "widget_reload.json");
    center.reloadAllTimelines();
    center.reloadTimelines("DueCardWidget");
    center.reloadTimelines("DueCardWidget");
    center.reloadAllTimelines();
    auto read = platform::readWidgetReloads(center.file());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, (WidgetReloadGenerations{2, {{"DueCardWidget", 2}}}));
}

TEST(FileWidgetCenter, AnUnreadableFileIsSetAsideAndCountingStartsAgain) {
    TempFolder folder;
    const auto file = folder / "widget_reload.json";
    // Each input breaks the format in a different way: cut-off JSON, an array where an object is
    // expected, a string where a count is expected, and a fractional kind count.
    for (const char* bad : {"{", "[1]", "{\"all\": \"3\"}", "{\"kinds\": {\"DueCardWidget\": 1.5}}"}) {
        SCOPED_TRACE(bad);
        vt::writeText(file, bad);
        FileWidgetCenter(file).reloadAllTimelines();
        auto read = platform::readWidgetReloads(file);
        ASSERT_TRUE(read);
        // One whole reload over a bad file gives all=1, so nothing in the bad contents was
        // counted.
        EXPECT_EQ(read->all, 1);
        bool keptAside = false;
        // The bad text must survive byte for byte in a file whose name starts with
        // "widget_reload.json.corrupt-". The rest of that name is not checked.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.path().filename().string().starts_with("widget_reload.json.corrupt-") && vt::readText(entry.path()) == bad)
                keptAside = true;
        EXPECT_TRUE(keptAside);
        // Empties the folder so the next input's set-aside copy cannot be mistaken for this one's.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove(entry.path());
    }
}

// A kind that was never reloaded reads as zero, not as a failure.
TEST(RecordingWidgetCenter, CountsReloadsPerKind) {
    platform::RecordingWidgetCenter center;
    center.reloadAllTimelines();
    center.reloadTimelines("DueCardWidget");
    EXPECT_EQ(center.allReloads(), 1);
    EXPECT_EQ(center.reloads("DueCardWidget"), 1);
    EXPECT_EQ(center.reloads("Other"), 0);
}

// The same checks run once per watching mode. start reports the mode it actually used, and the
// test requires that mode to be the one it asked for.
TEST(WidgetReloadWatcher, TellsTheHostWhatMovedWithInotifyAndByPolling) {
    for (auto mode : {WidgetReloadWatcher::Mode::inotify, WidgetReloadWatcher::Mode::polling}) {
        SCOPED_TRACE(mode == WidgetReloadWatcher::Mode::inotify ? "inotify" : "polling");
        TempFolder folder;
        const auto file = folder / "group" / "widget_reload.json";
        FileWidgetCenter center(file);
        center.reloadAllTimelines();  // before the watcher: the baseline, not a reload

        std::mutex mutex;
        std::condition_variable heard;
        std::vector<WidgetReload> reloads;
        WidgetReloadWatcher watcher(
            file,
            [&](const WidgetReload& reload) {
                std::lock_guard lock(mutex);
                reloads.push_back(reload);
                heard.notify_all();
            },
            10ms);
        auto started = watcher.start(mode);
        ASSERT_TRUE(started);
        EXPECT_EQ(*started, mode);
        // Blocks until at least `count` notices have arrived, for ten seconds at most. On timeout
        // it returns false, which fails the ASSERT instead of hanging the test.
        auto waitFor = [&](std::size_t count) {
            std::unique_lock lock(mutex);
            return heard.wait_for(lock, 10s, [&] { return reloads.size() >= count; });
        };

        // A kind reload must come through as a notice with all false that names only that kind;
        // the whole reload after it must come through with all true.
        center.reloadTimelines("DueCardWidget");
        ASSERT_TRUE(waitFor(1));
        center.reloadAllTimelines();
        ASSERT_TRUE(waitFor(2));
        // After the watcher stops, exactly two notices are required: none for the baseline write
        // and none repeated.
        watcher.stop();

        std::lock_guard lock(mutex);
        ASSERT_EQ(reloads.size(), 2u);
        EXPECT_FALSE(reloads[0].all);
        EXPECT_EQ(reloads[0].kinds, std::vector<std::string>{"DueCardWidget"});
        EXPECT_TRUE(reloads[1].all);
    }
}
