#pragma once
// StopSignals: how a program ends on SIGINT or SIGTERM. Made before any thread starts, it blocks both
// signals in this thread (and so in every thread started after), so that only its wait takes them and
// no library thread is interrupted by one.
// Thread safety: make it first on the main thread; wait or run from that thread.

#include <signal.h>

#include "runtime/RunLoop.h"

namespace velmarin::runtime {

class StopSignals {
public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Blocks until one of the signals arrives; the program's ending (programEnding) is then cancelled.
    void wait() const;
    // Runs `loop` on this thread until one of the signals arrives.
    void run(RunLoop& loop) const;

private:
    sigset_t signals_{};
};

}  // namespace velmarin::runtime
