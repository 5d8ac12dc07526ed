/*
 * Judges a stroke by brute force: each centre-line point is checked against the drawn points in
 * turn, so the cost grows with the product of the two lengths.
 */
#include "writing/StrokeJudge.h"

#include <cmath>

namespace velmarin {

namespace {

double distance(StrokePoint a, StrokePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

StrokeJudgement StrokeJudge::judge(std::span<const StrokePoint> user, std::span<const StrokePoint> median) const {
    // Either list empty gives the default judgement: not ok, coverage 0, wrong direction.
    if (user.empty() || median.empty()) return {};
    std::size_t covered = 0;
    for (StrokePoint target : median) {
        for (StrokePoint drawn : user) {
            if (distance(drawn, target) < tolerance) {
                ++covered;
                // Stop at the first close drawn point, so each centre-line point counts at most
                // once and coverage never exceeds 1.
                break;
            }
        }
    }
    StrokeJudgement result;
    result.coverage = static_cast<double>(covered) / static_cast<double>(median.size());
    const double fromStart = distance(user.front(), median.front());
    const double fromEnd = distance(user.front(), median.back());
    // With tolerance 64, a first point 100 from the centre line's start and 50 from its end gives
    // 100 <= 114, so the direction passes.
    result.rightDirection = fromStart <= tolerance + fromEnd;
    result.ok = result.coverage >= coverageNeeded && result.rightDirection;
    return result;
}

}  // namespace velmarin
