#pragma once
// GameTicker: the time bar's clock of a timed game: every 0.1 s of the main actor's continuous clock
// while running (a runtime::RepeatingTimer), each firing posting one main-actor task that calls `tick`,
// so ticks queue behind the taps already posted and are judged in the order they came. A firing missed
// while the loop was busy is skipped, as the timer skips it. stop() ends the ticks at once, those
// already posted included: a round that was judged, a screen that went away or a game that was
// replaced never sees one more tick.
// Thread safety: main actor only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/RepeatingTimer.h"

namespace velmarin {

class GameTicker {
public:
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit GameTicker(std::function<void()> tick);
    // No tick runs after this, so `tick` may hold its owner by a plain pointer.
    ~GameTicker();
    GameTicker(const GameTicker&) = delete;
    GameTicker& operator=(const GameTicker&) = delete;

    // (Re)starts: the first tick comes one interval from now.
    void start();
    void stop();
    bool isRunning() const { return timer_.isRunning(); }

private:
    // Changes at every start and stop; a posted tick of another run is void.
    const std::shared_ptr<std::uint64_t> run_ = std::make_shared<std::uint64_t>(0);
    runtime::RepeatingTimer timer_;
};

}  // namespace velmarin
