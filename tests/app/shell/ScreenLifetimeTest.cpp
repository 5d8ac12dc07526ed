#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "TestRuntime.h"
#include "runtime/Task.h"
#include "shell/ScreenLifetime.h"

using namespace std::chrono_literals;
using namespace velmarin;
using velmarin::testing::TestRuntime;

namespace {
runtime::Task<int> slowAnswer(std::shared_ptr<bool> finished) {
    co_await runtime::sleepFor(1s);
    *finished = true;
    co_return 42;
}

struct Screen : ScreenLifetime {
    std::optional<int> shown;
};
}  // namespace

// A result lands only on a screen that still lives and whose work was not cancelled; the work itself
// always runs to its end (the model's coroutine may hold state that must settle).
TEST(ScreenLifetime, LandsOnlyWhileTheScreenLivesAndTheWorkIsWanted) {
    enum class Then { stays, closes, cancels };
    for (Then then : {Then::stays, Then::closes, Then::cancels}) {
        TestRuntime runtime;
        auto finished = std::make_shared<bool>(false);
        auto screen = std::make_unique<Screen>();
        std::optional<int>* shown = &screen->shown;
        bool landed = false;
        runtime::CancellationToken cancel;
        screen->run(slowAnswer(finished), [&landed, shown](int value) { landed = true; *shown = value; }, cancel);
        runtime.runUntilIdle();
        if (then == Then::closes) screen.reset();
        if (then == Then::cancels) cancel.cancel();
        runtime.advance(1s);
        runtime.runUntilIdle();

        EXPECT_TRUE(*finished);
        EXPECT_EQ(landed, then == Then::stays);
        if (screen) {
            EXPECT_EQ(screen->shown, then == Then::stays ? std::optional<int>(42) : std::nullopt);
        }
    }
}

// What the work is a coroutine of is held until the work ends, and let go then; detached work (a sync
// no screen waits for) holds it the same way after the screen that started it is gone.
TEST(ScreenLifetime, HoldsTheWorksOwnerUntilItEnds) {
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached ? "detached" : "run");
        TestRuntime runtime;
        auto owner = std::make_shared<int>(7);
        std::weak_ptr<int> watch = owner;
        auto finished = std::make_shared<bool>(false);
        auto screen = std::make_unique<Screen>();
        bool landed = false;
        if (detached) ScreenLifetime::detach(std::move(owner), slowAnswer(finished));
        else screen->run(std::move(owner), slowAnswer(finished), [&landed](int) { landed = true; });
        runtime.runUntilIdle();
        if (detached) screen.reset();
        EXPECT_FALSE(watch.expired());
        runtime.advance(1s);
        runtime.runUntilIdle();
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(*finished);
        EXPECT_EQ(landed, !detached);
    }
}

// An answer from outside the screen's tasks (a system sheet, a notification) acts only while the
// screen lives.
TEST(ScreenLifetime, GuardedCallbacksActOnlyWhileTheScreenLives) {
    auto screen = std::make_unique<Screen>();
    std::vector<int> heard;
    auto answer = screen->guarded([&heard](int value) { heard.push_back(value); });
    answer(1);
    screen.reset();
    answer(2);
    EXPECT_EQ(heard, std::vector<int>{1});
}
