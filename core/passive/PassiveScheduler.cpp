#include "passive/PassiveScheduler.h"

#include <chrono>
#include <exception>

#include "runtime/MainActor.h"

namespace velmarin {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kLongestDelay = std::chrono::hours(24) * 36525;  // a century

// Seconds as a delay for the run loop, saturated at a century (a longer wait never ends in practice,
// and its nanoseconds would leave the clock's range).
runtime::Duration delayOf(std::int64_t seconds) {
    if (seconds <= 0) return runtime::Duration::zero();
    if (seconds >= kLongestDelay.count()) return kLongestDelay;
    return std::chrono::seconds(seconds);
}

}  // namespace

std::shared_ptr<PassiveScheduler> PassiveScheduler::create(PassiveConfig config, DueQueue queue, OnCard onCard,
                                                           Environment environment) {
    return std::make_shared<PassiveScheduler>(Passkey{}, std::move(config), std::move(queue), std::move(onCard),
                                              std::move(environment));
}

PassiveScheduler::PassiveScheduler(Passkey, PassiveConfig config, DueQueue queue, OnCard onCard,
                                   Environment environment)
    : onCard_(std::move(onCard)),
      timers_(environment.timers ? *environment.timers : runtime::MainActor::loop()),
      calendar_(environment.calendar.value_or(platform::Calendar::current())),
      executor_(environment.pool ? *environment.pool : runtime::BackgroundPool::shared()),
      config_(std::move(config)),
      queue_(std::move(queue)) {
    const runtime::WallTime now = timers_.clock().wallNow();
    day_ = calendar_.startOfDay(now).value_or(now);
}

PassiveScheduler::~PassiveScheduler() {
    std::lock_guard lock(mutex_);
    timer_.cancel();
}

PassiveConfig PassiveScheduler::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

bool PassiveScheduler::inActiveHours(runtime::WallTime time) const {
    const PassiveConfig settings = config();
    const int hour = calendar_.components(time).hour;
    return hour >= settings.startHour && hour < settings.endHour;
}

template <class Work>
std::future<void> PassiveScheduler::run(Work work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> future = done->get_future();
    executor_.submit([self = shared_from_this(), work = std::move(work), done]() mutable {
        std::exception_ptr error;
        try {
            work(*self);
        } catch (...) {
            error = std::current_exception();  // reaches whoever waits on the future
        }
        self.reset();  // a caller holding its answer may drop the last reference at once
        if (error) done->set_exception(error);
        else done->set_value();
    });
    return future;
}

std::future<void> PassiveScheduler::setQueue(DueQueue queue) {
    return run([queue = std::move(queue)](PassiveScheduler& self) mutable {
        self.queue_ = std::move(queue);
        std::set<std::string> still;
        for (const Card& card : self.queue_.cards)
            if (self.shownKeys_.count(card.itemKey)) still.insert(card.itemKey);
        self.shownKeys_ = std::move(still);
    });
}

std::future<void> PassiveScheduler::setConfig(PassiveConfig config) {
    return run([config = std::move(config)](PassiveScheduler& self) {
        std::lock_guard lock(self.mutex_);
        self.config_ = config;
        if (config.enabled) self.scheduleLocked();
        else self.stopLocked();
    });
}

std::future<void> PassiveScheduler::schedule() {
    return run([](PassiveScheduler& self) { self.scheduleNow(); });
}

std::future<void> PassiveScheduler::stop() {
    return run([](PassiveScheduler& self) { self.stopNow(); });
}

std::future<void> PassiveScheduler::snooze(std::int64_t minutes) {
    return run([minutes](PassiveScheduler& self) {
        const std::int64_t seconds = minutes >= kLongestDelay.count() / 60 ? kLongestDelay.count() : minutes * 60;
        std::lock_guard lock(self.mutex_);
        self.stopLocked();
        self.armLocked(delayOf(seconds), Wake::restartLoop);
    });
}

std::future<void> PassiveScheduler::tick(runtime::WallTime now) {
    return run([now](PassiveScheduler& self) { self.tickNow(now); });
}

void PassiveScheduler::scheduleNow() {
    std::lock_guard lock(mutex_);
    scheduleLocked();
}

void PassiveScheduler::stopNow() {
    std::lock_guard lock(mutex_);
    stopLocked();
}

void PassiveScheduler::scheduleLocked() {
    stopLocked();
    // Below one second the loop would wake without pause: no loop, as the schedule gives no moment.
    if (config_.enabled && config_.intervalSeconds >= 1) armLocked(delayOf(config_.intervalSeconds), Wake::tick);
}

void PassiveScheduler::stopLocked() {
    ++generation_;  // a wake-up already on its way finds itself voided
    timer_.cancel();
}

void PassiveScheduler::armLocked(runtime::Duration delay, Wake wake) {
    std::weak_ptr<PassiveScheduler> weak = weak_from_this();
    timer_ = timers_.after(delay, [weak, generation = generation_, wake] {
        if (auto self = weak.lock()) self->fired(generation, wake);
    });
}

// On the timers' loop. The next wake-up is armed here, at the moment of this one, so the loop keeps
// its pace however long the tick waits for the executor.
void PassiveScheduler::fired(std::uint64_t generation, Wake wake) {
    const runtime::WallTime now = timers_.clock().wallNow();
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
        if (wake == Wake::restartLoop) {
            scheduleLocked();
            return;
        }
        armLocked(delayOf(config_.intervalSeconds), Wake::tick);
    }
    std::weak_ptr<PassiveScheduler> weak = weak_from_this();
    executor_.submit([weak, generation, now] {
        auto self = weak.lock();
        if (!self) return;
        {
            std::lock_guard lock(self->mutex_);
            if (generation != self->generation_) return;  // stopped after this wake-up fired
        }
        self->tickNow(now);
    });
}

void PassiveScheduler::tickNow(runtime::WallTime now) {
    const runtime::WallTime today = calendar_.startOfDay(now).value_or(now);
    if (today != day_) {
        day_ = today;
        shownToday_ = 0;  // the shown keys carry over: the rotation goes on across days
    }
    const PassiveConfig settings = config();
    if (!settings.enabled) return;
    if (!inActiveHours(now) || shownToday_ >= settings.dailyCap) return;

    const std::vector<Card> ordered = queue_.ordered(now);
    const Card* picked = nullptr;
    for (const Card& card : ordered)
        if (!shownKeys_.count(card.itemKey)) {
            picked = &card;
            break;
        }
    if (!picked && !ordered.empty()) {
        shownKeys_.clear();  // every card was shown: the rotation starts again
        picked = &ordered.front();
    }
    if (!picked) return;
    shownKeys_.insert(picked->itemKey);
    ++shownToday_;
    if (onCard_) onCard_(*picked);
}

}  // namespace velmarin
