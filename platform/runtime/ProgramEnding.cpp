/*
 * Cancels programEnding() first so pool jobs reading it stop, then waits for idle.
 */
#include "runtime/ProgramEnding.h"

#include "runtime/BackgroundPool.h"

namespace velmarin::runtime {

bool endProgramWork(std::chrono::milliseconds bound) {
    programEnding().cancel();
    return BackgroundPool::shared().awaitIdle(bound);
}

}  // namespace velmarin::runtime
