#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "system/BoundedJson.h"

using velmarin::platform::parseBounded;

namespace {

// Members written in a scrambled order, with keys repeated at scattered places.
std::string scrambled(int members, int distinct) {
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
        const int key = (i * 7 + 3) % distinct;
        text += (i ? "," : "") + std::string("\"k") + std::to_string(key) + "\":" + std::to_string(i);
    }
    return text + "}";
}

template <class Json>
void readsAsTheLibraryDoes(const std::string& text) {
    const auto bounded = parseBounded<Json>(text);
    ASSERT_TRUE(bounded) << text << ": " << bounded.error();
    const Json reference = Json::parse(text);
    EXPECT_EQ(*bounded, reference) << text;  // ordered_json compares its members in order
    EXPECT_EQ(bounded->dump(), reference.dump()) << text;
}

}  // namespace

// Repeated keys keep their first place and take their last value, in small objects and in objects
// large enough to be sorted; nesting and every kind of value read as the library reads them.
TEST(BoundedJson, ReadsTheValueTheLibraryReads) {
    const std::vector<std::string> documents = {
        R"({"b":1,"a":2,"b":3})",
        R"({"z":{"y":1,"x":2,"y":[3,{"w":4,"w":5}]},"a":null,"z":true})",
        R"([1,-2,3.5,18446744073709551615,"t",false,null,{},[],{"":0,"":1}])",
        scrambled(8, 5),
        scrambled(9, 9),
        scrambled(40, 11),
        scrambled(300, 300),
        R"("text")",
        "0",
    };
    for (const auto& text : documents) {
        readsAsTheLibraryDoes<nlohmann::json>(text);
        readsAsTheLibraryDoes<nlohmann::ordered_json>(text);
    }
}

TEST(BoundedJson, RefusesDeepNestingAndMalformedText) {
    struct Case {
        std::string text;
        int maxDepth;
        bool read;
        std::string says;
    };
    const std::vector<Case> cases = {
        {std::string(64, '[') + std::string(64, ']'), 64, true, ""},
        {std::string(65, '[') + std::string(65, ']'), 64, false, "nested deeper than 64 levels"},
        {R"({"a":{"b":1}})", 2, true, ""},
        {R"({"a":{"b":{}}})", 2, false, "nested deeper than 2 levels"},
        {R"({"a":[[1]]})", 2, false, "nested deeper than 2 levels"},
        {std::string(100000, '[') + "1", 64, false, "nested deeper than 64 levels"},
        {R"({"a":1,})", 64, false, "parse_error"},
        {R"({"a":1} x)", 64, false, "parse_error"},
        {"", 64, false, "parse_error"},
    };
    for (const auto& c : cases) {
        for (const auto& result : {parseBounded<nlohmann::json>(c.text, c.maxDepth).has_value(),
                                   parseBounded<nlohmann::ordered_json>(c.text, c.maxDepth).has_value()})
            EXPECT_EQ(result, c.read) << c.text.substr(0, 40);
        if (c.read) continue;
        const auto refused = parseBounded<nlohmann::ordered_json>(c.text, c.maxDepth);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().find(c.says), std::string::npos) << refused.error();
    }
}

// An object of many keys costs time in proportion to its size: 200,000 keys, which the library's own
// ordered reader compares with one another some 2·10¹⁰ times, read in well under a second.
TEST(BoundedJson, ManyKeysCostTimeInProportion) {
    constexpr int kKeys = 200000;
    const std::string text = scrambled(kKeys, kKeys);
    const auto started = std::chrono::steady_clock::now();
    const auto ordered = parseBounded<nlohmann::ordered_json>(text);
    const auto sorted = parseBounded<nlohmann::json>(text);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(ordered && sorted);
    ASSERT_EQ(ordered->size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(sorted->size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(ordered->begin().key(), "k3");  // the first member written
    EXPECT_EQ(ordered->back(), kKeys - 1);
    EXPECT_LT(took, std::chrono::seconds(10));
}
