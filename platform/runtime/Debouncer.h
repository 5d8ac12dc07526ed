#pragma once
// Debouncer: runs the latest scheduled work once its delay has passed without a newer schedule.
// A newer schedule restarts the wait and replaces the work; cancel() drops it.
// Main actor only.

#include <functional>

#include "runtime/MainActor.h"

namespace velmarin::runtime {

class Debouncer {
public:
    explicit Debouncer(Duration delay) : delay_(delay) {}
    ~Debouncer() { cancel(); }
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void schedule(std::function<void()> work) {
        pending_.cancel();
        pending_ = MainActor::after(delay_, std::move(work));
    }
    void cancel() { pending_.cancel(); }
    bool isPending() const { return pending_.isActive(); }

private:
    Duration delay_;
    TimerHandle pending_;
};

}  // namespace velmarin::runtime
