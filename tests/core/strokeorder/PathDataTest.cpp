// The path-data reader: every command in both forms, reflections, arcs, implicit repeats, the number
// grammar, and reading up to the first error.
#include "strokeorder/PathData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmarin {
namespace {

TEST(PathData, EveryCommandAbsoluteAndRelativeReadsTheSamePath) {
    struct Case { const char* absolute; const char* relative; const char* svg; };
    const Case cases[] = {
        {"M10 20 L30 40", "m10 20 l20 20", "M10 20L30 40"},
        {"M10 20 H50", "m10 20 h40", "M10 20L50 20"},
        {"M10 20 V5", "m10 20 v-15", "M10 20L10 5"},
        {"M0 0 C1 2 3 4 5 6", "m0 0 c1 2 3 4 5 6", "M0 0C1 2 3 4 5 6"},
        {"M0 0 Q1 2 3 4", "m0 0 q1 2 3 4", "M0 0Q1 2 3 4"},
        // S reflects the previous cubic's second control point about the current point.
        {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", "m0 0 c0 10 10 10 10 0 s10 -10 10 0", "M0 0C0 10 10 10 10 0C10 -10 20 -10 20 0"},
        // T reflects the previous quadratic's control point.
        {"M0 0 Q5 10 10 0 T20 0", "m0 0 q5 10 10 0 t10 0", "M0 0Q5 10 10 0Q15 -10 20 0"},
        // Without a curve before it, S and T take the current point as the first control.
        {"M0 0 L10 0 S20 10 30 0", "m0 0 l10 0 s10 10 20 0", "M0 0L10 0C10 0 20 10 30 0"},
        {"M0 0 L10 0 T20 0", "m0 0 l10 0 t10 0", "M0 0L10 0Q10 0 20 0"},
        // Z returns to the subpath's start, from which the next relative move counts.
        {"M5 5 L10 5 Z M15 15 L20 20", "m5 5 l5 0 z m10 10 l5 5", "M5 5L10 5ZM15 15L20 20"},
        // Pairs after a move are lines; repeated operand groups repeat the command.
        {"M0 0 10 0 10 10", "m0 0 10 0 0 10", "M0 0L10 0L10 10"},
        {"M0 0 L1 1 2 2 3 3", "m0 0 l1 1 1 1 1 1", "M0 0L1 1L2 2L3 3"},
    };
    for (const Case& c : cases) {
        const auto absolute = readPathData(c.absolute), relative = readPathData(c.relative);
        EXPECT_TRUE(absolute.complete) << c.absolute;
        EXPECT_TRUE(relative.complete) << c.relative;
        EXPECT_EQ(absolute.path.svg(), c.svg) << c.absolute;
        EXPECT_EQ(relative.path.svg(), c.svg) << c.relative;
    }
}

TEST(PathData, TheNumberGrammar) {
    struct Case { const char* d; const char* svg; };
    const Case cases[] = {
        {"M10-3L.5.5", "M10 -3L0.5 0.5"},          // a sign or a second point starts a new number
        {"M1e1,2E-1 L+3,-4", "M10 0.2L3 -4"},       // exponents, commas, explicit plus
        {"  M 1 , 2 \n\t L 3 4  ", "M1 2L3 4"},     // white space anywhere between tokens
    };
    for (const Case& c : cases) {
        const auto reading = readPathData(c.d);
        EXPECT_TRUE(reading.complete) << c.d;
        EXPECT_EQ(reading.path.svg(), c.svg) << c.d;
    }
}

TEST(PathData, ArcsBecomeCubicsThatReachTheirEnd) {
    // A half circle of radius 10 from (0,0) to (20,0): two quarter turns, passing (10,10) with sweep 0
    // (y downwards) and (10,-10) with sweep 1.
    for (const auto& [d, midY] : {std::pair{"M0 0 A10 10 0 0 0 20 0", 10.0}, {"M0 0 a10 10 0 0 1 20 0", -10.0}}) {
        const auto reading = readPathData(d);
        ASSERT_TRUE(reading.complete) << d;
        const auto& commands = reading.path.commands();
        ASSERT_EQ(commands.size(), 3u) << d;
        EXPECT_EQ(commands[1].verb, 'C');
        EXPECT_NEAR(commands[1].x, 10, 1e-9) << d;
        EXPECT_NEAR(commands[1].y, midY, 1e-9) << d;
        EXPECT_DOUBLE_EQ(commands[2].x, 20);
        EXPECT_DOUBLE_EQ(commands[2].y, 0);
    }
    // Flags need no separator; radii too small are scaled up until the arc reaches its end.
    const auto packed = readPathData("M0 0a1 1 0 0020 0");
    EXPECT_TRUE(packed.complete);
    EXPECT_DOUBLE_EQ(packed.path.commands().back().x, 20);
    // A large arc of a full three quarters turns in three pieces.
    const auto large = readPathData("M10 0 A10 10 0 1 1 0 -10");
    EXPECT_EQ(large.path.commands().size(), 4u);
    // A zero radius draws a line; an arc to its own start draws nothing.
    EXPECT_EQ(readPathData("M0 0 A0 5 0 0 1 10 10").path.svg(), "M0 0L10 10");
    EXPECT_EQ(readPathData("M3 3 A5 5 0 0 1 3 3").path.svg(), "M3 3");
}

TEST(PathData, ReadsUpToTheFirstError) {
    struct Case { const char* d; const char* svg; };
    const Case cases[] = {
        {"L10 10", ""},                      // data before the first move
        {"M1 2 L3", "M1 2"},                 // operands missing
        {"M1 2 L3 4 X5 6 L7 8", "M1 2L3 4"}, // an unknown letter
        {"M1 2 A1 1 0 2 0 5 5", "M1 2"},     // a flag that is neither 0 nor 1
        {"M1 2 L3 4 5", "M1 2L3 4"},         // a repeat cut short keeps the groups before it
        {"M1 2 L1e999 3", "M1 2"},           // a number that does not fit
        {"M1 2 L3e 4", "M1 2"},              // an exponent without digits
        {"10 20", ""},
    };
    for (const Case& c : cases) {
        const auto reading = readPathData(c.d);
        EXPECT_FALSE(reading.complete) << c.d;
        EXPECT_EQ(reading.path.svg(), c.svg) << c.d;
    }
    EXPECT_TRUE(readPathData("").complete);
    EXPECT_TRUE(readPathData("").path.commands().empty());
}

}  // namespace
}  // namespace velmarin
