#include <gtest/gtest.h>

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
