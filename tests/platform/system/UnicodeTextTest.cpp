#include "system/UnicodeText.h"

#include <gtest/gtest.h>

#include <string>

namespace velmarin::platform {
namespace {

TEST(UnicodeText, WhiteSpaceIsUnicodes) {
    struct Case { std::string text; bool blank; std::string trimmed; };
    const Case cases[] = {
        {"", true, ""},
        {" \t\n\r\v\f", true, ""},
        {"\u3000", true, ""},               // the ideographic space of Japanese text
        {"\u00a0\u2003\u2028", true, ""},   // no-break, em space, line separator
        {"\u3000山\u00a0", false, "山"},
        {" a b ", false, "a b"},
        {"\u200b", false, "\u200b"},        // a zero-width space is no white space
        {"\xff ", false, "\xff"},           // a broken byte is text, never blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isBlank(c.text), c.blank);
        EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed);
    }
}

TEST(UnicodeText, AMessageCutsWholeCharacters) {
    EXPECT_EQ(cutForMessage("ngắn"), "ngắn");
    EXPECT_EQ(cutForMessage(std::string(60, 'a')), std::string(60, 'a'));
    EXPECT_EQ(cutForMessage(std::string(100 * 1024, 'a')), std::string(60, 'a') + "…");
    EXPECT_EQ(cutForMessage("山川海空", 2), "山川…");
    EXPECT_EQ(cutForMessage("Tiếng Việt", 5), "Tiếng…") << "a precomposed letter is one character";
}

}  // namespace
}  // namespace velmarin::platform
