#include "stores/PullPushLoop.h"

namespace velmarin {

PullPushLoop::PullPushLoop(std::function<bool()> configured, Pass pass)
    : configured_(std::move(configured)), pass_(std::move(pass)) {}

void PullPushLoop::kick() {
    if (!configured_()) return;
    dirty_ = true;
    if (syncing_) return;  // the running loop sees dirty_ at its head and runs one more pass
    syncing_ = true;
    runtime::spawn(run(alive()));
}

runtime::Task<void> PullPushLoop::run(Alive alive) {
    while (dirty_ && configured_()) {
        dirty_ = false;
        const bool passed = co_await pass_(alive);
        if (alive.expired()) co_return;  // the store, and this loop with it, is gone
        if (!passed) {
            dirty_ = true;
            break;
        }
    }
    syncing_ = false;
}

}  // namespace velmarin
