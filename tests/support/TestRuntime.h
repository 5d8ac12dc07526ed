#pragma once
// TestRuntime: a main actor on a manual clock, installed for the life of the object. Tests move time
// with advance() (timers fire in order, nothing sleeps) and wait for pool work with runUntil().
// runTask() awaits a main-actor task the way a caller would, serving the loop until it ends.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/MainActor.h"
#include "runtime/Task.h"

namespace velmarin::testing {

class TestRuntime {
public:
    explicit TestRuntime(runtime::WallTime start = runtime::ManualClock::defaultStart());
    ~TestRuntime();

    runtime::ManualClock& clock() { return clock_; }
    runtime::RunLoop& loop() { return loop_; }
    runtime::WallTime now() const { return clock_.wallNow(); }

    void advance(runtime::Duration by) { loop_.advance(by); }
    std::size_t runUntilIdle() { return loop_.runUntilIdle(); }
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return loop_.runUntil(done, timeout);
    }

    // Runs a blocking call (a client's request to a server this test hosts) on another thread while
    // this one serves the main actor, and returns its result.
    template <class F>
    auto callOffMain(F f) {
        // The result is ready before the empty turn is posted that makes the waiting loop look again.
        using Result = decltype(f());
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        std::thread worker([f = std::move(f), promise] {
            promise->set_value(f());
            runtime::MainActor::post([] {});
        });
        EXPECT_TRUE(runUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        worker.join();
        return future.get();
    }

private:
    runtime::ManualClock clock_;
    runtime::RunLoop loop_;
};

// Runs a task the way a caller on the main actor awaits it, serving the loop until it ends.
template <class T>
T runTask(TestRuntime& runtime, runtime::Task<T> task) {
    std::optional<T> result;
    runtime::spawn([](runtime::Task<T> work, std::optional<T>& out) -> runtime::Task<void> {
        out.emplace(co_await work);
    }(std::move(task), result));
    EXPECT_TRUE(runtime.runUntil([&] { return result.has_value(); }));
    return std::move(*result);
}

inline void runTask(TestRuntime& runtime, runtime::Task<void> task) {
    bool done = false;
    runtime::spawn([](runtime::Task<void> work, bool& finished) -> runtime::Task<void> {
        co_await work;
        finished = true;
    }(std::move(task), done));
    EXPECT_TRUE(runtime.runUntil([&] { return done; }));
}

}  // namespace velmarin::testing
