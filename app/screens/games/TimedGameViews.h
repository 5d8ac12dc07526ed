#pragma once
// TimedGameViews: the pieces the two timed games (the vocabulary rush, the conjugation battle) draw
// alike: the play column, the score with its combo, and the result card's place.
// Main actor only.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/games/GameOverCard.h"
#include "screens/games/GameTimeBar.h"
#include "ui/Views.h"

namespace velmarin {

// The header, the time bar under it, the rows, then space: one column as wide as the window up to
// kGameColumnWidth, standing in the middle, clear of the tab bar; closer together where the window is short.
ui::View timedGameColumn(ui::View header, GameTimeBar timer, std::vector<ui::View> rows);

// The score with a star, bold in ochre ("<prefix>-score").
ui::View timedGameScore(std::int64_t score, const std::string& identifierPrefix);
// "x<combo>" in seal from a combo of 2 on ("<prefix>-combo"); nothing below that.
ui::View timedGameCombo(std::int64_t combo, const std::string& identifierPrefix);

// The result card, as wide as the column, in the middle.
ui::View timedGameResult(GameOverCard card);

}  // namespace velmarin
