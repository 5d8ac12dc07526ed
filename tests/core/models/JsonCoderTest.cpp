/*
 * Checks JsonCoder's dates and errors: the review coder writes seconds since 1970 with fractions
 * and refuses times a WallTime cannot hold, each call restores the date strategy in force before
 * it, and undecodable text comes back as an error value with the code "decoding".
 */
#include <gtest/gtest.h>

#include "models/Card.h"
#include "models/JsonCoder.h"
#include "system/DateCoding.h"

namespace velmarin {
namespace {

TEST(JsonCoder, ReviewDatesAreSecondsSince1970WithFractions) {
    MemoryState memory = MemoryState::newState(platform::fromSecondsSince1970(1.5));
    auto text = JsonCoder::review().encode(memory);
    ASSERT_TRUE(text);
    // Zero numbers are written as 0.0 or 0 by type, and the absent lastReview is left out.
    EXPECT_EQ(*text, R"({"stability":0.0,"difficulty":0.0,"reps":0,"lapses":0,"fsrsState":0,"due":1.5})");
    auto back = JsonCoder::review().decode<MemoryState>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->due, platform::fromSecondsSince1970(1.5));
    // The year 33658 does not fit a WallTime: refused rather than wrapped.
    auto far = JsonCoder::review().decode<MemoryState>(R"({"stability":1,"difficulty":5,"reps":1,"lapses":0,"fsrsState":1,"due":1e12})");
    ASSERT_FALSE(far);
    EXPECT_EQ(far.error().code, "decoding");
}

TEST(JsonCoder, StrategyIsRestoredAfterEachCall) {
    // The default strategy is seconds since 2001; ScopedDateStrategy sets another until its scope
    // ends, and neither an encode nor a failed decode changes it.
    EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince2001);
    {
        ScopedDateStrategy outer(DateStrategy::secondsSince1970);
        (void)JsonCoder::standard().encode(MemoryState{});
        EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince1970);
        (void)JsonCoder::standard().decode<MemoryState>("not json");
        EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince1970);
    }
    EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince2001);
}

TEST(JsonCoder, DecodeFailuresAreValues) {
    // "{}" is not a list, and "[1]" holds a number, not a card.
    for (const char* text : {"", "[", "{}", "[1]"}) {
        SCOPED_TRACE(text);
        auto decoded = JsonCoder::review().decode<std::vector<Card>>(text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, "decoding");
    }
}

}  // namespace
}  // namespace velmarin
