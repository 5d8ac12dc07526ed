#pragma once
// StrokeTimeline: when each stroke of a stroke-order animation draws, on the main actor's continuous clock.
// After begin(t) every stroke is hidden; stroke k starts at t + 380·(k+1) ms and draws itself in 0.32 s
// with the "ease" curve (cubic-bezier(0.25, 0.1, 0.25, 1)): its trim end goes from 0 to 1. begin() again
// (a replay) hides all and starts over. Before any begin() nothing is drawn.
//
// ReplayGate: whether a replay token handed to the view asks for a replay. The first token of a fresh
// view is taken as it is when it is 0 or less; after that only a changed token replays (a first token
// above 0 replays too).
// Thread safety: plain values; used on the main actor.

#include <chrono>
#include <cstddef>
#include <optional>

#include "runtime/Clock.h"

namespace velmarin {

class StrokeTimeline {
public:
    static constexpr std::chrono::milliseconds kStep{380};
    static constexpr std::chrono::milliseconds kDraw{320};

    StrokeTimeline() = default;
    explicit StrokeTimeline(std::size_t strokes) : strokes_(strokes) {}

    void begin(runtime::ContinuousTime now) { began_ = now; }
    bool running() const { return began_.has_value(); }
    std::size_t strokeCount() const { return strokes_; }

    // When stroke k starts drawing; none before begin().
    std::optional<runtime::ContinuousTime> startOf(std::size_t k) const;
    // Whether stroke k has started drawing by `now`.
    bool started(std::size_t k, runtime::ContinuousTime now) const;
    // Stroke k's trim end at `now`: 0 hidden … 1 drawn, along the ease curve.
    double trimEnd(std::size_t k, runtime::ContinuousTime now) const;
    // Whether every stroke has started by `now` (nothing is left to schedule).
    bool allStarted(runtime::ContinuousTime now) const;

    // The CSS "ease" timing function: the curve's progress at time fraction t (0…1).
    static double ease(double t);

private:
    std::size_t strokes_ = 0;
    std::optional<runtime::ContinuousTime> began_;
};

class ReplayGate {
public:
    // Takes the token the view was given; true when it asks for a replay.
    bool shouldReplay(int token);
    int lastToken() const { return last_; }

private:
    int last_ = -1;
};

}  // namespace velmarin
