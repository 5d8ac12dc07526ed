#pragma once
// CardMotion: the two rules by which the study screen's flashcard moves: which face a turn angle shows,
// and which grade a swipe released on a revealed card gives. Pure functions. Thread safety: any thread.

#include <optional>

#include "models/Rating.h"

namespace velmarin {

// The back shows while the angle's remainder by 360, with the sign of the angle, lies strictly between
// 90 and 270; exactly 90 and 270 still show the front.
bool showsBackFace(double flipAngleDegrees);

// A released drag (dx right, dy down, in points): on a revealed card, more than 90 points down or up,
// and more so than sideways, gives good or hard; otherwise more than 90 points right or left gives
// easy or again. Anything else, and any swipe on an unrevealed card, gives no grade.
std::optional<Rating> classifySwipe(double dx, double dy, bool revealed);

}  // namespace velmarin
