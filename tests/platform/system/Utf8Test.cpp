#include <gtest/gtest.h>

#include <string>

#include "system/Utf8.h"

namespace velmarin::platform {
namespace {

TEST(Utf8, ValidationIsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"Tiếng Việt 日本語 🍣", true},
        {std::string("a\0b", 3), true},   // NUL is a character
        {"\xC2\x80", true},               // U+0080, the first two-byte character
        {"\xE0\xA0\x80", true},           // U+0800
        {"\xED\x9F\xBF", true},           // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", true},           // U+E000, just above them
        {"\xF0\x90\x80\x80", true},       // U+10000
        {"\xF4\x8F\xBF\xBF", true},       // U+10FFFF, the last one
        {"\xC3\x28", false},              // cut two-byte sequence
        {"\xC0\xAF", false},              // overlong '/'
        {"\xC1\xBF", false},              // overlong
        {"\xE0\x80\xAF", false},          // overlong
        {"\xE0\x9F\xBF", false},          // overlong
        {"\xF0\x80\x80\x80", false},      // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xF5\x80\x80\x80", false},      // no character starts with F5
        {"\xF0\x9F\x8D", false},          // cut at the end
        {"\xE3\x81\x41", false},          // third byte is no continuation
        {"\xFF", false},
        {"\x80", false},
        {"ok\xC0\xAF", false},            // well-formed text before does not help
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

// What the readers built on readUtf8 report: the native answer writer names the byte where a text
// breaks, the native bridge replaces byte by byte from the lead on.
TEST(Utf8, ReadsOneCharacterOrSaysWhereItBreaks) {
    struct Case {
        std::string bytes;
        std::size_t at;
        std::size_t length;
        char32_t codePoint;
        std::size_t brokenAt;
    };
    const Case cases[] = {
        {"a", 0, 1, U'a', 0},
        {"xé", 1, 2, U'é', 0},
        {"日本", 3, 3, U'本', 0},
        {"🍣", 0, 4, U'🍣', 0},
        {"\x80", 0, 0, 0, 0},               // a continuation byte cannot start
        {"\xC0\xAF", 0, 0, 0, 0},           // nor can an overlong lead
        {"\xE0\x80\xAF", 0, 0, 0, 1},       // overlong: the second byte is out of range
        {"\xED\xA0\x80", 0, 0, 0, 1},       // surrogate: likewise
        {"\xE3\x81\x41", 0, 0, 0, 2},       // the third byte
        {"\xF0\x9F\x8D", 0, 0, 0, 3},       // cut short: the end of the text
        {"\xE3", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const Utf8Sequence read = readUtf8(c.bytes, c.at);
        EXPECT_EQ(read.length, c.length);
        EXPECT_EQ(read.wellFormed(), c.length != 0);
        EXPECT_EQ(read.codePoint, c.codePoint);
        EXPECT_EQ(read.brokenAt, c.brokenAt);
    }
}

}  // namespace
}  // namespace velmarin::platform
