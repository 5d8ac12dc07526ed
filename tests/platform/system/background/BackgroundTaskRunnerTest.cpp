/*
 * Tests BackgroundTaskRunner, which runs on the test runtime's loop and gives each task a 30 s
 * budget. Each identifier gets one launch handler. A submitted request waits until its earliest
 * date, then launches an AppRefreshTask to that handler and is removed. Submitting again for the
 * same identifier replaces the pending request. A task still running when its budget ends is
 * expired: its expiration handler runs, and the runner completes the task as failed if the handler
 * does not. For AppRefreshTask, the first completion decides the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestRuntime.h"
#include "system/background/BackgroundTaskRunner.h"

using namespace velmarin;
namespace vt = velmarin::testing;
using namespace std::chrono_literals;
using platform::AppRefreshRequest;
using platform::AppRefreshTask;
using platform::BackgroundTaskRunner;

namespace {
constexpr const char* kId = "app.velmarin.passiveRefresh";

// Runner ties a runner to a TestRuntime, whose time moves only through advance and the run calls.
// It collects every task handed to the handler.
struct Runner {
    vt::TestRuntime runtime;
    BackgroundTaskRunner runner{runtime.loop(), 30s};
    std::vector<std::shared_ptr<AppRefreshTask>> launched;

    Runner() {
        runner.registerLaunchHandler(kId, [this](std::shared_ptr<AppRefreshTask> task) { launched.push_back(task); });
    }
};
}  // namespace

TEST(BackgroundTaskRunner, RunsARequestAtItsEarliestDateAndConsumesIt) {
    Runner r;
    // Nothing runs at 899 s. The request runs at exactly 900 s, so the earliest date itself is
    // when it may run.
    ASSERT_TRUE(r.runner.submit({kId, r.runtime.now() + 900s}));
    r.runtime.advance(899s);
    EXPECT_TRUE(r.launched.empty());
    EXPECT_EQ(r.runner.pendingRequests().size(), 1u);
    r.runtime.advance(1s);
    ASSERT_EQ(r.launched.size(), 1u);
    EXPECT_EQ(r.launched[0]->identifier(), kId);
    EXPECT_TRUE(r.runner.pendingRequests().empty());
    r.runtime.advance(3600s);
    EXPECT_EQ(r.launched.size(), 1u) << "a request runs once";
}

TEST(BackgroundTaskRunner, AResubmittedRequestReplacesThePendingOne) {
    Runner r;
    ASSERT_TRUE(r.runner.submit({kId, r.runtime.now() + 60s}));
    ASSERT_TRUE(r.runner.submit({kId, r.runtime.now() + 600s}));
    // Only one request is pending per identifier, and it carries the later date.
    EXPECT_EQ(r.runner.pendingRequests(), (std::vector<AppRefreshRequest>{{kId, r.runtime.now() + 600s}}));
    r.runtime.advance(599s);
    EXPECT_TRUE(r.launched.empty()) << "the replaced date is void";
    r.runtime.advance(1s);
    EXPECT_EQ(r.launched.size(), 1u);
}

TEST(BackgroundTaskRunner, APastOrMissingDateRunsOnTheNextTurn) {
    // The two cases are no date at all and a default WallTime. Both launch on the next turn of the
    // loop.
    for (std::optional<runtime::WallTime> date : {std::optional<runtime::WallTime>{}, std::optional{runtime::WallTime{}}}) {
        Runner r;
        ASSERT_TRUE(r.runner.submit({kId, date}));
        r.runtime.runUntilIdle();
        EXPECT_EQ(r.launched.size(), 1u);
    }
}

TEST(BackgroundTaskRunner, RefusesUnregisteredIdentifiersAndSecondHandlers) {
    Runner r;
    auto refused = r.runner.submit({"app.velmarin.other", {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "unregistered");
    // A second handler for the same identifier is refused with false, and the first handler keeps
    // receiving launches.
    EXPECT_FALSE(r.runner.registerLaunchHandler(kId, [](auto) { FAIL() << "the first handler stays"; }));
    ASSERT_TRUE(r.runner.submit({kId, {}}));
    r.runtime.runUntilIdle();
    EXPECT_EQ(r.launched.size(), 1u);
}

TEST(BackgroundTaskRunner, ExpiresATaskAtTheEndOfItsBudget) {
    struct Case {
        const char* name;
        bool handlerCompletes;    // the expiration handler marks the task failed itself
        bool completedInTime;     // the work ends before the budget
        bool expected;
        std::size_t handlerRuns;
    };
    // The first two cases end failed with the handler run once. A task completed before the budget
    // ends keeps true, and its handler never runs.
    const Case cases[] = {
        {"expiration handler completes", true, false, false, 1},
        {"nobody completes: the runner does", false, false, false, 1},
        {"completed in time: no expiry", true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runner r;
        std::size_t handlerRuns = 0;
        ASSERT_TRUE(r.runner.submit({kId, {}}));
        r.runtime.runUntilIdle();
        ASSERT_EQ(r.launched.size(), 1u);
        auto task = r.launched[0];
        task->setExpirationHandler([&handlerRuns, task, c] {
            ++handlerRuns;
            if (c.handlerCompletes) task->setTaskCompleted(false);
        });
        if (c.completedInTime) task->setTaskCompleted(true);
        r.runtime.advance(29s);
        EXPECT_FALSE(task->isExpired());
        r.runtime.advance(1s);
        EXPECT_EQ(task->result(), c.expected);
        EXPECT_EQ(handlerRuns, c.handlerRuns);
        // In every case there is one completion. The runner completes a task only if nothing else
        // has, so it adds no second call after the handler.
        EXPECT_EQ(task->completionCalls(), 1u);
    }
}

TEST(AppRefreshTask, TheFirstCompletionStands) {
    AppRefreshTask task("x");
    int expiries = 0;
    task.setExpirationHandler([&] { ++expiries; });
    // A second expire does not run the handler again. expire alone also leaves the result empty.
    task.expire();
    task.expire();
    EXPECT_EQ(expiries, 1);
    EXPECT_FALSE(task.result().has_value());
    // The result stays false from the first completion, while the later true is still counted
    // below.
    task.setTaskCompleted(false);
    task.setTaskCompleted(true);
    EXPECT_EQ(task.result(), false);
    EXPECT_EQ(task.completionCalls(), 2u) << "a second completion is counted, so callers' faults show";
}

TEST(AppRefreshTask, AHandlerSetAfterExpiryRunsAtOnce) {
    AppRefreshTask task("x");
    task.expire();
    int expiries = 0;
    // A handler set after expiry runs at once, when it is set.
    task.setExpirationHandler([&] { ++expiries; });
    EXPECT_EQ(expiries, 1);
    AppRefreshTask completed("y");
    completed.setTaskCompleted(true);
    // expire on a completed task does nothing, so the handler set later never runs.
    completed.expire();
    completed.setExpirationHandler([&] { ++expiries; });
    EXPECT_EQ(expiries, 1) << "a completed task does not expire";
}
