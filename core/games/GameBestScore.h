#pragma once
// GameBestScore: a game's best score, an integer under the game's key in the defaults store the host
// was given ("velmarin_game_battle_best", …). The screen reads it again each time it comes into view
// (another screen may have raised it since); during play the running score is offered after every
// change, and a score that passes the best becomes it and is written at once, so a game left halfway
// keeps its best. A score equal to the best writes nothing. Without a store (a gallery, a component
// test) the best lives as long as this object.
// Thread safety: main actor only (the store itself takes any thread).

#include <cstdint>
#include <memory>
#include <string>

#include "system/DefaultsStore.h"

namespace velmarin {

class GameBestScore {
public:
    GameBestScore(std::shared_ptr<platform::DefaultsStore> store, std::string key);

    const std::string& key() const { return key_; }
    std::int64_t value() const { return value_; }

    // The stored best (0 when absent or not an integer).
    void reload();
    // True when `score` passed the best and was written.
    bool offer(std::int64_t score);

private:
    const std::shared_ptr<platform::DefaultsStore> store_;
    const std::string key_;
    std::int64_t value_ = 0;
};

}  // namespace velmarin
