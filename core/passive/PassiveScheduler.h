#pragma once
// PassiveScheduler: passive cards shown while the process runs, without notifications. Every
// intervalSeconds it wakes and, inside the day's window [startHour, endHour) (the hour of the wall
// clock in its calendar) and under dailyCap, hands the first card of the due order that it has not
// shown yet to onCard; when every card has been shown the rotation starts again. The count of the
// day restarts when the calendar's day changes; the shown keys do not.
//
// An "actor": its state lives on its own runtime::SerialExecutor, and each operation runs there in
// the order called. Every operation answers a future that is ready once it has run (the caller may
// wait on it or drop it). onCard is called on the executor, from a pool thread.
//
// The wake-up loop is one timer on the run loop given at creation (the main actor's by default, so
// its clock is the injected one; tests advance a manual clock): when it fires, the next one is armed
// at once and the tick, dated at that moment, goes to the executor. A stopped, rescheduled or snoozed
// loop never wakes again: each timer belongs to one generation of the loop and a later one voids it.
// An interval below 1 second starts no loop (as the notification schedule treats it). Delays longer
// than a century (an interval, or a snooze's minutes × 60) wait a century rather than overflow the
// clock. Nothing is handed out after the object is gone: its destructor cancels the timer, and the
// timer holds it weakly anyway.
// Thread safety: any thread; config() reads a copy under a lock.

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "models/Card.h"
#include "passive/PassiveConfig.h"
#include "runtime/BackgroundPool.h"
#include "runtime/RunLoop.h"
#include "scheduling/DueQueue.h"
#include "system/Calendar.h"

namespace velmarin {

// What a scheduler runs on; each member left empty takes the process's own.
struct PassiveSchedulerEnvironment {
    runtime::RunLoop* timers = nullptr;          // none: the main actor's loop
    runtime::BackgroundPool* pool = nullptr;     // none: the shared pool
    std::optional<platform::Calendar> calendar;  // none: Calendar::current()
};

class PassiveScheduler : public std::enable_shared_from_this<PassiveScheduler> {
    struct Passkey {};

public:
    using OnCard = std::function<void(const Card&)>;

    using Environment = PassiveSchedulerEnvironment;

    // Starts nothing. The day counted is the calendar's today on the timers' clock.
    static std::shared_ptr<PassiveScheduler> create(PassiveConfig config, DueQueue queue, OnCard onCard,
                                                    Environment environment = {});
    PassiveScheduler(Passkey, PassiveConfig config, DueQueue queue, OnCard onCard, Environment environment);
    ~PassiveScheduler();
    PassiveScheduler(const PassiveScheduler&) = delete;
    PassiveScheduler& operator=(const PassiveScheduler&) = delete;

    PassiveConfig config() const;
    // Whether the hour of `time` lies in the window of the current settings.
    bool inActiveHours(runtime::WallTime time) const;

    // Replaces the cards; keeps as shown only the keys still among them.
    std::future<void> setQueue(DueQueue queue);
    // Replaces the settings; enabled: schedule(), else stop().
    std::future<void> setConfig(PassiveConfig config);
    // Restarts the loop (when enabled): the next wake-up comes one interval from now.
    std::future<void> schedule();
    std::future<void> stop();
    // No wake-up for `minutes` (none below 0), then schedule().
    std::future<void> snooze(std::int64_t minutes);
    // One wake-up at `now`; the loop calls it, and so may anyone.
    std::future<void> tick(runtime::WallTime now);

private:
    enum class Wake { tick, restartLoop };

    template <class Work>
    std::future<void> run(Work work);
    // On the executor.
    void scheduleNow();
    void stopNow();
    void tickNow(runtime::WallTime now);
    // With mutex_ held.
    void scheduleLocked();
    void stopLocked();
    void armLocked(runtime::Duration delay, Wake wake);
    // On the timers' loop.
    void fired(std::uint64_t generation, Wake wake);

    // Constant after construction.
    const OnCard onCard_;
    runtime::RunLoop& timers_;
    const platform::Calendar calendar_;
    runtime::SerialExecutor executor_;
    // Guarded by mutex_: the settings and the loop, which the timers' thread reads as well.
    mutable std::mutex mutex_;
    PassiveConfig config_;
    runtime::TimerHandle timer_;
    std::uint64_t generation_ = 0;  // one per loop started; a stop or restart voids the older ones
    // On the executor only.
    DueQueue queue_;
    std::int64_t shownToday_ = 0;
    runtime::WallTime day_;
    std::set<std::string> shownKeys_;
};

}  // namespace velmarin
