#pragma once
// PullPushLoop: the synchronisation loop of the saved items and the wrong-answer book. kick() marks the
// collection dirty and, when no loop runs and the store is configured (a server client and a user),
// starts one on the main actor. The loop runs passes (pull, merge, push: the store's own) while the
// collection is dirty and configured; a failed pass leaves it dirty and ends the loop. There is no retry
// timer: the next kick (a local change, a new configuration) starts a fresh loop.
// A store that goes away ends its loop at the next step, even one it has not taken yet (a loop starts on
// the main actor's next turn); the pass must check the store's watch after each await. Main actor only.

#include <functional>
#include <memory>

#include "runtime/Lifetime.h"
#include "runtime/Task.h"

namespace velmarin {

class PullPushLoop {
public:
    using Pass = std::function<runtime::Task<bool>(runtime::Lifetime::Watch store)>;

    PullPushLoop(std::function<bool()> configured, Pass pass);

    void kick();
    bool syncing() const { return syncing_; }
    bool dirty() const { return dirty_; }

private:
    runtime::Task<void> run(runtime::Lifetime::Watch store);

    std::function<bool()> configured_;
    Pass pass_;
    bool syncing_ = false;
    bool dirty_ = false;
    runtime::Lifetime lifetime_;
};

}  // namespace velmarin
