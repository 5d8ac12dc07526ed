#include "stores/PullPushLoop.h"

namespace velmarin {

PullPushLoop::PullPushLoop(std::function<bool()> configured, Pass pass)
    : configured_(std::move(configured)), pass_(std::move(pass)) {}

void PullPushLoop::kick() {
    if (!configured_()) return;
    dirty_ = true;
    if (syncing_) return;  // the running loop sees dirty_ at its head and runs one more pass
    syncing_ = true;
    runtime::spawn(run(lifetime_.watch()));
}

runtime::Task<void> PullPushLoop::run(runtime::Lifetime::Watch store) {
    for (;;) {
        // Before every step, the first too: the loop starts on the next turn, and a store replaced in
        // the turn that kicked it is gone by then, this loop with it.
        if (!store.alive()) co_return;
        if (!dirty_ || !configured_()) break;
        dirty_ = false;
        const bool passed = co_await pass_(store);
        if (!store.alive()) co_return;
        if (!passed) {
            dirty_ = true;
            break;
        }
    }
    syncing_ = false;
}

}  // namespace velmarin
