/*
 * Turns the flashcard's motion into state: which face a flip angle shows, and which rating a drag
 * released on a revealed card gives.
 */
#include "screens/study/CardMotion.h"

#include <cmath>

namespace velmarin {

bool showsBackFace(double flipAngleDegrees) {
    const double a = std::fmod(flipAngleDegrees, 360.0);
    return a > 90 && a < 270;
}

std::optional<Rating> classifySwipe(double dx, double dy, bool revealed) {
    if (!revealed) return std::nullopt;
    if (std::abs(dy) > 90 && std::abs(dx) < std::abs(dy)) return dy > 0 ? Rating::good : Rating::hard;
    if (std::abs(dx) > 90) return dx > 0 ? Rating::easy : Rating::again;
    return std::nullopt;
}

}  // namespace velmarin
