/*
 * Each call picks the main actor's clock when one is installed, else the shared system clock.
 */
#include "models/CurrentTime.h"

#include "runtime/MainActor.h"

namespace velmarin {

runtime::WallTime currentWallTime() {
    return runtime::MainActor::isInstalled() ? runtime::MainActor::clock().wallNow()
                                             : runtime::SystemClock::shared().wallNow();
}

}  // namespace velmarin
