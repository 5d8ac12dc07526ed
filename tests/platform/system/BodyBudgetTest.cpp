// The budget for request bodies in flight: its total, the share of large bodies, one client's count of
// them, and when their room is due to go back to the system.
#include "system/BodyBudget.h"

#include <gtest/gtest.h>

#include <vector>

using velmarin::platform::BodyBudget;

namespace {

constexpr BodyBudget::Limits kLimits{.total = 1000, .smallBody = 100, .largePerClient = 2};

TEST(BodyBudget, SmallBodiesFillTheTotalLargeOnesHalfAndAFewPerClient) {
    BodyBudget budget(kLimits);
    BodyBudget::Charge a, b, c, d;
    EXPECT_TRUE(budget.grow(a, "loopback", 150));
    EXPECT_TRUE(budget.grow(b, "loopback", 150));
    EXPECT_FALSE(budget.grow(c, "loopback", 150)) << "a third large body from one client";
    EXPECT_EQ(c.bytes, 0u);
    EXPECT_TRUE(budget.grow(c, "10.0.0.7", 150)) << "another client";
    EXPECT_FALSE(budget.grow(d, "10.0.0.8", 101)) << "large bodies together past half the total";
    EXPECT_TRUE(budget.grow(d, "10.0.0.8", 100)) << "a small one still fits";

    // Small bodies fill the rest of the total, and not a byte past it.
    std::vector<BodyBudget::Charge> small(6);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(budget.grow(small[i], "10.0.0.9", 100)) << i;
    EXPECT_FALSE(budget.grow(small[4], "10.0.0.9", 100));
    EXPECT_TRUE(budget.grow(small[4], "10.0.0.9", 50));
    EXPECT_FALSE(budget.grow(small[5], "10.0.0.9", 1));
    EXPECT_EQ(budget.held(), 1000u);  // the refused charges took nothing

    for (auto& charge : small) budget.release(charge, "10.0.0.9");
    budget.release(d, "10.0.0.8");
    budget.release(a, "loopback");
    budget.release(c, "10.0.0.7");
    EXPECT_EQ(a.bytes, 0u);
    EXPECT_EQ(budget.held(), 150u);
    // A chunked body grows past small: it becomes large whole, and counts for its client.
    BodyBudget::Charge chunked, other;
    EXPECT_TRUE(budget.grow(chunked, "loopback", 80));
    EXPECT_TRUE(budget.grow(chunked, "loopback", 180));
    EXPECT_FALSE(budget.grow(chunked, "loopback", 351)) << "grown past half";
    EXPECT_EQ(chunked.bytes, 180u);
    EXPECT_FALSE(budget.grow(other, "loopback", 101)) << "the chunked body is the client's second";
    EXPECT_EQ(budget.held(), 330u);
}

TEST(BodyBudget, TheRoomOfLargeBodiesIsDueBackOnceAllOfThemAre) {
    BodyBudget budget(kLimits);
    EXPECT_FALSE(budget.trimDue());
    BodyBudget::Charge small, first, second;
    ASSERT_TRUE(budget.grow(small, "loopback", 50));
    budget.release(small, "loopback");
    EXPECT_FALSE(budget.trimDue()) << "small bodies leave nothing worth returning";
    ASSERT_TRUE(budget.grow(first, "loopback", 300));
    ASSERT_TRUE(budget.grow(second, "loopback", 101));
    budget.release(first, "loopback");
    EXPECT_FALSE(budget.trimDue()) << "one is still held";
    budget.release(second, "loopback");
    EXPECT_TRUE(budget.trimDue());
    EXPECT_FALSE(budget.trimDue()) << "once per burst";
    // Released charges are back for the client too.
    BodyBudget::Charge again[2];
    EXPECT_TRUE(budget.grow(again[0], "loopback", 200));
    EXPECT_TRUE(budget.grow(again[1], "loopback", 200));
}

}  // namespace
