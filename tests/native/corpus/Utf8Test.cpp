/*
 * Checks that trim_white_space removes Unicode White_Space only at both ends and passes inner,
 * zero-width and truncated bytes through unchanged.
 */
#include <gtest/gtest.h>

#include "corpus/Utf8.h"

using namespace velmarin::native;

TEST(Utf8, TrimsUnicodeWhiteSpaceOnly) {
    EXPECT_EQ(trim_white_space("\u3000 \t書く\u00A0\n"), "書く");
    EXPECT_EQ(trim_white_space("\u2003"), "");
    EXPECT_EQ(trim_white_space("a b"), "a b");
    EXPECT_EQ(trim_white_space("\u200Bx"), "\u200Bx") << "zero-width space is not White_Space";
    EXPECT_EQ(trim_white_space("\xE3\x80"), "\xE3\x80") << "cut bytes are kept, never read past";
}
