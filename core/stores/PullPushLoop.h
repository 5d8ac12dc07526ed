#pragma once
// PullPushLoop: the synchronisation loop of the saved items and the wrong-answer book. kick() marks the
// collection dirty and, when no loop runs and the store is configured (a server client and a user),
// starts one on the main actor. The loop runs passes (pull, merge, push: the store's own) while the
// collection is dirty and configured; a failed pass leaves it dirty and ends the loop. There is no retry
// timer: the next kick (a local change, a new configuration) starts a fresh loop.
// A store that goes away ends its loop at the next step; the pass must check `alive` after each await.
// Main actor only.

#include <functional>
#include <memory>

#include "runtime/Task.h"

namespace velmarin {

class PullPushLoop {
public:
    using Alive = std::weak_ptr<void>;
    using Pass = std::function<runtime::Task<bool>(Alive alive)>;

    PullPushLoop(std::function<bool()> configured, Pass pass);

    void kick();
    bool syncing() const { return syncing_; }
    bool dirty() const { return dirty_; }
    Alive alive() const { return life_; }

private:
    runtime::Task<void> run(Alive alive);

    std::function<bool()> configured_;
    Pass pass_;
    bool syncing_ = false;
    bool dirty_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace velmarin
