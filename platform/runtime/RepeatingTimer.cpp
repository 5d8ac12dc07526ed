#include "runtime/RepeatingTimer.h"

#include <cassert>

#include "runtime/MainActor.h"

namespace velmarin::runtime {

struct RepeatingTimer::Schedule {
    Fire fire;
    TimerHandle pending;
    bool running = false;
};

RepeatingTimer::RepeatingTimer(Duration interval, Fire fire)
    : interval_(interval), schedule_(std::make_shared<Schedule>()) {
    assert(interval > Duration::zero());
    schedule_->fire = std::move(fire);
}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::start() {
    stop();
    schedule_ = std::make_shared<Schedule>(Schedule{schedule_->fire, {}, true});
    arm(MainActor::clock().continuousNow() + interval_);
}

void RepeatingTimer::stop() {
    schedule_->running = false;
    schedule_->pending.cancel();
}

bool RepeatingTimer::isRunning() const { return schedule_->running; }

void RepeatingTimer::arm(ContinuousTime due) {
    std::weak_ptr<Schedule> weak = schedule_;
    const Duration interval = interval_;
    // The firing re-arms itself through a copy of this function: the timer object may be gone by then.
    auto fireAt = std::make_shared<std::function<void(ContinuousTime)>>();
    *fireAt = [weak, interval, fireAt = std::weak_ptr(fireAt)](ContinuousTime scheduled) {
        auto schedule = weak.lock();
        auto self = fireAt.lock();
        if (!schedule || !schedule->running || !self) return;
        const ContinuousTime now = MainActor::clock().continuousNow();
        ContinuousTime next = scheduled + interval;
        while (next <= now) next += interval;
        schedule->pending = MainActor::after(next - now, [self, next] { (*self)(next); });
        // The work may stop or restart the timer; it runs after the next firing is armed, so a stop
        // inside it cancels that firing.
        Fire fire = schedule->fire;
        if (fire) fire(scheduled);
    };
    const ContinuousTime now = MainActor::clock().continuousNow();
    schedule_->pending = MainActor::after(due - now, [self = fireAt, due] { (*self)(due); });
}

}  // namespace velmarin::runtime
