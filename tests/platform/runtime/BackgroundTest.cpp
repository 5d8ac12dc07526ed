/*
 * Tests of the runtime's background helpers: background() runs work on a pool thread and hands its
 * result to a callback on the main actor, a cancellation token can stop the work or drop its
 * result, a serial executor keeps order over a shared pool, and a pool adds threads as it needs
 * them. A result is handed back only while the TestRuntime runs its loop.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "TestRuntime.h"
#include "runtime/BackgroundPool.h"

using namespace std::chrono_literals;
using namespace velmarin::runtime;
using velmarin::testing::TestRuntime;

TEST(Background, ResultHopsBackToTheMainActor) {
    TestRuntime runtime;
    std::thread::id workThread;
    std::optional<int> result;
    bool doneOnMain = false;
    background([&] { workThread = std::this_thread::get_id(); return 42; },
               [&](int value) { result = value; doneOnMain = MainActor::isCurrent(); });
    ASSERT_TRUE(runtime.runUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_TRUE(doneOnMain);
    EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST(Background, CancelledBeforeStartSkipsWorkAndAfterwardsDropsTheResult) {
    TestRuntime runtime;
    // The pool has one thread, and the first job holds it until release is set, so the next two
    // jobs wait in the queue.
    BackgroundPool pool(1);
    std::atomic<bool> release{false};
    std::atomic<int> worked{0};
    pool.submit([&] { while (!release) std::this_thread::sleep_for(1ms); });  // holds the only thread

    CancellationToken beforeStart;
    bool delivered = false;
    background([&] { ++worked; return 1; }, [&](int) { delivered = true; }, beforeStart, pool);
    // The token is cancelled while its job still waits for the thread, so that work must never run
    // and worked stays 0.
    beforeStart.cancel();

    CancellationToken whileRunning;
    std::atomic<bool> ran{false};
    background([&] { ran = true; return 2; }, [&](int) { delivered = true; }, whileRunning, pool);
    release = true;
    while (!ran) std::this_thread::sleep_for(1ms);
    // This work has begun, and its result can reach the callback only once runUntil runs the main
    // loop, so this cancel falls between the work and the delivery.
    whileRunning.cancel();

    // Nothing ends this wait early: 100 ms gives any delivery that was not dropped time to run.
    runtime.runUntil([] { return false; }, 100ms);
    EXPECT_EQ(worked, 0);
    EXPECT_FALSE(delivered);
}

TEST(SerialExecutor, JobsRunOneAtATimeInOrder) {
    BackgroundPool pool(4);
    SerialExecutor serial(pool);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> finished{0};
    for (int i = 0; i < 50; ++i) {
        serial.submit([&, i] {
            // inside counts the jobs running at once, and the sleep widens the window in which a
            // second job would be seen.
            if (++inside > 1) overlapped = true;
            std::this_thread::sleep_for(100us);
            { std::lock_guard lock(mutex); order.push_back(i); }
            --inside;
            ++finished;
        });
    }
    while (finished < 50) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(BackgroundPool, ThreadsStartAsJobsFindNoneIdleUpToThePoolsNumber) {
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::atomic<bool> fourthBeforeRelease{false};
    std::atomic<int> finished{0};
    {
        BackgroundPool pool(3);
        for (int i = 0; i < 3; ++i) {
            pool.submit([&] {
                ++inside;
                while (!release) std::this_thread::sleep_for(1ms);
                ++finished;
            });
        }
        // Three jobs hold three threads at once: each found none idle and got its own.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (inside < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(inside, 3);
        // A fourth waits for one of them: the pool holds no more than its number.
        pool.submit([&] {
            // This reads release as the job starts, so it is true only if the job ran before any
            // of the three held threads was freed.
            fourthBeforeRelease = !release;
            ++finished;
        });
        std::this_thread::sleep_for(20ms);
        release = true;
    }  // the destructor finishes what was queued
    EXPECT_FALSE(fourthBeforeRelease);
    EXPECT_EQ(finished, 4);
}
