#pragma once
// RepeatingTimer: fires on the main actor every `interval` of the main actor's continuous clock, from
// one interval after start() until stop() or its destruction, as the platform's scheduled timer does
// with no tolerance. Each firing is handed its scheduled time. A firing that comes late does not move
// the schedule, and firings missed while the loop was busy are skipped, not delivered in a burst:
// the next one is the first point of the schedule after now. So a reader that measures time by the
// timestamps it is handed keeps its pace whatever the load.
// Thread safety: main actor only.

#include <functional>
#include <memory>

#include "runtime/RunLoop.h"

namespace velmarin::runtime {

class RepeatingTimer {
public:
    using Fire = std::function<void(ContinuousTime)>;

    RepeatingTimer(Duration interval, Fire fire);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // Starts the schedule now; a running timer starts over.
    void start();
    // No firing after this returns, including from inside the timer's own work.
    void stop();
    bool isRunning() const;
    Duration interval() const { return interval_; }

private:
    struct Schedule;
    void arm(ContinuousTime due);

    const Duration interval_;
    std::shared_ptr<Schedule> schedule_;  // shared with the armed firing, which checks it is still current
};

}  // namespace velmarin::runtime
