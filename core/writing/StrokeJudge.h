#pragma once
// StrokeJudge: whether one drawn stroke matches the centre line of the stroke that is due. Two tests:
// coverage (the share of centre-line points with a drawn point strictly closer than `tolerance`) must
// reach `coverageNeeded`, and the drawing must begin at the right end (its first point no further
// from the centre line's start than `tolerance` plus its distance from the centre line's end).
// Drawn points far from the centre line cost nothing, and only the first drawn point enters the
// direction test. Both point lists are in one space (the stroke data's 1024-unit square).
// Thread safety: a value; judge() is pure and allocates nothing.

#include <span>

#include "writing/KanjiStrokeData.h"

namespace velmarin {

struct StrokeJudgement {
    bool ok = false;
    double coverage = 0;  // 0 to 1
    bool rightDirection = false;
    friend bool operator==(const StrokeJudgement&, const StrokeJudgement&) = default;
};

struct StrokeJudge {
    double tolerance = 64;        // stroke-data units
    double coverageNeeded = 0.65;

    StrokeJudgement judge(std::span<const StrokePoint> user, std::span<const StrokePoint> median) const;
};

}  // namespace velmarin
