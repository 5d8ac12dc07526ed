#pragma once
// ConjugationBattleView: the conjugation battle's screen ("ConjugationBattle"), pushed by the games hub.
// It draws a ConjugationBattle and forwards to it: the loading indicator, the fight (both sides' hit
// points, score and combo, the time bar, the verb with its group and meaning, the form asked, four
// answer rows, the hint once judged) and the result card with "Chiến tiếp". The toolbar's lesson
// button chooses or clears a lesson, which reloads.
//
// Each appearance rereads the best score and loads a new battle; leaving ends the battle's timer,
// pause and pending loads and silences speech. Right answers tap medium, misses heavy.
// Identifiers: "hp-Bạn", "hp-Boss", "battle-timer", "battle-opt0"…"battle-opt3", "battle-replay",
// "game-lesson-picker". Main actor only.

#include <memory>

#include "games/ConjugationBattle.h"
#include "shell/ScreenLifetime.h"
#include "ui/Views.h"

namespace velmarin {

struct ConjugationBattleView {
    struct State : ScreenLifetime {
        std::shared_ptr<ConjugationBattle> battle;
    };

    ui::View body(State& s) const;

    // "HÃY CHIA THÀNH: " and the form's label in upper case.
    static std::string instruction(const std::string& formLabel);

private:
    using Battle = std::shared_ptr<ConjugationBattle>;
    static ui::View fightView(const Battle& battle);
    static ui::View header(const ConjugationBattle& battle);
    static ui::View prompt(const ConjugationBattle::Round& round);
    static ui::View options(const Battle& battle);
    static ui::View overView(const ScreenLifetime& s, const Battle& battle);
    static ui::View hpBar(const std::string& label, int hp, const ui::Color& color);
};

}  // namespace velmarin
