/*
 * Checks that json_fields::asInt64 reads one JSON value under each of the three PointNumbers
 * rules. A helper turns a JsonDecodingError into nullopt, so each rule's outcome fits one column
 * of a table row.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "models/JsonFields.h"

namespace velmarin {
namespace {

using json_fields::PointNumbers;

std::optional<std::int64_t> read(const nlohmann::json& value, PointNumbers points) {
    // Any refusal becomes nullopt, so the table cannot tell a refused value from an unreadable
    // one; it only checks whether a number came back and which one.
    try {
        return json_fields::asInt64(value, "n", points);
    } catch (const JsonDecodingError&) {
        return std::nullopt;
    }
}

// The stores' settings (streak, passive settings) and the coders read integers through one reader;
// only their rule for a number written with a point differs.
TEST(JsonFields, IntegersByTheirRuleForPointNumbers) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* text;
        std::optional<std::int64_t> whole, refused, truncated;
    };
    // The columns are whole, refused and truncated. Under whole, 2.0 is taken and 6.9 is not.
    // Under refused, any point is rejected. Under truncated, fractions are cut toward zero, so
    // -6.9 gives -6. Values beyond int64 (1e300 and 2^64-1), text, Booleans and null fail under
    // every rule.
    const Case cases[] = {
        {"2", 2, 2, 2},
        {"-9223372036854775808", kMin, kMin, kMin},
        {"2.0", 2, std::nullopt, 2},
        {"6.9", std::nullopt, std::nullopt, 6},
        {"-6.9", std::nullopt, std::nullopt, -6},
        {"1e300", std::nullopt, std::nullopt, std::nullopt},
        {"18446744073709551615", std::nullopt, std::nullopt, std::nullopt},
        {"\"2\"", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // One loop checks every row, so the input text labels any failure.
        SCOPED_TRACE(c.text);
        const auto value = nlohmann::json::parse(c.text);
        EXPECT_EQ(read(value, PointNumbers::whole), c.whole);
        EXPECT_EQ(read(value, PointNumbers::refused), c.refused);
        EXPECT_EQ(read(value, PointNumbers::truncated), c.truncated);
    }
}

}  // namespace
}  // namespace velmarin
