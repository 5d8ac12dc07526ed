/*
 * Keeps an app-refresh task's completion, expiry and expiration handler under one mutex, and backs
 * a test scheduler that records calls and runs handlers only when fire() is called. Handlers are
 * moved out and called after the lock is released, so a handler may call setTaskCompleted without
 * deadlocking on the non-recursive mutex.
 */
#include "system/background/BackgroundTasks.h"

#include <algorithm>

#include "system/Log.h"

namespace velmarin::platform {

void AppRefreshTask::setExpirationHandler(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        // The handler is stored while the task has not expired, or once it is already completed.
        // In the completed case expire() returns early, so the handler never runs.
        if (!expired_ || result_) {
            expirationHandler_ = std::move(handler);
            return;
        }
    }
    // Time ran out before the handler reached the task (its launch hopped threads): it runs at once.
    if (handler) handler();
}

void AppRefreshTask::setTaskCompleted(bool success) {
    std::lock_guard lock(mutex_);
    ++completionCalls_;
    if (result_) {
        Log::error("background", "task " + identifier_ + " completed again; the first completion stands");
        return;
    }
    // Clearing the handler releases what it captured, since a completed task never expires.
    result_ = success;
    expirationHandler_ = nullptr;
}

std::optional<bool> AppRefreshTask::result() const {
    std::lock_guard lock(mutex_);
    return result_;
}

std::size_t AppRefreshTask::completionCalls() const {
    std::lock_guard lock(mutex_);
    return completionCalls_;
}

bool AppRefreshTask::isExpired() const {
    std::lock_guard lock(mutex_);
    return expired_;
}

void AppRefreshTask::expire() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        // A second expiry, or an expiry after completion, does nothing, so the handler runs at
        // most once.
        if (expired_ || result_) return;
        expired_ = true;
        handler = std::move(expirationHandler_);
        expirationHandler_ = nullptr;
    }
    if (handler) handler();
}

bool FakeBackgroundTaskScheduler::registerLaunchHandler(const std::string& identifier, LaunchHandler handler) {
    // Recorded before the duplicate check, so rejected registrations appear as well.
    registrations_.push_back(identifier);
    for (const auto& [known, _] : handlers_)
        if (known == identifier) return false;
    handlers_.emplace_back(identifier, std::move(handler));
    return true;
}

Expected<void> FakeBackgroundTaskScheduler::submit(AppRefreshRequest request) {
    // Recorded even when the submit then fails as unregistered.
    submissions_.push_back(request);
    const bool registered = std::any_of(handlers_.begin(), handlers_.end(),
                                        [&](const auto& entry) { return entry.first == request.identifier; });
    if (!registered) return fail("unregistered", "no launch handler for " + request.identifier);
    std::erase_if(pending_, [&](const AppRefreshRequest& old) { return old.identifier == request.identifier; });
    pending_.push_back(std::move(request));
    return {};
}

std::vector<AppRefreshRequest> FakeBackgroundTaskScheduler::pendingRequests() const {
    auto out = pending_;
    // Sorted to give the interface's by-identifier order; pending_ itself keeps submission order.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.identifier < b.identifier; });
    return out;
}

std::shared_ptr<AppRefreshTask> FakeBackgroundTaskScheduler::fire(const std::string& identifier) {
    for (const auto& [known, handler] : handlers_) {
        if (known != identifier) continue;
        std::erase_if(pending_, [&](const AppRefreshRequest& old) { return old.identifier == identifier; });
        auto task = std::make_shared<AppRefreshTask>(identifier);
        // The handler runs synchronously, so the returned task may already be completed.
        handler(task);
        return task;
    }
    return nullptr;
}

}  // namespace velmarin::platform
