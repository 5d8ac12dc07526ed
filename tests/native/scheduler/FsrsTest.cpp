#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "scheduler/Fsrs.h"

using velmarin::native::Fsrs;
using velmarin::native::FsrsResult;
using velmarin::native::FsrsStep;
using velmarin::native::MemoryPair;

namespace {

// The worked values are rounded for reading; the step computes them in single precision.
void expectNear(float actual, float expected, const char* what) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-3f + 1e-4f) << what;
}

}  // namespace

TEST(Fsrs, WorkedExamples) {
    struct Case {
        std::optional<MemoryPair> previous;
        uint8_t rating;
        float elapsed;
        float stability;
        float difficulty;  // NAN: not checked
        uint32_t interval;
        uint8_t state;
    };
    const MemoryPair young{2.3065f, 2.1179f};
    const MemoryPair mature{10.0f, 5.0f};
    const Case cases[] = {
        // First review: the elapsed time is not used.
        {std::nullopt, 1, 7.0f, 0.212f, 6.4133f, 1, 2},
        {std::nullopt, 2, 0.0f, 1.2931f, 5.1122f, 1, 1},
        {std::nullopt, 3, 0.0f, 2.3065f, 2.1181f, 2, 1},
        {std::nullopt, 4, 0.0f, 8.2956f, 1.0f, 8, 1},
        // The same day.
        {young, 3, 0.5f, 2.3065f, NAN, 2, 1},
        {young, 2, 0.5f, 2.3065f, NAN, 2, 1},
        {young, 4, 0.5f, 3.946f, NAN, 4, 1},
        {young, 1, 0.5f, 0.775f, 7.4002f, 1, 2},
        // Three days later.
        {young, 3, 3.0f, 13.827f, NAN, 14, 1},
        {young, 2, 3.0f, 9.235f, NAN, 9, 1},
        {young, 4, 3.0f, 23.884f, NAN, 24, 1},
        {young, 1, 3.0f, 0.637f, NAN, 1, 2},
        // Ten days after a mature state.
        {mature, 3, 10.0f, 32.027f, 4.996f, 32, 1},
        {mature, 1, 10.0f, 1.392f, 8.3475f, 1, 2},
    };
    const Fsrs fsrs = Fsrs::defaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rating " << int(c.rating) << " after " << c.elapsed << " days"
                                          << (c.previous ? " from S=" + std::to_string(c.previous->stability) : ""));
        const FsrsResult r = fsrs.schedule(c.previous, c.rating, c.elapsed);
        expectNear(r.stability, c.stability, "stability");
        if (!std::isnan(c.difficulty)) expectNear(r.difficulty, c.difficulty, "difficulty");
        EXPECT_EQ(r.interval_days, c.interval);
        EXPECT_EQ(r.fsrs_state, c.state);
    }
}

TEST(Fsrs, OneDayExactlyUsesTheFullRule) {
    const Fsrs fsrs = Fsrs::defaults();
    const MemoryPair young{2.3065f, 2.1179f};
    const float sameDay = fsrs.schedule(young, 3, 0.999f).stability;
    const float oneDay = fsrs.schedule(young, 3, 1.0f).stability;
    EXPECT_FLOAT_EQ(sameDay, 2.3065f);  // SInc below 1, raised to 1
    EXPECT_GT(oneDay, 4.0f);            // recall growth applies from one whole day on
}

TEST(Fsrs, IntervalIsCappedAtTheMaximum) {
    const FsrsResult r = Fsrs::defaults().schedule(MemoryPair{30000.0f, 3.0f}, 4, 20000.0f);
    EXPECT_GT(r.stability, 36500.0f);
    EXPECT_EQ(r.interval_days, 36500u);
}

TEST(Fsrs, DifficultyStaysWithinOneToTen) {
    const Fsrs fsrs = Fsrs::defaults();
    for (float d : {-50.0f, 0.0f, 1.0f, 5.5f, 9.99f, 10.0f, 80.0f}) {
        for (float t : {0.0f, 0.5f, 2.0f, 40.0f}) {
            for (uint8_t rating = 1; rating <= 4; ++rating) {
                const float next = fsrs.schedule(MemoryPair{4.0f, d}, rating, t).difficulty;
                EXPECT_GE(next, 1.0f) << "D=" << d << " t=" << t << " G=" << int(rating);
                EXPECT_LE(next, 10.0f) << "D=" << d << " t=" << t << " G=" << int(rating);
            }
        }
    }
}

// A synced state may carry stability 0; the recall rule multiplies by S^(-w9), which is infinite there.
TEST(Fsrs, NoStabilityThatIsNotFiniteEverComesOut) {
    const Fsrs fsrs = Fsrs::defaults();
    const float inf = std::numeric_limits<float>::infinity();
    const float strange[] = {0.0f, -3.0f, 1e-30f, NAN, inf, std::numeric_limits<float>::max()};
    for (float s : strange) {
        for (float t : {0.0f, 0.5f, 1.0f, 5.0f, NAN, -inf}) {
            for (uint8_t rating = 1; rating <= 4; ++rating) {
                const FsrsResult r = fsrs.schedule(MemoryPair{s, 5.0f}, rating, t);
                SCOPED_TRACE(::testing::Message() << "S=" << s << " t=" << t << " G=" << int(rating));
                EXPECT_TRUE(std::isfinite(r.stability));
                EXPECT_GE(r.stability, 0.01f);
                EXPECT_TRUE(std::isfinite(r.difficulty));
                EXPECT_GE(r.interval_days, 1u);
                EXPECT_LE(r.interval_days, 36500u);
            }
        }
    }
    // Stability 0 five days on, rated good: the floor at 0.01 gives a small, sound stability.
    const FsrsResult fromZero = fsrs.schedule(MemoryPair{0.0f, 5.0f}, 3, 5.0f);
    EXPECT_GT(fromZero.stability, 0.01f);
    EXPECT_LT(fromZero.stability, 1.0f);
    // A state with NaN in it carries no memory: it is scheduled as a first review.
    const FsrsResult unknown = fsrs.schedule(MemoryPair{NAN, 5.0f}, 3, 5.0f);
    EXPECT_FLOAT_EQ(unknown.stability, 2.3065f);
}

// The C interface runs the default step with its constants worked out once; its answers must be
// those of the step that works them out on every call, bit for bit, strange inputs included.
TEST(Fsrs, PreparedDefaultStepGivesTheSameBits) {
    const Fsrs fsrs = Fsrs::defaults();
    const FsrsStep& step = FsrsStep::defaults();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {0.0f, -3.0f, 1e-30f, NAN, inf, -inf, std::numeric_limits<float>::max(), 0.01f, 1.0f};
    std::mt19937 random{17};
    std::uniform_real_distribution<float> stability{0.0f, 500.0f}, difficulty{-2.0f, 12.0f}, elapsed{-3.0f, 120.0f};
    std::uniform_int_distribution<int> pick{0, 8}, oddOne{0, 7}, rating{1, 4}, first{0, 4};
    auto value = [&](std::uniform_real_distribution<float>& range) {
        return oddOne(random) == 0 ? odd[pick(random)] : range(random);
    };
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (int i = 0; i < 20000; ++i) {
        std::optional<MemoryPair> previous;
        const MemoryPair memory{value(stability), value(difficulty)};
        if (first(random) != 0) previous = memory;
        const uint8_t r = uint8_t(rating(random));
        const float t = value(elapsed);
        const FsrsResult expected = fsrs.schedule(previous, r, t), actual = step.schedule(previous, r, t);
        SCOPED_TRACE(::testing::Message() << memory.stability << " " << memory.difficulty << " " << t << " " << int(r));
        EXPECT_EQ(bits(actual.stability), bits(expected.stability));
        EXPECT_EQ(bits(actual.difficulty), bits(expected.difficulty));
        EXPECT_EQ(actual.interval_days, expected.interval_days);
        EXPECT_EQ(actual.fsrs_state, expected.fsrs_state);
    }
}
