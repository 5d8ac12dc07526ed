#include "scheduler/Fsrs.h"

#include <math.h>

#include <cmath>
#include <limits>

namespace velmarin::native {
namespace {

constexpr float kStabilityFloor = 0.01f;
constexpr float kDifficultyMin = 1.0f;
constexpr float kDifficultyMax = 10.0f;
constexpr float kLnTenNinths = 0.105360545f;  // ln(10/9): the curve factor is derived from it

// fmaxf/fminf ignore a NaN operand, which is the rule of every min and max of the step.
float clamp_difficulty(float d) { return std::fminf(std::fmaxf(d, kDifficultyMin), kDifficultyMax); }

float initial_difficulty(const Fsrs& p, float grade) {
    return clamp_difficulty(p.weights[4] - ::expf(p.weights[5] * (grade - 1.0f)) + 1.0f);
}

// The state must never carry a stability that is not a finite number: SQLite stores NaN as NULL and
// a NULL stability breaks every later read of the row. For sound inputs this changes nothing.
float finite_stability(float s) {
    if (std::isnan(s) || s < kStabilityFloor) return kStabilityFloor;
    if (std::isinf(s)) return std::numeric_limits<float>::max();
    return s;
}

}  // namespace

Fsrs Fsrs::defaults() {
    Fsrs p;
    p.weights = {0.212f,  1.2931f, 2.3065f, 8.2956f, 6.4133f, 0.8334f, 3.0194f,
                 0.001f,  1.8722f, 0.1666f, 0.796f,  1.4835f, 0.0614f, 0.2629f,
                 1.6483f, 0.6014f, 1.8729f, 0.5425f, 0.0912f, 0.0658f, 0.1542f};
    p.desired_retention = 0.9f;
    p.maximum_interval = 36500.0f;
    return p;
}

FsrsResult Fsrs::schedule(std::optional<MemoryPair> previous, uint8_t rating, float elapsed_days) const {
    return FsrsStep(*this).schedule(previous, rating, elapsed_days);
}

FsrsStep::FsrsStep(const Fsrs& parameters) : parameters_(parameters) {
    const auto& w = parameters_.weights;
    const float decay = w[20];
    factor_ = ::expf(kLnTenNinths / decay) - 1.0f;
    interval_scale_ = ::powf(parameters_.desired_retention, -1.0f / decay) - 1.0f;
    for (int rating = 1; rating <= 4; ++rating) {
        initial_difficulty_[size_t(rating - 1)] = initial_difficulty(parameters_, static_cast<float>(rating));
    }
    forget_divisor_ = ::expf(w[17] * w[18]);
    recall_growth_ = ::expf(w[8]);
}

const FsrsStep& FsrsStep::defaults() {
    static const FsrsStep step{Fsrs::defaults()};
    return step;
}

FsrsResult FsrsStep::schedule(std::optional<MemoryPair> previous, uint8_t rating, float elapsed_days) const {
    const auto& w = parameters_.weights;
    const float grade = static_cast<float>(rating);
    const float decay = w[20];

    // A state with NaN in it carries no memory; schedule it as a first review.
    if (previous && (std::isnan(previous->stability) || std::isnan(previous->difficulty))) previous.reset();

    float stability;
    float difficulty;
    if (!previous) {
        stability = std::fmaxf(w[rating - 1], kStabilityFloor);
        difficulty = initial_difficulty_[rating - 1];
    } else {
        const float s = previous->stability;
        const float d = previous->difficulty;

        const float damped = d - w[6] * (grade - 3.0f) * (10.0f - d) / 9.0f;
        difficulty = clamp_difficulty(w[7] * initial_difficulty_[3] + (1.0f - w[7]) * damped);

        if (elapsed_days < 1.0f) {
            float increase = ::expf(w[17] * (grade - 3.0f + w[18])) * ::powf(s, -w[19]);
            if (rating >= 2) increase = std::fmaxf(increase, 1.0f);
            stability = std::fmaxf(s * increase, kStabilityFloor);
        } else {  // also when elapsed_days is NaN
            const float retrievability =
                ::powf(1.0f + factor_ * std::fmaxf(elapsed_days, 0.0f) / std::fmaxf(s, kStabilityFloor), -decay);
            if (rating == 1) {
                const float forget = w[11] * ::powf(d, -w[12]) * (::powf(s + 1.0f, w[13]) - 1.0f) *
                                     ::expf(w[14] * (1.0f - retrievability));
                stability = std::fmaxf(std::fminf(forget, s / forget_divisor_), kStabilityFloor);
            } else {
                // Floor at 0.01: the recall rule multiplies by S^(-w9), which has no finite answer at 0
                // (a synced state may carry stability 0).
                const float floored = std::fmaxf(s, kStabilityFloor);
                const float hard = rating == 2 ? w[15] : 1.0f;
                const float easy = rating == 4 ? w[16] : 1.0f;
                stability = floored * (1.0f + recall_growth_ * (11.0f - d) * ::powf(floored, -w[9]) *
                                                  (::expf(w[10] * (1.0f - retrievability)) - 1.0f) * hard * easy);
            }
        }
    }
    stability = finite_stability(stability);

    float interval = (stability / factor_) * interval_scale_;
    interval = ::roundf(interval);  // halves away from zero
    interval = std::fminf(std::fmaxf(interval, 1.0f), parameters_.maximum_interval);

    FsrsResult result;
    result.stability = stability;
    result.difficulty = difficulty;
    result.interval_days = std::isnan(interval) ? 0u : static_cast<uint32_t>(interval);
    result.fsrs_state = rating == 1 ? 2 : 1;
    return result;
}

}  // namespace velmarin::native
