/*
 * ManualClock keeps two nanosecond counters: the time elapsed and a wall offset from the epoch.
 * Continuous time is the elapsed count alone, and wall time is the offset plus the elapsed count.
 */
#include "runtime/Clock.h"

namespace velmarin::runtime {

SystemClock& SystemClock::shared() {
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(WallTime start)
    : wallOffset_(std::chrono::duration_cast<Duration>(start.time_since_epoch()).count()) {}

WallTime ManualClock::defaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 15} + hours{9};
}

ContinuousTime ManualClock::continuousNow() const {
    return ContinuousTime{Duration{elapsed_.load()}};
}

WallTime ManualClock::wallNow() const {
    return WallTime{std::chrono::duration_cast<WallTime::duration>(Duration{wallOffset_.load() + elapsed_.load()})};
}

void ManualClock::advance(Duration by) {
    elapsed_ += by.count();
}

void ManualClock::setWall(WallTime to) {
    // With 5 s elapsed, setting T stores T − 5 s, so wallNow reads T, and T + 1 s after advance(1
    // s).
    wallOffset_ = std::chrono::duration_cast<Duration>(to.time_since_epoch()).count() - elapsed_.load();
}

}  // namespace velmarin::runtime
