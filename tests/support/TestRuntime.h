#pragma once
// TestRuntime: a main actor on a manual clock, installed for the life of the object. Tests move time
// with advance() (timers fire in order, nothing sleeps) and wait for pool work with runUntil().

#include <chrono>
#include <functional>

#include "runtime/MainActor.h"

namespace velmarin::testing {

class TestRuntime {
public:
    explicit TestRuntime(runtime::WallTime start = runtime::ManualClock::defaultStart());
    ~TestRuntime();

    runtime::ManualClock& clock() { return clock_; }
    runtime::RunLoop& loop() { return loop_; }
    runtime::WallTime now() const { return clock_.wallNow(); }

    void advance(runtime::Duration by) { loop_.advance(by); }
    std::size_t runUntilIdle() { return loop_.runUntilIdle(); }
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return loop_.runUntil(done, timeout);
    }

private:
    runtime::ManualClock clock_;
    runtime::RunLoop loop_;
};

}  // namespace velmarin::testing
