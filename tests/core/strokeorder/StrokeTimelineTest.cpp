// The stroke timeline on a manual clock, and the replay rule's token sequences.
#include "strokeorder/StrokeTimeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmarin {
namespace {

using namespace std::chrono_literals;

TEST(StrokeTimeline, StrokesStartEvery380msAndDrawIn320msAlongEase) {
    runtime::ManualClock clock;
    StrokeTimeline timeline(3);
    EXPECT_EQ(timeline.trimEnd(0, clock.continuousNow()), 0) << "nothing is drawn before the drawing loads";
    const auto t0 = clock.continuousNow();
    timeline.begin(t0);

    clock.advance(379ms);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(timeline.trimEnd(k, clock.continuousNow()), 0) << k;
    clock.advance(1ms);
    EXPECT_TRUE(timeline.started(0, clock.continuousNow()));
    EXPECT_FALSE(timeline.started(1, clock.continuousNow()));
    clock.advance(160ms);  // halfway in time is past halfway along "ease"
    EXPECT_NEAR(timeline.trimEnd(0, clock.continuousNow()), 0.8024, 1e-3);
    clock.advance(160ms);  // 700 ms
    EXPECT_EQ(timeline.trimEnd(0, clock.continuousNow()), 1);
    EXPECT_EQ(timeline.trimEnd(1, clock.continuousNow()), 0);
    EXPECT_FALSE(timeline.allStarted(clock.continuousNow()));
    clock.advance(440ms);  // 1140 ms: the third stroke starts
    EXPECT_TRUE(timeline.allStarted(clock.continuousNow()));

    // A replay mid-way hides everything and counts from the replay.
    timeline.begin(clock.continuousNow());
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(timeline.trimEnd(k, clock.continuousNow()), 0) << k;
    clock.advance(380ms);
    EXPECT_TRUE(timeline.started(0, clock.continuousNow()));
    EXPECT_FALSE(timeline.started(1, clock.continuousNow()));
}

TEST(StrokeTimeline, TheEaseCurveAtItsEndsAndKnownPoints) {
    EXPECT_EQ(StrokeTimeline::ease(0), 0);
    EXPECT_NEAR(StrokeTimeline::ease(1), 1, 1e-9);
    EXPECT_NEAR(StrokeTimeline::ease(0.25), 0.4085, 1e-3);
    EXPECT_NEAR(StrokeTimeline::ease(0.75), 0.9604, 1e-3);
}

TEST(ReplayGate, TokenSequences) {
    struct Case { std::vector<int> tokens; std::vector<bool> replays; };
    const Case cases[] = {
        {{0, 0, 0}, {false, false, false}},          // a fresh view at 0 does not replay; the same token does nothing
        {{0, 1, 2, 2}, {false, true, true, false}},  // each raise replays once
        {{3, 3, 4}, {true, false, true}},            // a first token above 0 asks for a replay too
        {{-2, 0, 0}, {false, true, false}},          // a first token below 0 is taken; a change after it replays
        {{0, 1, 0}, {false, true, true}},            // any change, also downwards
    };
    for (const Case& c : cases) {
        ReplayGate gate;
        for (std::size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(gate.shouldReplay(c.tokens[i]), c.replays[i]) << "step " << i << " of a sequence starting " << c.tokens[0];
        EXPECT_EQ(gate.lastToken(), c.tokens.back());
    }
}

}  // namespace
}  // namespace velmarin
