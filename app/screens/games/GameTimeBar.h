#pragma once
// GameTimeBar: the draining time bar of a timed game, 6 points high: a capsule track in the surface
// colour and, from the leading edge, a fill of the time left (0 to 100; below 0 draws empty) coloured
// by timeBarTone (matcha, then ochre, then seal as the time runs out). Each change of the width
// animates linearly over one tick (0.1 s), so ten steps a second read as one smooth drain.
// Main actor only.

#include <string>

#include "ui/Views.h"

namespace velmarin {

struct GameTimeBar {
    double timeLeft = 100;
    std::string identifier{};  // "battle-timer", "rush-timer"

    ui::View body() const;
};

}  // namespace velmarin
