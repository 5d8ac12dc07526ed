/*
 * Checks velmarin_calculate_fsrs through the C interface. Each call returns a JSON envelope string
 * that take copies and releases. The tests compare that string byte for byte, or parse it with
 * nlohmann::json to read single fields. The cases cover the first step of a card with no reps, the
 * accepted rating range, the same-day path for an elapsed time under one day, how single-precision
 * numbers are printed, and odd stability inputs.
 */
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "FfiSupport.h"

using velmarin::testing::take;

// The first case passes 99 for stability, difficulty and elapsed with reps 0 and still expects a
// first-step answer. The refused ratings are checked both on a card with no reps and on one with
// reps 1.
TEST(FsrsInterface, AnswersTheStepAsFsrsNextState) {
    struct Case {
        uint8_t rating;
        uint32_t reps;
        float stability, difficulty, elapsed;
        const char* answer;
    };
    const Case cases[] = {
        {1, 0, 99.0f, 99.0f, 99.0f,
         R"({"success":true,"data":{"stability":0.212,"difficulty":6.4133,"interval_days":1,"fsrs_state":2},"error":null})"},
        {4, 0, 0.0f, 0.0f, 0.0f,
         R"({"success":true,"data":{"stability":8.2956,"difficulty":1.0,"interval_days":8,"fsrs_state":1},"error":null})"},
        {0, 0, 0.0f, 0.0f, 0.0f, R"({"success":false,"data":null,"error":"Rating must be between 1 and 4"})"},
        {5, 1, 2.0f, 5.0f, 1.0f, R"({"success":false,"data":null,"error":"Rating must be between 1 and 4"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(take(velmarin_calculate_fsrs(c.rating, c.reps, c.stability, c.difficulty, c.elapsed)), c.answer);
    }
}

TEST(FsrsInterface, SameDayRuleAndWidthOfTheNumbers) {
    // Elapsed 0.5 days is the same-day path. Rating 3 keeps the stability at 2.3065 and gives a
    // 2-day interval.
    const auto same = nlohmann::json::parse(take(velmarin_calculate_fsrs(3, 1, 2.3065f, 2.1179f, 0.5f)))["data"];
    EXPECT_EQ(same["stability"].dump(), "2.3065") << "single precision written shortest, not 2.306499958...";
    EXPECT_EQ(same["interval_days"], 2);
    // Rating 1 on the same day drops stability to about 0.775, raises difficulty and moves the
    // card to fsrs_state 2.
    const auto forgot = nlohmann::json::parse(take(velmarin_calculate_fsrs(1, 1, 2.3065f, 2.1179f, 0.5f)))["data"];
    EXPECT_NEAR(forgot["stability"].get<double>(), 0.775, 1e-3);
    EXPECT_NEAR(forgot["difficulty"].get<double>(), 7.4002, 1e-3);
    EXPECT_EQ(forgot["fsrs_state"], 2);
    // A negative elapsed time is passed on unchanged, and counts as the same day.
    EXPECT_EQ(take(velmarin_calculate_fsrs(3, 1, 2.3065f, 2.1179f, -4.0f)),
              take(velmarin_calculate_fsrs(3, 1, 2.3065f, 2.1179f, 0.5f)));
}

// Stability 0, NaN and both infinities must still come back as float numbers in both fields, never
// as null or an integer.
TEST(FsrsInterface, NeverAnswersANonFiniteStability) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float s : {0.0f, NAN, inf, -inf}) {
        const auto data = nlohmann::json::parse(take(velmarin_calculate_fsrs(3, 4, s, 5.0f, 10.0f)))["data"];
        EXPECT_TRUE(data["stability"].is_number_float()) << s << " gave " << data.dump();
        EXPECT_TRUE(data["difficulty"].is_number_float()) << s << " gave " << data.dump();
    }
}
