#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestRuntime.h"
#include "runtime/Task.h"
#include "system/Log.h"

using namespace std::chrono_literals;
using namespace velmarin::runtime;
using velmarin::testing::TestRuntime;

namespace {
Task<int> fetchOnPool(int value) {
    auto work = onBackground([value] { return value * 2; });
    int doubled = co_await work;
    co_return doubled + 1;
}

Task<void> sequence(std::vector<std::string>& steps) {
    steps.push_back("start");
    int value = co_await fetchOnPool(20);
    steps.push_back("fetched " + std::to_string(value) + (MainActor::isCurrent() ? " on main" : " elsewhere"));
    co_await sleepFor(4s);
    steps.push_back("slept");
}

// Tasks that wait on what a program's end cuts short, each holding a model as a sync holds its own.
Task<void> sleepsLong(std::shared_ptr<int> model) {
    co_await sleepFor(24h);
    ++*model;
}

Task<void> awaitsASleeper(std::shared_ptr<int> model) { co_await sleepsLong(model); }

Task<void> waitsOnThePool(std::shared_ptr<int> model, const std::atomic<bool>& answer) {
    auto request = onBackground([&answer] {
        while (!answer) std::this_thread::sleep_for(1ms);
        return std::string(4096, 'x');  // a reply that would land in the frame
    });
    const std::string reply = co_await request;
    *model += int(reply.size());
}

Task<void> failing() {
    auto work = onBackground([] { throw std::runtime_error("disk full"); });
    co_await work;
}
}  // namespace

TEST(Task, AwaitsPoolWorkAndSleepsOnTheMainActorClock) {
    TestRuntime runtime;
    std::vector<std::string> steps;
    spawn(sequence(steps));
    EXPECT_TRUE(steps.empty()) << "a spawned task starts on the main actor's next turn";
    ASSERT_TRUE(runtime.runUntil([&] { return steps.size() == 2; }));
    EXPECT_EQ(steps[1], "fetched 41 on main");
    runtime.advance(3999ms);
    EXPECT_EQ(steps.size(), 2u);
    runtime.advance(1ms);
    EXPECT_EQ(steps.back(), "slept");
}

TEST(Task, ExceptionFromBackgroundWorkIsLoggedWhenNobodyAwaits) {
    TestRuntime runtime;
    std::vector<std::string> logged;
    velmarin::platform::Log::setSink([&](auto, auto, std::string_view message) { logged.emplace_back(message); });
    spawn(failing());
    runtime.runUntil([&] { return !logged.empty(); });
    velmarin::platform::Log::setSink({});
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("disk full"), std::string::npos);
}

// A program that ends while a sync waits for its reply: the tasks still waiting when the loop ends are
// ended and their frames freed with all they hold, and a reply that comes later reaches no one.
TEST(Task, TasksStillWaitingWhenTheLoopEndsAreEndedAndFreed) {
    auto model = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = model;
    std::atomic<bool> answer{false};
    {
        ManualClock clock;
        RunLoop loop(clock);
        MainActor::install(&loop);
        spawn(sleepsLong(model));
        spawn(awaitsASleeper(model));
        spawn(waitsOnThePool(model, answer));
        model.reset();
        loop.runUntilIdle();
        MainActor::install(nullptr);
    }
    EXPECT_TRUE(watched.expired()) << "a task waiting at the loop's end still holds its model";

    answer = true;
    for (int tries = 0; tries < 10000 && !BackgroundPool::shared().idle(); ++tries) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(BackgroundPool::shared().idle());
}

// Ended by RunLoop::end while the main actor is still installed (the program ends its loop before its
// model goes): what is posted or timed afterwards is dropped, never run.
TEST(Task, AnEndedLoopRunsNothingMore) {
    TestRuntime runtime;
    auto model = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = model;
    spawn(sleepsLong(std::move(model)));
    runtime.runUntilIdle();
    runtime.loop().end();
    EXPECT_TRUE(watched.expired());
    bool ran = false;
    MainActor::post([&ran] { ran = true; });
    const auto timer = MainActor::after(1s, [&ran] { ran = true; });
    EXPECT_FALSE(timer.isActive());
    runtime.advance(2s);
    EXPECT_FALSE(ran);
}
