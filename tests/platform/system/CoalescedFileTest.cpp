/*
 * Tests CoalescedFile, which holds the latest contents handed to write and puts them on disk once
 * kDelay has passed on the test runtime's clock. The disk write itself runs on the shared
 * BackgroundPool. The tests move the clock with TestRuntime::advance and then poll for the result,
 * since nothing signals that the write has finished. flushAll and the destructor write whatever
 * still waits at once, and DefaultsStore handles on one file share a single pending store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TempFolder.h"
#include "TestRuntime.h"
#include "runtime/BackgroundPool.h"
#include "system/CoalescedFile.h"
#include "system/DefaultsStore.h"

using namespace velmarin;
using namespace std::chrono_literals;
using platform::CoalescedFile;
using velmarin::testing::TempFolder;
using velmarin::testing::TestRuntime;
using velmarin::testing::readText;

namespace {
// The write runs on the pool and tells the main actor nothing: the test looks until it is done.
bool eventually(const std::function<bool()>& done) {
    // Up to 5000 tries of 1 ms, about five seconds; the call after the loop gives done one last
    // look.
    for (int tries = 0; tries < 5000; ++tries) {
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return done();
}
// An idle pool means the write task has finished, so isWaiting can then be checked without racing
// it.
bool poolIdle() { return velmarin::runtime::BackgroundPool::shared().idle(); }
}  // namespace

TEST(CoalescedFile, TheLatestContentsAreWrittenOnceTheDelayHasPassed) {
    TestRuntime runtime;
    TempFolder folder;
    const auto file = folder / "settings.json";
    CoalescedFile writer(file);

    writer.write("1");
    // Two writes before the delay leave only the second one pending.
    writer.write("2");
    runtime.advance(CoalescedFile::kDelay - 1ms);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written before the delay";
    EXPECT_TRUE(writer.isWaiting());

    // A write during the wait does not restart it: after kDelay - 1 ms plus this 1 ms, "3" is on
    // disk, so the delay counts from the first pending write.
    writer.write("3");
    runtime.advance(1ms);
    EXPECT_TRUE(eventually([&] { return readText(file) == "3"; })) << readText(file);
    EXPECT_TRUE(eventually(poolIdle));
    EXPECT_FALSE(writer.isWaiting());

    // A change after a write waits a new delay of its own.
    writer.write("4");
    runtime.advance(CoalescedFile::kDelay - 1ms);
    EXPECT_EQ(readText(file), "3");
    runtime.advance(1ms);
    EXPECT_TRUE(eventually([&] { return readText(file) == "4"; })) << readText(file);
}

TEST(CoalescedFile, NothingWaitingIsLostWhenTheProgramEnds) {
    TestRuntime runtime;
    TempFolder folder;
    {
        CoalescedFile kept(folder / "kept.json");
        CoalescedFile dropped(folder / "dropped.json");
        kept.write("kept");
        dropped.write("dropped");
        // The programs' end: every file still waiting, without the clock moving.
        CoalescedFile::flushAll();
        EXPECT_EQ(readText(folder / "kept.json"), "kept");
        EXPECT_EQ(readText(folder / "dropped.json"), "dropped");

        // This change is pending again after the flush, so only the destructor at the block's end
        // can write it.
        kept.write("changed last");
    }
    EXPECT_EQ(readText(folder / "kept.json"), "changed last") << "the destructor writes what waits";
    // The timers of the writes above fire on files that are gone.
    runtime.advance(CoalescedFile::kDelay);
    EXPECT_TRUE(eventually(poolIdle));
    // The stale timers must not bring back older contents.
    EXPECT_EQ(readText(folder / "kept.json"), "changed last");
}

TEST(CoalescedFile, DefaultsOfOneFileAreOneStoreSoASecondOpeningSeesUnwrittenChanges) {
    TestRuntime runtime;
    TempFolder folder;
    // The path through "a/.." names the same file as the second opening, so both must resolve to
    // one shared store.
    auto first = platform::DefaultsStore::atFile(folder / "a" / ".." / "settings.json");
    first->setInteger("velmarin_daily_cards_2026-01-15", 3);
    auto second = platform::DefaultsStore::atFile(folder / "settings.json");
    EXPECT_EQ(second->integer("velmarin_daily_cards_2026-01-15"), 3);
    // The change so far lives only in the shared store's memory.
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.json")) << "written later, off the caller";
    // Releasing the last handle writes what is pending.
    first.reset();
    second.reset();
    EXPECT_NE(readText(folder / "settings.json").find("\"velmarin_daily_cards_2026-01-15\": 3"), std::string::npos);
}
