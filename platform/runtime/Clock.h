#pragma once
// Clock: the two times the program reads. The continuous time never jumps with wall-clock changes and
// drives every delay, debounce and timer; the wall time dates reviews, streaks and files.
// SystemClock reads the machine; ManualClock is moved by tests and never by itself.
// Thread safety: both are safe to read from any thread; ManualClock is advanced by one thread at a time.

#include <atomic>
#include <chrono>

namespace velmarin::runtime {

using Duration = std::chrono::nanoseconds;
using ContinuousTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

class Clock {
public:
    virtual ~Clock() = default;
    virtual ContinuousTime continuousNow() const = 0;
    virtual WallTime wallNow() const = 0;
};

class SystemClock final : public Clock {
public:
    static SystemClock& shared();
    ContinuousTime continuousNow() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
};

// Starts at a fixed, readable instant so tests can state dates; both times move together.
class ManualClock final : public Clock {
public:
    explicit ManualClock(WallTime start = defaultStart());
    ContinuousTime continuousNow() const override;
    WallTime wallNow() const override;
    void advance(Duration by);
    // Moves the wall time alone, as a user changing the date would; continuous time stays.
    void setWall(WallTime to);

    static WallTime defaultStart();  // 2026-01-15 09:00:00 UTC

private:
    std::atomic<Duration::rep> elapsed_{0};
    std::atomic<Duration::rep> wallOffset_;
};

}  // namespace velmarin::runtime
