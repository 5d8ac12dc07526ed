/*
 * Tests JsonWriter and the envelope helpers directly, without the FFI layer. It covers how single,
 * number and the integer methods spell values, the success and failure envelope shapes, the
 * shorter fallback for a message that is not UTF-8, and handing an answer over as a C string
 * released with std::free.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "ffi/Envelope.h"

using namespace velmarin::native;

namespace {

// Runs a writing lambda on a fresh writer and returns its text, so each table case is built on its
// own.
template <class Write>
std::string written(Write&& write) {
    JsonWriter out;
    write(out);
    return std::string(out.text());
}

}  // namespace

TEST(Envelope, WritesNumbersShortestForTheirWidth) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Floats print shortest for float width: 1/3 gives the 8 digits of "0.33333334". Whole values
    // keep ".0", and exponent form appears for 1e-05 and 1e+15 but not for 0.0001 or 134217776.0.
    const Case cases[] = {
        {written([](JsonWriter& w) { w.single(0.212f); }), "0.212"},
        {written([](JsonWriter& w) { w.single(8.0f); }), "8.0"},
        {written([](JsonWriter& w) { w.single(0.0f); }), "0.0"},
        {written([](JsonWriter& w) { w.single(-0.0f); }), "-0.0"},
        {written([](JsonWriter& w) { w.single(36500.0f); }), "36500.0"},
        {written([](JsonWriter& w) { w.single(1.0f / 3.0f); }), "0.33333334"},
        {written([](JsonWriter& w) { w.single(0.0001f); }), "0.0001"},
        {written([](JsonWriter& w) { w.single(0.00001f); }), "1e-05"},
        {written([](JsonWriter& w) { w.single(1e15f); }), "1e+15"},
        {written([](JsonWriter& w) { w.single(134217776.0f); }), "134217776.0"},
        {written([](JsonWriter& w) { w.single(1e16f); }), "1e+16"},
        {written([](JsonWriter& w) { w.single(std::numeric_limits<float>::max()); }), "3.4028235e+38"},
        {written([](JsonWriter& w) { w.single(std::numeric_limits<float>::denorm_min()); }), "1e-45"},
        {written([](JsonWriter& w) { w.single(NAN); }), "null"},
        {written([&](JsonWriter& w) { w.single(inf); }), "null"},
        {written([](JsonWriter& w) { w.number(1714557600.0); }), "1714557600.0"},
        {written([](JsonWriter& w) { w.number(-62135596800.0); }), "-62135596800.0"},
        {written([](JsonWriter& w) { w.number(0.1); }), "0.1"},
        {written([](JsonWriter& w) { w.number(1e300); }), "1e+300"},
        {written([](JsonWriter& w) { w.number(std::numeric_limits<double>::quiet_NaN()); }), "null"},
        {written([](JsonWriter& w) { w.unsigned_integer(uint32_t{36500}); }), "36500"},
        {written([](JsonWriter& w) { w.integer(int64_t{-3}); }), "-3"},
        {written([](JsonWriter& w) { w.integer(std::numeric_limits<int64_t>::min()); }), "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(Envelope, SuccessAndFailureShapes) {
    EXPECT_EQ(success_answer([](JsonWriter& out) { out.boolean(true); }).text(),
              R"({"success":true,"data":true,"error":null})");
    EXPECT_EQ(success_answer([](JsonWriter& out) { out.begin_array().end_array(); }).text(),
              R"({"success":true,"data":[],"error":null})");
    // Each call returns the writer so calls chain, and the writer places the commas between items
    // and members itself.
    EXPECT_EQ(success_answer([](JsonWriter& out) {
                  out.begin_array().begin_object().key("a").null().key("b").begin_array().integer(1).integer(2)
                      .end_array().end_object().begin_object().end_object().end_array();
              }).text(),
              R"({"success":true,"data":[{"a":null,"b":[1,2]},{}],"error":null})");
    // The quote, newline and 0x01 are escaped, while non-ASCII text stays as its UTF-8 bytes.
    EXPECT_EQ(failure_answer("Lỗi \"x\"\n\x01 日本").text(),
              "{\"success\":false,\"data\":null,\"error\":\"Lỗi \\\"x\\\"\\n\\u0001 日本\"}");
}

// Writing can only fail on text that is not UTF-8; the shorter answer must still be JSON.
TEST(Envelope, FallbackAnswerIsValidJson) {
    const JsonWriter answer = failure_answer("bad \xFF\" byte");
    const std::string text(answer.text());
    // "bad " is four bytes, so the 0xFF sits at index 4; the fallback carries the refusal message
    // and no data field.
    EXPECT_EQ(text, R"({"success":false,"error":"[json.exception.type_error.316] invalid UTF-8 byte at index 4: 0xFF"})");
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    EXPECT_FALSE(parsed.contains("data"));
}

// The answer crosses whole: a NUL inside a text is escaped, so the C string is never cut short.
TEST(Envelope, CStringHoldsTheWholeAnswer) {
    char* answer = string_to_c_char(success_answer([](JsonWriter& out) { out.string(std::string_view("a\0b", 3)); }));
    EXPECT_STREQ(answer, R"({"success":true,"data":"a\u0000b","error":null})");
    std::free(answer);

    // 20000 strings of 9 bytes each, with quotes, commas and brackets, make 240001 bytes; strlen
    // must match that full length.
    JsonWriter large;
    large.begin_array();
    for (int i = 0; i < 20000; ++i) large.string("日本語");
    large.end_array();
    const std::string expected(large.text());
    char* whole = string_to_c_char(std::move(large));
    // The length check shows the C string is not cut short, and the equality shows its bytes match
    // the writer's text.
    EXPECT_EQ(std::strlen(whole), expected.size());
    EXPECT_EQ(whole, expected);
    std::free(whole);
}
