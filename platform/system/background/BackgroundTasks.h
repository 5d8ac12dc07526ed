#pragma once
// Background tasks: work the system lets the application do now and then while it is not in front.
// The application registers one launch handler per task identifier and submits app-refresh requests,
// each with an earliest begin date; a request replaces the pending one of its identifier. When the
// system runs a request, it hands the handler an AppRefreshTask, which the handler must complete with
// setTaskCompleted(success) before the task's time is up; when time runs out the task expires and its
// expiration handler runs.
//
// AppRefreshTask: the first setTaskCompleted decides the task's result. A later call is a fault of
// the caller: it is logged and changes nothing, and completionCalls() keeps count so tests catch it.
// expire() (the scheduler's) runs the expiration handler at most once, and only on a task not yet
// completed; a handler set on a task that expired before it was set runs at once. Thread safety: any thread; handlers run outside the lock.
//
// BackgroundTaskScheduler: the interface the application uses. Implementations: BackgroundTaskRunner
// (BackgroundTaskRunner.h) runs tasks while the program runs; FakeBackgroundTaskScheduler (tests)
// records and fires them on demand.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Clock.h"
#include "system/Error.h"

namespace velmarin::platform {

struct AppRefreshRequest {
    std::string identifier;
    // None: as soon as the system sees fit.
    std::optional<runtime::WallTime> earliestBeginDate;
    friend bool operator==(const AppRefreshRequest&, const AppRefreshRequest&) = default;
};

class AppRefreshTask {
public:
    explicit AppRefreshTask(std::string identifier) : identifier_(std::move(identifier)) {}
    AppRefreshTask(const AppRefreshTask&) = delete;
    AppRefreshTask& operator=(const AppRefreshTask&) = delete;

    const std::string& identifier() const { return identifier_; }

    void setExpirationHandler(std::function<void()> handler);
    void setTaskCompleted(bool success);

    // The result of the first completion; none while the task runs.
    std::optional<bool> result() const;
    std::size_t completionCalls() const;
    bool isExpired() const;

    // The system's side: time is up. Runs the expiration handler unless the task is completed.
    void expire();

private:
    const std::string identifier_;
    // Guarded by mutex_.
    mutable std::mutex mutex_;
    std::function<void()> expirationHandler_;
    std::optional<bool> result_;
    std::size_t completionCalls_ = 0;
    bool expired_ = false;
};

class BackgroundTaskScheduler {
public:
    using LaunchHandler = std::function<void(std::shared_ptr<AppRefreshTask>)>;

    virtual ~BackgroundTaskScheduler() = default;

    // False when the identifier has a handler already; the first one stays.
    virtual bool registerLaunchHandler(const std::string& identifier, LaunchHandler handler) = 0;
    // Replaces the identifier's pending request. Fails ("unregistered") for an identifier no handler
    // was registered for: such a request could never run.
    virtual Expected<void> submit(AppRefreshRequest request) = 0;
    // The pending requests, one per identifier, by identifier.
    virtual std::vector<AppRefreshRequest> pendingRequests() const = 0;
};

// Records registrations and requests; fire() runs an identifier's handler the way the system would,
// whether or not a request is pending, and consumes the pending request.
class FakeBackgroundTaskScheduler final : public BackgroundTaskScheduler {
public:
    bool registerLaunchHandler(const std::string& identifier, LaunchHandler handler) override;
    Expected<void> submit(AppRefreshRequest request) override;
    std::vector<AppRefreshRequest> pendingRequests() const override;

    // Every registration asked for, accepted or not, in order.
    const std::vector<std::string>& registrations() const { return registrations_; }
    // Every request submitted, in order.
    const std::vector<AppRefreshRequest>& submissions() const { return submissions_; }
    // The task handed to the handler; none when no handler is registered.
    std::shared_ptr<AppRefreshTask> fire(const std::string& identifier);

private:
    std::vector<std::string> registrations_;
    std::vector<std::pair<std::string, LaunchHandler>> handlers_;
    std::vector<AppRefreshRequest> submissions_;
    std::vector<AppRefreshRequest> pending_;
};

}  // namespace velmarin::platform
