#pragma once
// programEnding(): the program's own ending, cancelled once a stop signal arrives (StopSignals). Work
// that would otherwise run on past it (a transfer waiting on a server that stopped answering, a large
// decode) asks it as it goes and stops, so the program ends within a moment of being told to.
// Thread safety: any thread.

#include "runtime/Cancellation.h"

namespace velmarin::runtime {

inline const CancellationToken& programEnding() {
    static const CancellationToken ending;
    return ending;
}

}  // namespace velmarin::runtime
