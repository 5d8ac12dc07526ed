#include "system/Regex.h"

#include <gtest/gtest.h>

#include <string>

using velmarin::platform::Regex;

TEST(Regex, ClassesAndSpacesAreUnicode) {
    const auto separators = Regex::compile("[\\s・]");
    ASSERT_TRUE(separators) << separators.error().message;
    // Every white space (the ideographic one too) and the middle dot; each kana whole, not its bytes.
    EXPECT_EQ(separators->removeAll(" せん・せ\u3000い\t\n\u00A0"), "せんせい");
    EXPECT_EQ(separators->removeAll("せんせい"), "せんせい");
    EXPECT_EQ(separators->removeAll(""), "");
    EXPECT_TRUE(separators->search("カ・ア"));
    // ・ and ア share their lead byte: a class over bytes would take it out of ア.
    EXPECT_EQ(separators->removeAll("アイ"), "アイ");
    EXPECT_FALSE(separators->search("アイ"));

    const auto pairs = Regex::compile("[あかさ]あ|[おこ]う");
    ASSERT_TRUE(pairs);
    EXPECT_TRUE(pairs->search("がっこう"));
    EXPECT_TRUE(pairs->search("さあ"));
    EXPECT_FALSE(pairs->search("とうきょう"));
}

TEST(Regex, AnchorsAndWhiteSpaceAroundAWord) {
    const auto alone = Regex::compile("(^|\\s)は(\\s|$)");
    ASSERT_TRUE(alone);
    struct Case { const char* text; bool found; };
    const Case cases[] = {
        {"は", true}, {"猫 は 犬", true}, {"私\tは\u3000学生", true}, {"は です", true},
        {"こんにちは", false}, {"はい", false}, {"ぱ", false}, {"は\u309A", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(alone->search(c.text), c.found);
    }
}

TEST(Regex, BadPatternsAndBrokenText) {
    const auto broken = Regex::compile("[あ");
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().code, "regex");
    EXPECT_NE(broken.error().message.find("[あ"), std::string::npos);
    // Text that is not UTF-8 is read with U+FFFD for the broken byte, which the result keeps.
    const auto spaces = Regex::compile("\\s");
    ASSERT_TRUE(spaces);
    EXPECT_EQ(spaces->removeAll("a \xFF b"), "a\uFFFDb");
    EXPECT_TRUE(spaces->search("\xFF \xFF"));
}
