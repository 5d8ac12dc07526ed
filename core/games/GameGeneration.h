#pragma once
// GameGeneration: the life of one game (one load, one dealt battle, one run of questions), so that what
// a game left behind cannot reach the next one. The pause after a judged answer is a cancellable
// main-actor timer bound to the generation it was started in: advance() (a reload, a replay, the screen
// going away) cancels it and it never runs, where a pause that merely slept on would deal, speak and
// start a timer on a screen already gone, or move a new game past its first question. Loads capture
// current() before they wait and ask isCurrent() when they land.
// One pause at a time: a game judges one answer before the next is dealt.
// Thread safety: main actor only.

#include <cstdint>
#include <functional>

#include "runtime/RunLoop.h"

namespace velmarin {

class GameGeneration {
public:
    GameGeneration() = default;
    ~GameGeneration();
    GameGeneration(const GameGeneration&) = delete;
    GameGeneration& operator=(const GameGeneration&) = delete;

    std::uint64_t current() const { return current_; }
    bool isCurrent(std::uint64_t generation) const { return generation == current_; }
    // Ends the current generation and its pending pause; answers the new generation.
    std::uint64_t advance();

    // Runs `then` after `delay` on the main actor unless the generation ends first.
    void pause(runtime::Duration delay, std::function<void()> then);
    bool isPausing() const { return pending_.isActive(); }

private:
    std::uint64_t current_ = 0;
    runtime::TimerHandle pending_;
};

}  // namespace velmarin
