#include <gtest/gtest.h>

#include "corpus/Utf8.h"

using namespace velmarin::native;

TEST(Utf8, ValidationIsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"Tiếng Việt 日本語 🍣", true},
        {"\xC3\x28", false},              // cut two-byte sequence
        {"\xC0\xAF", false},              // overlong '/'
        {"\xE0\x80\xAF", false},          // overlong
        {"\xED\xA0\x80", false},          // surrogate
        {"\xF4\x90\x80\x80", false},      // past U+10FFFF
        {"\xF0\x9F\x8D", false},          // cut at the end
        {"\xFF", false},
        {"\x80", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space("\u3000 \t書く\u00A0\n"), "書く");
    EXPECT_EQ(trim_white_space("\u2003"), "");
    EXPECT_EQ(trim_white_space("a b"), "a b");
    EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx") << "zero-width space is not White_Space";
    EXPECT_EQ(trim_white_space("\xE3\x80"), "\xE3\x80") << "cut bytes are kept, never read past";
}
