#pragma once
// programEnding(): the program's own ending, cancelled once a stop signal arrives (StopSignals). Work
// that would otherwise run on past it (a transfer waiting on a server that stopped answering, a large
// decode) asks it as it goes and stops, so the program ends within a moment of being told to.
// endProgramWork(): a program's last step before it leaves main. Leaving main runs the exit handlers,
// which destroy the function-local statics (this token among them) while the shared pool's threads
// may still be inside a transfer or a decode that reads them; so the ending is cancelled and the
// pool's work waited for first.
// Thread safety: any thread; endProgramWork from the main thread, once its loop has stopped.

#include <chrono>

#include "runtime/Cancellation.h"

namespace velmarin::runtime {

inline const CancellationToken& programEnding() {
    static const CancellationToken ending;
    return ending;
}

// Cancels programEnding() and waits, at most `bound`, until the shared background pool has no job
// queued or running (a transfer ends at its next progress call, a decode at its next step). False
// when work still runs at the bound: the caller then ends without the exit handlers (std::_Exit).
bool endProgramWork(std::chrono::milliseconds bound);

}  // namespace velmarin::runtime
