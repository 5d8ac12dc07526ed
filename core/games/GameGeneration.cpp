/*
 * Each step cancels the pending pause first, so at most one timer is pending and none runs after
 * advance() or destruction.
 */
#include "games/GameGeneration.h"

#include "runtime/MainActor.h"

namespace velmarin {

GameGeneration::~GameGeneration() { pending_.cancel(); }

std::uint64_t GameGeneration::advance() {
    pending_.cancel();
    return ++current_;
}

void GameGeneration::pause(runtime::Duration delay, std::function<void()> then) {
    pending_.cancel();
    pending_ = runtime::MainActor::after(delay, std::move(then));
}

}  // namespace velmarin
