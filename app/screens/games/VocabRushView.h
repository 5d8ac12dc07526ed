#pragma once
// VocabRushView: the vocabulary rush's screen ("VocabRush"), pushed by the games hub. It draws a
// VocabRush and forwards to it: the spinner, the play view (score, combo, three hearts, the time bar,
// the word with its reading, four meanings) and the "終了" card with the score, the best, the load's
// error if any and "Chơi lại". The toolbar's lesson button chooses or clears a lesson, which reloads.
//
// Each appearance rereads the best score and loads a new game; leaving ends the game's timer, pause
// and pending loads and silences speech. Right answers tap medium, misses heavy.
// Identifiers: "rush-timer", "rush-opt0"…"rush-opt3", "rush-replay", "game-lesson-picker".
// Main actor only.

#include <memory>

#include "games/VocabRush.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct VocabRushView {
    struct State : ScreenLifetime {
        std::shared_ptr<VocabRush> rush;
    };

    ui::View body(State& s) const;

private:
    using Rush = std::shared_ptr<VocabRush>;
    static ui::View playView(const Rush& rush);
    static ui::View header(const VocabRush& rush);
    static ui::View prompt(const RushItem& item);
    static ui::View options(const Rush& rush);
    static ui::View gameOverView(const ScreenLifetime& s, const Rush& rush);
};

}  // namespace velmarin
