#pragma once
// BackgroundTaskRunner: the background-task scheduler of a program that keeps running: each pending
// request waits on a timer of the run loop's clock until its earliest begin date (a date already past:
// the next turn); then the request is consumed, a task made, and the identifier's handler called with
// it on the loop. The task has `budget` to complete; when it has not by then it expires (its
// expiration handler runs), and a task that the expiration handler did not complete either is
// completed as failed here, with an error line, so no task is ever left running.
// Nothing survives the process: a program that starts submits its requests again. Each request is
// logged (category "background", debug) with its date.
// Thread safety: main actor (the loop's thread) only; the destructor cancels every timer.

#include <map>
#include <string>

#include "runtime/RunLoop.h"
#include "system/background/BackgroundTasks.h"

namespace velmarin::platform {

class BackgroundTaskRunner final : public BackgroundTaskScheduler {
public:
    // The time the platform grants an app refresh.
    static constexpr runtime::Duration kDefaultBudget = std::chrono::seconds(30);

    explicit BackgroundTaskRunner(runtime::RunLoop& loop, runtime::Duration budget = kDefaultBudget);
    ~BackgroundTaskRunner() override;
    BackgroundTaskRunner(const BackgroundTaskRunner&) = delete;
    BackgroundTaskRunner& operator=(const BackgroundTaskRunner&) = delete;

    bool registerLaunchHandler(const std::string& identifier, LaunchHandler handler) override;
    Expected<void> submit(AppRefreshRequest request) override;
    std::vector<AppRefreshRequest> pendingRequests() const override;

private:
    struct Pending {
        AppRefreshRequest request;
        runtime::TimerHandle timer;
    };
    void launch(const std::string& identifier);

    runtime::RunLoop& loop_;
    const runtime::Duration budget_;
    std::map<std::string, LaunchHandler> handlers_;
    std::map<std::string, Pending> pending_;
    std::vector<runtime::TimerHandle> budgets_;
};

}  // namespace velmarin::platform
