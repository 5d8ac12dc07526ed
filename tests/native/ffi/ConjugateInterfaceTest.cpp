/*
 * Checks velmarin_conjugate through its C interface: the exact bytes at the start and end of a
 * full kuru answer and its count of forms, the failure envelopes for null or non-UTF-8 arguments
 * and for a malformed pos, success with null data for a word that has no conjugation, and the two
 * tagless words. Freeing a NULL answer is checked too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FfiSupport.h"

using velmarin::testing::take;

TEST(ConjugateInterface, AnswersGroupAndFormsInOrder) {
    const std::string answer = take(velmarin_conjugate("来る", "くる", R"(["vk"])"));
    const std::string start =
        R"({"success":true,"data":{"group":"kuru","forms":[{"name":"masu","expression":"来ます","reading":"きます"},)";
    EXPECT_EQ(answer.substr(0, start.size()), start);
    // nlohmann::json sorts object keys, so the dumped form starts with expression, while the raw
    // answer keeps name first.
    const auto data = nlohmann::json::parse(answer)["data"];
    EXPECT_EQ(data["forms"].size(), 15u);
    EXPECT_EQ(data["forms"][14].dump(), R"({"expression":"来い","name":"imperative","reading":"こい"})");
    const std::string end = R"({"name":"imperative","expression":"来い","reading":"こい"}]},"error":null})";
    EXPECT_EQ(answer.substr(answer.size() - end.size()), end);
}

TEST(ConjugateInterface, BadArgumentsAndUnknownVerbs) {
    const char* const nullText = R"({"success":false,"data":null,"error":"expression/reading null"})";
    const char* const badPos = R"({"success":false,"data":null,"error":"invalid pos_json"})";
    const char* const none = R"({"success":true,"data":null,"error":null})";
    EXPECT_EQ(take(velmarin_conjugate(nullptr, "かく", "[]")), nullText);
    // A reading that is not UTF-8 gets the same message as a null one.
    EXPECT_EQ(take(velmarin_conjugate("書く", "\xFF", "[]")), nullText);
    for (const char* pos : {"\"v5k\"", "[1]", "[\"v5k\",null]", "{}", "[", "[] []", "\xFF"}) {
        EXPECT_EQ(take(velmarin_conjugate("書く", "かく", pos)), badPos) << pos;
    }
    EXPECT_EQ(take(velmarin_conjugate("書く", "かく", nullptr)), badPos);
    EXPECT_EQ(take(velmarin_conjugate("高い", "たかい", R"(["adj-i"])")), none);
    EXPECT_EQ(take(velmarin_conjugate("書く", "かく", " \n[ \"v5k\" ]\t")).substr(0, 40),
              R"({"success":true,"data":{"group":"godan",)");
    // Neither word has tags: the first answer holds no empty forms list, while the second names
    // the aru group with an empty one.
    EXPECT_EQ(take(velmarin_conjugate("ある", "", "[]")).find(R"("forms":[])"), std::string::npos);
    EXPECT_EQ(take(velmarin_conjugate("有る", "あり", "[]")),
              R"({"success":true,"data":{"group":"aru","forms":[]},"error":null})");
}

TEST(ConjugateInterface, FreeStringAcceptsNull) {
    velmarin_free_string(nullptr);
    SUCCEED() << "releasing NULL is a no-op and must not crash";
}
