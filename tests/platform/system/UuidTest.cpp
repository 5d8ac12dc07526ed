/*
 * Makes 200 identifiers and checks that each is upper-case hex in version 4 form with variant 8,
 * 9, A or B, and that all 200 differ.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "system/Uuid.h"

TEST(Uuid, UpperCaseVersionFourAndDistinct) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = velmarin::platform::makeUuid();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}
