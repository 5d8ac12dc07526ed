#include "system/Trimming.h"

#include <gtest/gtest.h>

#include <string>

using velmarin::platform::isBlank;
using velmarin::platform::trimmedWhiteSpace;
using velmarin::platform::trimSpacesAndTabs;

TEST(Trimming, SpacesAndTabsGoLineBreaksStay) {
    struct Case { const char *text, *expected; };
    const Case cases[] = {
        {"  せんせい\t", "せんせい"},
        {"\u3000こんにちは\u00A0", "こんにちは"},       // ideographic and no-break space (Zs)
        {"\u2003\u202Fx y\u205F", "x y"},                // em, narrow no-break and math space; the inner one stays
        {"\nabc\n", "\nabc\n"},                          // line breaks are not trimmed
        {" \r\n ", "\r\n"},
        {"\v x", "\v x"},                                // other controls neither
        {" \t\u3000 ", ""},
        {"", ""},
        {"\u3099 ", "\u3099"},                           // a lone combining mark is text
        {" \xFF ", "\xFF"},                              // a broken byte is kept and ends the trimming
        {"\xE3\x81 ", "\xE3\x81"},                       // a sequence cut short, too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trimSpacesAndTabs(c.text), c.expected);
    }
}

TEST(Trimming, WhiteSpaceIsUnicodes) {
    struct Case { std::string text; bool blank; std::string trimmed; };
    const Case cases[] = {
        {"", true, ""},
        {" \t\n\r\v\f", true, ""},
        {"\u3000", true, ""},               // the ideographic space of Japanese text
        {"\u00a0\u2003\u2028", true, ""},   // no-break, em space, line separator
        {"\u3000山\u00a0", false, "山"},
        {"\u3000 \t書く\u00A0\n", false, "書く"},
        {" a b ", false, "a b"},
        {"\u200b", false, "\u200b"},        // a zero-width space is no white space
        {"\u200Bx ", false, "\u200Bx"},
        {"\xff ", false, "\xff"},           // a broken byte is text, never blank
        {"\xE3\x80", false, "\xE3\x80"},    // a sequence cut short is kept, never read past
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isBlank(c.text), c.blank);
        EXPECT_EQ(trimmedWhiteSpace(c.text), c.trimmed);
    }
}
