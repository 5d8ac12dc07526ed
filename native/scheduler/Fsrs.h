#pragma once
// Fsrs: the FSRS-6 scheduling step. Given a rating, the card's previous memory state (or none) and
// the days since the previous review, it answers the next stability, difficulty, interval and state.
// Invariants: all arithmetic is single precision; the answered stability is finite and at least
// 0.01, the difficulty lies in 1..10, the interval in 1..maximum_interval.
// Thread safety: a pure function of its arguments; any number of threads may call it at once.

#include <array>
#include <cstdint>
#include <optional>

namespace velmarin::native {

// A card's memory before a review: stability in days, difficulty 1 to 10.
struct MemoryPair {
    float stability = 0;
    float difficulty = 0;
};

struct FsrsResult {
    float stability = 0;
    float difficulty = 0;
    uint32_t interval_days = 0;
    uint8_t fsrs_state = 0;  // 2 after "again", 1 otherwise; never 0 (that is "never reviewed")
};

struct Fsrs {
    std::array<float, 21> weights{};
    float desired_retention = 0.9f;
    float maximum_interval = 36500.0f;  // must be at least 1

    // The 21 published FSRS-6 default weights, retention 0.9, maximum interval 36500 days.
    static Fsrs defaults();

    // rating: 1 again, 2 hard, 3 good, 4 easy; callers reject anything else before calling.
    // elapsed_days is ignored for a first review (no previous state).
    FsrsResult schedule(std::optional<MemoryPair> previous, uint8_t rating, float elapsed_days) const;
};

// The same step with what the parameters alone imply (the curve factor, the interval scale, the
// initial difficulties, ...) worked out once instead of on every call. Results are those of
// Fsrs::schedule, bit for bit. Thread safety: immutable after construction.
class FsrsStep {
public:
    explicit FsrsStep(const Fsrs& parameters);

    // The step of Fsrs::defaults(), built on first use.
    static const FsrsStep& defaults();

    FsrsResult schedule(std::optional<MemoryPair> previous, uint8_t rating, float elapsed_days) const;

private:
    Fsrs parameters_;
    float factor_ = 0;                            // e^(ln(10/9) / decay) - 1
    float interval_scale_ = 0;                    // retention^(-1 / decay) - 1
    std::array<float, 4> initial_difficulty_{};  // by rating
    float forget_divisor_ = 0;                    // e^(w17 * w18)
    float recall_growth_ = 0;                     // e^w8
};

}  // namespace velmarin::native
