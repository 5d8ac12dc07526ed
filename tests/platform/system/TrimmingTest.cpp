#include "system/Trimming.h"

#include <gtest/gtest.h>

#include <string>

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
