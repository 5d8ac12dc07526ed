#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

#include "ffi/Envelope.h"

using namespace velmarin::native;

TEST(Envelope, WritesNumbersShortestForTheirWidth) {
    struct Case {
        Json value;
        const char* text;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {single_precision(0.212f), "0.212"},
        {single_precision(8.0f), "8.0"},
        {single_precision(0.0f), "0.0"},
        {single_precision(36500.0f), "36500.0"},
        {single_precision(1.0f / 3.0f), "0.33333334"},
        {single_precision(NAN), "null"},
        {single_precision(inf), "null"},
        {Json(1714557600.0), "1714557600.0"},
        {Json(0.1), "0.1"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "null"},
        {Json(uint32_t{36500}), "36500"},
        {Json(int64_t{-3}), "-3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.dump(), c.text);
}

TEST(Envelope, SuccessAndFailureShapes) {
    EXPECT_EQ(success_text(true), R"({"success":true,"data":true,"error":null})");
    EXPECT_EQ(success_text(Json::array()), R"({"success":true,"data":[],"error":null})");
    EXPECT_EQ(failure_text("Lỗi \"x\"\n\x01 日本"), "{\"success\":false,\"data\":null,\"error\":\"Lỗi \\\"x\\\"\\n\\u0001 日本\"}");
}

// Writing can only fail on text that is not UTF-8; the shorter answer must still be JSON.
TEST(Envelope, FallbackAnswerIsValidJson) {
    Json envelope;
    envelope["success"] = true;
    envelope["data"] = std::string("bad \xFF\" byte");
    envelope["error"] = nullptr;
    const std::string text = envelope_text(envelope);
    EXPECT_EQ(text.rfind(R"({"success":false,"error":")", 0), 0u) << text;
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    EXPECT_FALSE(parsed.contains("data"));
    EXPECT_NE(parsed["error"].get<std::string>().find("UTF-8"), std::string::npos);
}

TEST(Envelope, CStringIsACopyAndANulByteGivesTheEmptyString) {
    char* copy = string_to_c_char("{\"a\":1}");
    EXPECT_STREQ(copy, "{\"a\":1}");
    std::free(copy);
    char* cut = string_to_c_char(std::string_view("ab\0cd", 5));
    EXPECT_STREQ(cut, "");
    std::free(cut);
}
