#pragma once
// spokenTexts: what is said aloud for a card, wherever a card is spoken (the study screen's reveal
// and auto-play, the lesson's focus player): the reading (else the expression) with "・" said as a
// space, then the Japanese example when it is asked for and the card has a non-empty one. The
// first text is always there. Pure; any thread.

#include <string>
#include <vector>

#include "models/Card.h"

namespace velmarin {

std::vector<std::string> spokenTexts(const Card& card, bool withExample);

}  // namespace velmarin
