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
    EXPECT_EQ(*text, R"({"stability":0.0,"difficulty":0.0,"reps":0,"lapses":0,"fsrsState":0,"due":1.5})");
    auto back = JsonCoder::review().decode<MemoryState>(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->due, platform::fromSecondsSince1970(1.5));
}

TEST(JsonCoder, StrategyIsRestoredAfterEachCall) {
    EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince2001);
    {
        ScopedDateStrategy outer(DateStrategy::iso8601);
        (void)JsonCoder::review().encode(MemoryState{});
        EXPECT_EQ(currentDateStrategy(), DateStrategy::iso8601);
        (void)JsonCoder::review().decode<MemoryState>("not json");
        EXPECT_EQ(currentDateStrategy(), DateStrategy::iso8601);
    }
    EXPECT_EQ(currentDateStrategy(), DateStrategy::secondsSince2001);
}

TEST(JsonCoder, Iso8601StrategyWritesMillisecondsAndReadsEitherForm) {
    ScopedDateStrategy scope(DateStrategy::iso8601);
    WallTime time = platform::fromSecondsSince1970(1768471200.25);
    EXPECT_EQ(encodeDate(time), "2026-01-15T10:00:00.250Z");
    EXPECT_EQ(decodeDate(nlohmann::json("2026-01-15T10:00:00Z"), "t"), platform::fromSecondsSince1970(1768471200));
    EXPECT_THROW(decodeDate(nlohmann::json(12), "t"), JsonDecodingError);
}

TEST(JsonCoder, DecodeFailuresAreValues) {
    for (const char* text : {"", "[", "{}", "[1]"}) {
        SCOPED_TRACE(text);
        auto decoded = JsonCoder::review().decode<std::vector<Card>>(text);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, "decoding");
    }
}

}  // namespace
}  // namespace velmarin
