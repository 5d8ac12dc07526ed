#include "passive/PassiveScheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>

#include "Cards.h"
#include "TestRuntime.h"
#include "system/DateCoding.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using runtime::WallTime;

namespace {

WallTime wallAt(const char* iso) { return *platform::parseIso8601(iso, platform::Fraction::without); }

Card card(const char* key) {
    return vt::makeCard(key, key, key);  // never reviewed: the due order keeps the order given
}

DueQueue queueOf(std::initializer_list<const char*> keys) {
    DueQueue queue;
    for (const char* key : keys) queue.cards.push_back(card(key));
    return queue;
}

// A scheduler in Tokyo (UTC + 9 all year) on the test's manual clock, recording what it hands out.
struct SchedulerFixture {
    vt::TestRuntime runtime;
    std::mutex mutex;
    std::vector<std::string> shown;
    DueQueue queue;
    std::shared_ptr<PassiveScheduler> scheduler;

    explicit SchedulerFixture(PassiveConfig config = {}, DueQueue cards = queueOf({"A", "B", "C"}),
                              WallTime start = wallAt("2026-01-15T10:00:00+09:00"))
        : runtime(start), queue(std::move(cards)) {
        scheduler = PassiveScheduler::create(
            config, queue,
            [this](const Card& c) {
                std::lock_guard lock(mutex);
                shown.push_back(c.itemKey);
            },
            {.timers = &runtime.loop(), .calendar = platform::Calendar::inZone("Asia/Tokyo").value()});
    }

    std::vector<std::string> cards() {
        std::lock_guard lock(mutex);
        return shown;
    }
    // Returns once whatever the scheduler was given before (a wake-up's tick included) has run: its
    // operations run in the order they were called, and giving it the same queue changes nothing.
    void settle() { scheduler->setQueue(queue).get(); }
    void tick(const char* when) { scheduler->tick(wallAt(when)).get(); }
};

using Shown = std::vector<std::string>;

}  // namespace

TEST(PassiveScheduler, TicksRotateThroughTheDueOrder) {
    SchedulerFixture f;
    for (const char* when : {"2026-01-15T10:00:00+09:00", "2026-01-15T10:15:00+09:00", "2026-01-15T10:30:00+09:00",
                             "2026-01-15T10:45:00+09:00"})
        f.tick(when);
    EXPECT_EQ(f.cards(), (Shown{"A", "B", "C", "A"}));  // all shown: the rotation starts again
}

TEST(PassiveScheduler, OnlyInsideTheWindow) {
    SchedulerFixture f;
    f.tick("2026-01-15T22:00:00+09:00");  // the end hour is outside
    f.tick("2026-01-15T07:59:59+09:00");
    EXPECT_EQ(f.cards(), Shown{});
    f.tick("2026-01-15T08:00:00+09:00");  // the start hour is inside
    f.tick("2026-01-15T21:59:59+09:00");
    EXPECT_EQ(f.cards(), (Shown{"A", "B"}));
    EXPECT_TRUE(f.scheduler->inActiveHours(wallAt("2026-01-15T08:00:00+09:00")));
    EXPECT_FALSE(f.scheduler->inActiveHours(wallAt("2026-01-15T22:00:00+09:00")));

    PassiveConfig off;
    off.enabled = false;
    f.scheduler->setConfig(off).get();
    f.tick("2026-01-15T12:00:00+09:00");
    EXPECT_EQ(f.cards(), (Shown{"A", "B"}));
}

TEST(PassiveScheduler, TheDailyCapRestartsWithTheDay) {
    PassiveConfig config;
    config.dailyCap = 2;
    SchedulerFixture f(config);
    f.tick("2026-01-15T10:00:00+09:00");
    f.tick("2026-01-15T10:15:00+09:00");
    f.tick("2026-01-15T10:30:00+09:00");
    EXPECT_EQ(f.cards(), (Shown{"A", "B"}));
    f.tick("2026-01-16T07:00:00+09:00");  // a new day, before its window
    f.tick("2026-01-16T08:00:00+09:00");  // the next card, not the first: shown keys outlive the day
    EXPECT_EQ(f.cards(), (Shown{"A", "B", "C"}));
}

TEST(PassiveScheduler, ANewQueueKeepsTheKeysStillInIt) {
    SchedulerFixture f;
    for (int i = 0; i < 3; ++i) f.tick("2026-01-15T10:00:00+09:00");
    f.scheduler->setQueue(queueOf({"B", "C", "D"})).get();  // A left; B and C stay shown
    f.tick("2026-01-15T11:00:00+09:00");
    f.tick("2026-01-15T11:15:00+09:00");
    EXPECT_EQ(f.cards(), (Shown{"A", "B", "C", "D", "B"}));

    f.scheduler->setQueue(DueQueue{}).get();
    f.tick("2026-01-15T11:30:00+09:00");  // an empty queue hands out nothing
    EXPECT_EQ(f.cards().size(), 5u);
}

TEST(PassiveScheduler, TheLoopWakesEveryIntervalUntilStopped) {
    PassiveConfig config;
    config.intervalSeconds = 60;
    SchedulerFixture f(config);
    f.scheduler->schedule().get();
    f.runtime.advance(59s);
    f.settle();
    EXPECT_EQ(f.cards(), Shown{});
    f.runtime.advance(1s);
    f.settle();
    EXPECT_EQ(f.cards(), Shown{"A"});
    f.runtime.advance(120s);  // two wake-ups
    f.settle();
    EXPECT_EQ(f.cards(), (Shown{"A", "B", "C"}));

    f.scheduler->stop().get();
    EXPECT_EQ(f.runtime.loop().pendingTimers(), 0u);
    f.runtime.advance(10min);
    f.settle();
    EXPECT_EQ(f.cards().size(), 3u);
}

TEST(PassiveScheduler, SnoozeHoldsTheLoopForItsMinutes) {
    PassiveConfig config;
    config.intervalSeconds = 60;
    SchedulerFixture f(config);
    f.scheduler->schedule().get();
    f.runtime.advance(60s);
    f.settle();
    ASSERT_EQ(f.cards(), Shown{"A"});

    f.scheduler->snooze(5).get();
    f.runtime.advance(5min - 1s);
    f.settle();
    EXPECT_EQ(f.cards(), Shown{"A"});
    f.runtime.advance(1s);  // the snooze ends: the loop starts again, one interval from now
    f.settle();
    EXPECT_EQ(f.cards(), Shown{"A"});
    f.runtime.advance(60s);
    f.settle();
    EXPECT_EQ(f.cards(), (Shown{"A", "B"}));

    // Minutes whose seconds leave the 64-bit range wait (a century) instead of overflowing.
    f.scheduler->snooze(std::numeric_limits<std::int64_t>::max()).get();
    EXPECT_EQ(f.runtime.loop().pendingTimers(), 1u);
    f.runtime.advance(24h * 365);
    f.settle();
    EXPECT_EQ(f.cards().size(), 2u);
}

TEST(PassiveScheduler, NoLoopBelowOneSecondAndNoTimerAfterTheObject) {
    PassiveConfig config;
    config.intervalSeconds = 0;
    SchedulerFixture f(config);
    f.scheduler->schedule().get();
    EXPECT_EQ(f.runtime.loop().pendingTimers(), 0u);  // a zero interval would wake without pause

    config.intervalSeconds = 60;
    f.scheduler->setConfig(config).get();
    EXPECT_EQ(f.runtime.loop().pendingTimers(), 1u);
    f.scheduler.reset();
    EXPECT_EQ(f.runtime.loop().pendingTimers(), 0u);
    f.runtime.advance(10min);
    EXPECT_EQ(f.cards(), Shown{});
}
