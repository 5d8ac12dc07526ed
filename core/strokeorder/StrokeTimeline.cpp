/*
 * Turns a begin time and stroke index into start times and eased trim ends, and decides from
 * successive tokens whether to replay; every timeline answer goes through startOf, so nothing
 * draws before begin().
 */
#include "strokeorder/StrokeTimeline.h"

namespace velmarin {

std::optional<runtime::ContinuousTime> StrokeTimeline::startOf(std::size_t k) const {
    if (!began_) return std::nullopt;
    // Stroke 0 also waits one step: begun at t, it starts at t + 380 ms, and stroke 2 at t + 1140
    // ms.
    return *began_ + kStep * static_cast<long>(k + 1);
}

bool StrokeTimeline::started(std::size_t k, runtime::ContinuousTime now) const {
    const auto start = startOf(k);
    return start && now >= *start;
}

double StrokeTimeline::trimEnd(std::size_t k, runtime::ContinuousTime now) const {
    const auto start = startOf(k);
    if (!start || now < *start) return 0;
    // The elapsed fraction of the 320 ms draw: 160 ms after the start gives t = 0.5.
    const double t = std::chrono::duration<double>(now - *start) / std::chrono::duration<double>(kDraw);
    return t >= 1 ? 1 : ease(t);
}

bool StrokeTimeline::allStarted(runtime::ContinuousTime now) const {
    // With no strokes, begin() alone means everything has started.
    return began_ && (strokes_ == 0 || started(strokes_ - 1, now));
}

double StrokeTimeline::ease(double t) {
    // cubic-bezier(0.25, 0.1, 0.25, 1): solve x(s) = t for s by bisection, then answer y(s).
    constexpr double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    auto bezier = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    // x(s) rises from 0 to 1 because x1 and x2 lie in 0…1, so 50 halvings pin s within 2^-50.
    for (int i = 0; i < 50; ++i) {
        const double mid = (lo + hi) / 2;
        (bezier(mid, x1, x2) < t ? lo : hi) = mid;
    }
    return bezier((lo + hi) / 2, y1, y2);
}

bool ReplayGate::shouldReplay(int token) {
    const bool first = last_ == -1;
    // A first token of 0 gives no replay. A first token of 2 replays, a second 2 does not, and a 3
    // then does.
    const bool replay = !(token == last_ || (token <= 0 && first));
    last_ = token;
    return replay;
}

}  // namespace velmarin
