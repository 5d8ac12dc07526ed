/*
 * Checks the main actor's run loop and its helpers on the test runtime, whose manual clock moves
 * only when the test advances it. Timers scheduled with MainActor::after fire in due order during
 * an advance, and posted jobs run in order when the loop is served. A RunLoop on the system clock
 * checks that a stop asked for before run() ends that run. A Debouncer restarts its wait on each
 * schedule, and a ManualClock lets wall time jump while continuous time stays put.
 */
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "TestRuntime.h"
#include "runtime/Clock.h"
#include "runtime/RunLoop.h"
#include "runtime/Debouncer.h"

using namespace std::chrono_literals;
using velmarin::runtime::Debouncer;
using velmarin::runtime::MainActor;
using velmarin::testing::TestRuntime;

TEST(RunLoop, TimersFireInDueOrderAtTheirTimeAndCancelledOnesNever) {
    TestRuntime runtime;
    std::vector<std::string> fired;
    auto start = runtime.clock().continuousNow();
    std::vector<std::chrono::nanoseconds> firedAt;
    // record returns a closure that keeps its own copy of the name and logs it with the continuous
    // time elapsed since start, so each firing can be checked against its due time.
    auto record = [&](std::string name) {
        return [&, name] {
            fired.push_back(name);
            firedAt.push_back(runtime.clock().continuousNow() - start);
        };
    };
    // Scheduled out of due order, so the result shows sorting by due time rather than by creation.
    MainActor::after(3s, record("c"));
    MainActor::after(1s, record("a"));
    auto cancelled = MainActor::after(2s, record("never"));
    MainActor::after(1s, record("a2"));  // same due time: order of creation
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isActive());

    // 999ms is one short of the earliest due time of 1s, so nothing may fire yet.
    runtime.advance(999ms);
    EXPECT_TRUE(fired.empty());
    // The clock now stands at 5.999s, past every due time. "a" and "a2" are both due at 1s, "c" at
    // 3s.
    runtime.advance(5s);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "a2", "c"}));
    // The callbacks read the clock as they run, so each sees its own due time, not the end of the
    // advance.
    EXPECT_EQ(firedAt, (std::vector<std::chrono::nanoseconds>{1s, 1s, 3s}));
    EXPECT_EQ(runtime.loop().pendingTimers(), 0u);
}

TEST(RunLoop, TimerScheduledByATimerFiresWithinTheSameAdvance) {
    TestRuntime runtime;
    int ticks = 0;
    // tick captures itself by reference, and each run schedules the next one 100ms later until
    // ticks reaches 5.
    std::function<void()> tick = [&] {
        if (++ticks < 5) MainActor::after(100ms, tick);
    };
    MainActor::after(100ms, tick);
    // Ticks are due at 100, 200 and 300ms, and the fourth at 400ms lies past 350ms. Three ticks
    // means timers made during the advance still fire within it.
    runtime.advance(350ms);
    EXPECT_EQ(ticks, 3);
    // The fourth and fifth ticks come at 400 and 500ms; the fifth schedules nothing more.
    runtime.advance(1s);
    EXPECT_EQ(ticks, 5);
}

TEST(RunLoop, PostedWorkRunsInOrderAndWorkFromOtherThreadsArrives) {
    TestRuntime runtime;
    std::vector<int> order;
    MainActor::post([&] { order.push_back(1); });
    MainActor::post([&] { order.push_back(2); MainActor::post([&] { order.push_back(3); }); });
    // The count includes the job posted from inside the second one, which runs in the same call.
    EXPECT_EQ(runtime.runUntilIdle(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    bool arrived = false;
    // isCurrent is read inside the posted job, so arrived is true only when the job ran on the
    // loop's own thread.
    std::thread other([&] { MainActor::post([&] { arrived = MainActor::isCurrent(); }); });
    EXPECT_TRUE(runtime.runUntil([&] { return arrived; }));
    other.join();
}

// A stop signal taken just before the loop starts serving must still end it (it used to hang there).
TEST(RunLoop, AStopAskedBeforeRunEndsThatRunAndOnlyThatOne) {
    // A real loop on the system clock rather than the test runtime, so run() truly waits for work.
    velmarin::runtime::RunLoop loop(velmarin::runtime::SystemClock::shared());
    loop.stop();
    std::promise<void> finished;
    std::thread guard([&loop, done = finished.get_future()] {
        // A forgotten stop would leave run() waiting: end it so the test fails, not hangs.
        if (done.wait_for(5s) == std::future_status::timeout) loop.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    loop.run();
    // Returning well under a second shows the early stop ended the run, not the guard's stop after
    // 5s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

    // The stop was taken: the next run serves until it is stopped again.
    bool ran = false;
    // The job stops the loop from inside, so this run can only end after the job has run.
    loop.post([&] { ran = true; loop.stop(); });
    loop.run();
    EXPECT_TRUE(ran);
    // Lets the guard finish without stopping the loop.
    finished.set_value();
    guard.join();
}

TEST(Debouncer, ANewerScheduleRestartsTheWaitAndFiresOnce) {
    TestRuntime runtime;
    Debouncer debounce(4s);
    std::vector<int> runs;
    debounce.schedule([&] { runs.push_back(1); });
    runtime.advance(3s);
    // Comes 3s after the first schedule and replaces its closure, so only 2 may ever run.
    debounce.schedule([&] { runs.push_back(2); });
    runtime.advance(3s);
    EXPECT_TRUE(runs.empty()) << "the second schedule must restart the four seconds";
    EXPECT_TRUE(debounce.isPending());
    // Now 7s in, which is four seconds after the second schedule.
    runtime.advance(1s);
    EXPECT_EQ(runs, std::vector<int>{2});
    EXPECT_FALSE(debounce.isPending());
    runtime.advance(1min);
    EXPECT_EQ(runs, std::vector<int>{2});
}

TEST(ManualClock, WallTimeCanJumpWhileContinuousTimeDoesNot) {
    velmarin::runtime::ManualClock clock;
    auto continuous = clock.continuousNow();
    // Only the wall clock moves back a day; continuous time is untouched.
    clock.setWall(clock.wallNow() - 24h);
    EXPECT_EQ(clock.continuousNow(), continuous);
    clock.advance(1s);
    EXPECT_EQ(clock.continuousNow() - continuous, 1s);
    // The wall clock started at defaultStart, jumped back 24h, then moved 1s together with
    // continuous time.
    EXPECT_EQ(clock.wallNow(), velmarin::runtime::ManualClock::defaultStart() - 24h + 1s);
}
