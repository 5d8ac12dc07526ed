/*
 * Tests of RepeatingTimer on the test runtime's clock: it calls its work every interval with the
 * time each firing was scheduled for, keeps its schedule when the loop runs late, and stops on
 * stop() or when destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestRuntime.h"
#include "runtime/RepeatingTimer.h"

using namespace std::chrono_literals;
using velmarin::runtime::ContinuousTime;
using velmarin::runtime::Duration;
using velmarin::runtime::RepeatingTimer;
using velmarin::testing::TestRuntime;

namespace {
// Offsets from `start` of the scheduled times a timer handed out.
std::vector<Duration> offsets(const std::vector<ContinuousTime>& times, ContinuousTime start) {
    std::vector<Duration> out;
    // Each offset is a fired time minus start, so 50ms means the first scheduled firing.
    for (auto t : times) out.push_back(t - start);
    return out;
}
}  // namespace

TEST(RepeatingTimer, FiresEveryIntervalWithItsScheduledTimeUntilStopped) {
    TestRuntime runtime;
    const ContinuousTime start = runtime.clock().continuousNow();
    std::vector<ContinuousTime> fired;
    RepeatingTimer timer{50ms, [&](ContinuousTime at) { fired.push_back(at); }};
    timer.start();
    runtime.advance(49ms);
    EXPECT_TRUE(fired.empty());
    // 49 + 151 = 200 ms in all, which gives firings at 50, 100, 150 and 200 ms.
    runtime.advance(151ms);
    EXPECT_EQ(offsets(fired, start), (std::vector<Duration>{50ms, 100ms, 150ms, 200ms}));
    timer.stop();
    runtime.advance(1s);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_FALSE(timer.isRunning());
}

TEST(RepeatingTimer, ALateFiringKeepsTheScheduleAndSkipsWhatWasMissed) {
    TestRuntime runtime;
    const ContinuousTime start = runtime.clock().continuousNow();
    std::vector<ContinuousTime> fired;
    RepeatingTimer timer{50ms, [&](ContinuousTime at) { fired.push_back(at); }};
    timer.start();
    // The loop is busy for 175 ms: one late firing, then the schedule goes on at 200 ms.
    runtime.clock().advance(175ms);
    runtime.runUntilIdle();
    EXPECT_EQ(offsets(fired, start), (std::vector<Duration>{50ms}));
    runtime.advance(25ms);
    EXPECT_EQ(offsets(fired, start), (std::vector<Duration>{50ms, 200ms}));
}

TEST(RepeatingTimer, StopFromItsOwnWorkAndDestructionEndTheFirings) {
    TestRuntime runtime;
    int fired = 0;
    RepeatingTimer* self = nullptr;
    RepeatingTimer timer{50ms, [&](ContinuousTime) {
                             // self is set before start(), so the second firing stops its own
                             // timer from inside its work.
                             if (++fired == 2) self->stop();
                         }};
    self = &timer;
    timer.start();
    runtime.advance(1s);
    EXPECT_EQ(fired, 2);

    int other = 0;
    auto owned = std::make_unique<RepeatingTimer>(50ms, [&](ContinuousTime) { ++other; });
    owned->start();
    runtime.advance(60ms);
    // At 60 ms the timer has fired once, at 50 ms, and destroying it must cancel the firing due at
    // 100 ms.
    owned.reset();
    runtime.advance(1s);
    EXPECT_EQ(other, 1);
}
