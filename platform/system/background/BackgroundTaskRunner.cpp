/*
 * Schedules app-refresh requests on run-loop timers and launches each through its identifier's
 * registered handler, together with a budget timer that expires the task and fails it if needed.
 * submit() keeps one Pending per identifier along with its timer. launch() consumes that entry
 * before calling the handler, so a handler may submit its next request.
 */
#include "system/background/BackgroundTaskRunner.h"

#include <algorithm>

#include "system/DateCoding.h"
#include "system/Log.h"

namespace velmarin::platform {

BackgroundTaskRunner::BackgroundTaskRunner(runtime::RunLoop& loop, runtime::Duration budget)
    : loop_(loop), budget_(budget) {}

BackgroundTaskRunner::~BackgroundTaskRunner() {
    // Every pending and budget timer calls back into this runner or into its tasks, so each is
    // cancelled before the runner goes.
    for (auto& [_, pending] : pending_) pending.timer.cancel();
    for (auto& timer : budgets_) timer.cancel();
}

bool BackgroundTaskRunner::registerLaunchHandler(const std::string& identifier, LaunchHandler handler) {
    return handlers_.emplace(identifier, std::move(handler)).second;
}

Expected<void> BackgroundTaskRunner::submit(AppRefreshRequest request) {
    if (!handlers_.contains(request.identifier))
        return fail("unregistered", "no launch handler for " + request.identifier);
    runtime::Duration delay{0};
    // A past date gives a negative difference, which is clamped to zero. For example, 5 s ago
    // gives delay 0 (the next turn), and 10 s ahead gives 10 s.
    if (request.earliestBeginDate)
        delay = std::max(runtime::Duration{0}, runtime::Duration(*request.earliestBeginDate - loop_.clock().wallNow()));
    const std::string identifier = request.identifier;
    // Cancelling the replaced request's timer keeps it to one launch per identifier.
    if (auto old = pending_.find(identifier); old != pending_.end()) old->second.timer.cancel();
    auto timer = loop_.after(delay, [this, identifier] { launch(identifier); });
    Log::debug("background", identifier + " requested, not before " +
                                 (request.earliestBeginDate ? formatIso8601(*request.earliestBeginDate, Fraction::without) : "now"));
    pending_.insert_or_assign(identifier, Pending{std::move(request), timer});
    return {};
}

std::vector<AppRefreshRequest> BackgroundTaskRunner::pendingRequests() const {
    std::vector<AppRefreshRequest> out;
    for (const auto& [_, pending] : pending_) out.push_back(pending.request);
    return out;
}

void BackgroundTaskRunner::launch(const std::string& identifier) {
    pending_.erase(identifier);
    auto task = std::make_shared<AppRefreshTask>(identifier);
    // Prunes budget timers that already fired, so the list does not grow with every launch. The
    // new lambda holds the task and keeps it alive until its budget ends.
    std::erase_if(budgets_, [](const runtime::TimerHandle& timer) { return !timer.isActive(); });
    budgets_.push_back(loop_.after(budget_, [task] {
        task->expire();
        if (task->result()) return;
        Log::error("background", "task " + task->identifier() + " not completed when its time ran out; completed as failed");
        task->setTaskCompleted(false);
    }));
    handlers_.at(identifier)(task);
}

}  // namespace velmarin::platform
