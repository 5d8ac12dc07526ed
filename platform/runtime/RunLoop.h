#pragma once
// RunLoop: one thread's queue of work and timers; the main actor is the run loop installed as main.
// Work posted runs in order of posting. Timers fire in order of their due time on the loop's clock
// (ties in order of creation), never before it, and never once cancelled.
// run() serves the loop on the calling thread until stop(); tests instead call runUntilIdle(),
// advance() (manual clock: moves virtual time from timer to timer) and runUntil() (waits for work
// posted by other threads).
// Spawned tasks (Task.h's spawn) belong to the loop they were spawned on until they finish. end() ends
// the loop for good: the tasks still waiting (on time, on the pool, on a reply) are destroyed, which
// ends them and frees their frames and everything they hold; the work and timers queued are dropped
// unrun, and so is whatever is posted later. The destructor ends the loop if nobody did.
// Thread safety: post, after, stop and TimerHandle::cancel from any thread; the rest from the loop's thread.

#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/Cancellation.h"
#include "runtime/Clock.h"

namespace velmarin::runtime {

class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(CancellationToken token) : token_(std::move(token)), armed_(true) {}
    // The timer does not fire after this returns (when called on the loop's thread; from another
    // thread a firing already under way completes).
    void cancel() const { if (armed_) token_.cancel(); }
    // True while the timer waits to fire: not cancelled and not yet fired.
    bool isActive() const { return armed_ && !token_.isCancelled(); }

private:
    CancellationToken token_;
    bool armed_ = false;
};

class RunLoop {
public:
    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() const { return clock_; }

    void post(std::function<void()> work);
    TimerHandle after(Duration delay, std::function<void()> work);

    // Serves until stop(); a stop asked before run() ends the next run at once.
    void run();
    void stop();

    // Runs posted work and the timers already due, until none is left. Returns how many ran.
    std::size_t runUntilIdle();
    // Manual clock only: moves time forward by `by`, stopping at each timer's due time to fire it.
    void advance(Duration by);
    // Serves posted work (from any thread) until done() holds or `timeout` of real time passes.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    bool isCurrentThread() const;
    std::size_t pendingTimers() const;

    void end();
    // A spawned task's frame, held from its spawn until it finishes (forget) or the loop ends.
    void adopt(std::coroutine_handle<> task);
    void forget(std::coroutine_handle<> task);

    // Called on the loop's thread after each piece of work (posted or timer) has run: the UI host
    // re-renders there. Add and remove on the loop's thread; an observer may remove itself.
    std::uint64_t addTurnObserver(std::function<void()> observer);
    void removeTurnObserver(std::uint64_t id);

private:
    struct Timer {
        std::function<void()> work;
        CancellationToken token;
    };
    using TimerKey = std::pair<ContinuousTime, std::uint64_t>;

    bool runOne(std::unique_lock<std::mutex>& lock);
    std::optional<ContinuousTime> nextDueLocked() const;

    Clock& clock_;
    const bool manual_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> posted_;
    std::map<TimerKey, Timer> timers_;
    std::uint64_t nextTimerId_ = 0;
    bool stopping_ = false;
    bool ended_ = false;
    std::unordered_set<void*> tasks_;  // loop thread only: frame addresses of spawned tasks
    std::thread::id owner_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> turnObservers_;  // loop thread only
    std::uint64_t nextObserverId_ = 0;
};

}  // namespace velmarin::runtime
