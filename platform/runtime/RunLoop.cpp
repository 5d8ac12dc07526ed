#include "runtime/RunLoop.h"

#include <cassert>
#include <optional>

namespace velmarin::runtime {

RunLoop::RunLoop(Clock& clock)
    : clock_(clock), manual_(dynamic_cast<ManualClock*>(&clock) != nullptr), owner_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() { end(); }

void RunLoop::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;  // the work goes with this call, unrun
        posted_.push_back(std::move(work));
    }
    wake_.notify_all();
}

TimerHandle RunLoop::after(Duration delay, std::function<void()> work) {
    CancellationToken token;
    {
        std::lock_guard lock(mutex_);
        if (ended_) {
            token.cancel();
            return TimerHandle{token};
        }
        auto due = clock_.continuousNow() + std::max(delay, Duration::zero());
        timers_.emplace(TimerKey{due, nextTimerId_++}, Timer{std::move(work), token});
    }
    wake_.notify_all();
    return TimerHandle{token};
}

std::optional<ContinuousTime> RunLoop::nextDueLocked() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

// Takes one piece of work that may run now (posted work first, then the earliest due timer) and runs
// it with the lock released. Cancelled timers are discarded without counting.
bool RunLoop::runOne(std::unique_lock<std::mutex>& lock) {
    std::function<void()> work;
    if (!posted_.empty()) {
        work = std::move(posted_.front());
        posted_.pop_front();
    } else {
        while (!timers_.empty()) {
            auto it = timers_.begin();
            if (it->second.token.isCancelled()) {
                timers_.erase(it);
                continue;
            }
            if (it->first.first > clock_.continuousNow()) break;
            work = std::move(it->second.work);
            it->second.token.cancel();  // fired: its handle is no longer active
            timers_.erase(it);
            break;
        }
    }
    if (!work) return false;
    lock.unlock();
    work();
    if (!turnObservers_.empty()) {
        auto observers = turnObservers_;
        for (auto& [id, observer] : observers) observer();
    }
    lock.lock();
    return true;
}

void RunLoop::run() {
    std::unique_lock lock(mutex_);
    owner_ = std::this_thread::get_id();
    // A stop asked before the loop runs (a signal just after start) ends this run: it is taken here,
    // at the end, never forgotten at the start.
    while (!stopping_) {
        if (runOne(lock)) continue;
        auto due = nextDueLocked();
        // A manual clock's time passes only through advance(); waiting for it would spin.
        if (due && !manual_) {
            wake_.wait_until(lock, *due);
        } else {
            wake_.wait(lock);
        }
    }
    stopping_ = false;
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
}

std::size_t RunLoop::runUntilIdle() {
    assert(isCurrentThread());
    std::unique_lock lock(mutex_);
    std::size_t count = 0;
    while (runOne(lock)) ++count;
    return count;
}

void RunLoop::advance(Duration by) {
    auto* manual = dynamic_cast<ManualClock*>(&clock_);
    assert(manual && "advance() needs a ManualClock");
    const ContinuousTime target = clock_.continuousNow() + by;
    runUntilIdle();
    for (;;) {
        std::optional<ContinuousTime> due;
        {
            std::lock_guard lock(mutex_);
            while (!timers_.empty() && timers_.begin()->second.token.isCancelled()) timers_.erase(timers_.begin());
            due = nextDueLocked();
        }
        if (!due || *due > target) break;
        if (*due > clock_.continuousNow()) manual->advance(*due - clock_.continuousNow());
        runUntilIdle();
    }
    if (target > clock_.continuousNow()) manual->advance(target - clock_.continuousNow());
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    assert(isCurrentThread());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (runOne(lock)) {}
        lock.unlock();
        if (done()) return true;
        lock.lock();
        if (!posted_.empty()) continue;
        auto wakeAt = deadline;
        if (auto due = nextDueLocked(); due && !manual_) wakeAt = std::min(wakeAt, *due);
        if (wake_.wait_until(lock, wakeAt) == std::cv_status::timeout && posted_.empty() &&
            std::chrono::steady_clock::now() >= deadline) {
            lock.unlock();
            return done();
        }
    }
}

std::uint64_t RunLoop::addTurnObserver(std::function<void()> observer) {
    turnObservers_.emplace_back(++nextObserverId_, std::move(observer));
    return nextObserverId_;
}

void RunLoop::removeTurnObserver(std::uint64_t id) {
    std::erase_if(turnObservers_, [id](const auto& entry) { return entry.first == id; });
}

bool RunLoop::isCurrentThread() const {
    return std::this_thread::get_id() == owner_;
}

void RunLoop::end() {
    std::deque<std::function<void()>> posted;
    std::map<TimerKey, Timer> timers;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        posted.swap(posted_);
        timers.swap(timers_);
    }
    // What was queued is dropped unrun: much of it resumes the tasks destroyed below. Dropping it, and
    // destroying a task, may spawn or post again: spawned tasks go too, posts are dropped at once.
    posted.clear();
    timers.clear();
    while (!tasks_.empty()) {
        void* address = *tasks_.begin();
        tasks_.erase(tasks_.begin());
        std::coroutine_handle<>::from_address(address).destroy();
    }
}

void RunLoop::adopt(std::coroutine_handle<> task) { tasks_.insert(task.address()); }

void RunLoop::forget(std::coroutine_handle<> task) { tasks_.erase(task.address()); }

std::size_t RunLoop::pendingTimers() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, timer] : timers_) count += timer.token.isCancelled() ? 0 : 1;
    return count;
}

}  // namespace velmarin::runtime
