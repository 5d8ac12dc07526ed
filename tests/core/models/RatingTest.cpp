/*
 * Pins the text and raw-value conversions of Rating and CardKind: where formatInterval switches
 * units, the raw numbers, labels and case names of each rating, and the exact strings CardKind
 * accepts.
 */
#include <gtest/gtest.h>

#include "models/CardKind.h"
#include "models/Rating.h"

namespace velmarin {
namespace {

TEST(Rating, FormatIntervalBoundaries) {
    struct Case { std::int64_t days; const char* expected; };
    // Per the rows, zero and negative day counts give the under-a-day text, 30 starts months and
    // 365 starts years. Counts round down, so 59 is one month, 364 is twelve months and 729 is one
    // year.
    const Case cases[] = {
        {-3, "< 1 ngày"}, {0, "< 1 ngày"}, {1, "1 ngày"}, {2, "2 ngày"}, {29, "29 ngày"},
        {30, "1 tháng"}, {59, "1 tháng"}, {60, "2 tháng"}, {364, "12 tháng"},
        {365, "1 năm"}, {729, "1 năm"}, {36500, "100 năm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(formatInterval(c.days), c.expected);
    }
}

TEST(Rating, RawValuesLabelsAndOrder) {
    EXPECT_EQ(ratingFromRaw(0), std::nullopt);
    EXPECT_EQ(ratingFromRaw(5), std::nullopt);
    EXPECT_EQ(ratingFromRaw(-1), std::nullopt);
    EXPECT_EQ(ratingFromRaw(1), Rating::again);
    EXPECT_EQ(ratingFromRaw(4), Rating::easy);
    // The order of kAllRatings is pinned because the loop below expects index i to have raw value
    // i + 1.
    EXPECT_EQ((std::array{Rating::again, Rating::hard, Rating::good, Rating::easy}), kAllRatings);
    const char* labels[] = {"Quên", "Khó", "Nhớ", "Dễ"};
    const char* names[] = {"again", "hard", "good", "easy"};
    for (std::size_t i = 0; i < kAllRatings.size(); ++i) {
        EXPECT_EQ(rawValue(kAllRatings[i]), static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(label(kAllRatings[i]), labels[i]);
        EXPECT_EQ(caseName(kAllRatings[i]), names[i]);
        EXPECT_EQ(ratingFromCaseName(names[i]), kAllRatings[i]);
    }
    // Case names are matched case-sensitively, so a capitalised name is refused.
    EXPECT_EQ(ratingFromCaseName("Again"), std::nullopt);
}

TEST(CardKind, RawValuesAreExact) {
    EXPECT_EQ(cardKindFromRaw("vocab"), CardKind::vocab);
    EXPECT_EQ(cardKindFromRaw("kanji"), CardKind::kanji);
    EXPECT_EQ(cardKindFromRaw("grammar"), CardKind::grammar);
    // CardKind raw values are matched exactly as well: a capitalised kind and the empty string
    // both give nullopt.
    EXPECT_EQ(cardKindFromRaw("Kanji"), std::nullopt);
    EXPECT_EQ(cardKindFromRaw(""), std::nullopt);
    EXPECT_EQ(rawValue(CardKind::grammar), "grammar");
}

}  // namespace
}  // namespace velmarin
