/*
 * Checks the text escapes: percent-encoding that keeps ASCII letters, digits and a chosen set of
 * marks, percent-encoding of only the bytes a predicate picks, and HTML escaping of the special
 * characters, each also with empty input and a chosen escape mark.
 */
#include "system/TextEscaping.h"

#include <gtest/gtest.h>

#include <string>

using velmarin::platform::escapeHtml;
using velmarin::platform::percentEncode;
using velmarin::platform::percentEncodeWhere;

TEST(TextEscaping, PercentEncodesAllButLettersDigitsAndTheKeptMarks) {
    struct Case {
        std::string text, kept;
        char mark;
        std::string expected;
    };
    const Case cases[] = {
        {"AZaz09-._~", "-._~", '%', "AZaz09-._~"},
        {"a+b@x.vn", "-._~", '%', "a%2Bb%40x.vn"},               // "+" never reaches a server as a space
        {"a b/c?d=e&f#%", "-._~", '%', "a%20b%2Fc%3Fd%3De%26f%23%25"},
        {"日", "-._~", '%', "%E6%97%A5"},                          // every byte of a character, upper-case hex
        {std::string("\xFF\0", 2), "-._~", '%', "%FF%00"},
        {"", "-._~", '%', ""},
        {"k/#1 ~", "-._~/", '%', "k/%231%20~"},                   // a page key keeps its slashes
        {"chevron.left 2", "-.", '_', "chevron.left_202"},       // a symbol id: another mark, "~" not kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " keeping " + c.kept);
        // Each byte outside the kept set becomes the mark followed by two upper-case hex digits,
        // so under the mark '_' a space becomes "_20", as the symbol-id case shows.
        EXPECT_EQ(percentEncode(c.text, c.kept, c.mark), c.expected);
    }
    EXPECT_EQ(percentEncode("~ +"), "~%20%2B") << "the default keeps the unreserved marks";
}

TEST(TextEscaping, PercentEncodesOnlyTheBytesPicked) {
    const auto separators = [](unsigned char c) { return c == '/' || c == '%' || c < 0x20; };
    // The predicate sees single bytes, so the space and the three bytes of 日 pass through, while
    // '/', '%' and the newline (0x0A, below 0x20) become %2F, %25 and %0A.
    EXPECT_EQ(percentEncodeWhere("a/b 日%\n", separators), "a%2Fb 日%25%0A") << "spaces, letters of any script kept";
    EXPECT_EQ(percentEncodeWhere("/", separators, '_'), "_2F");
    EXPECT_EQ(percentEncodeWhere("", separators), "");
}

TEST(TextEscaping, EscapesEveryHtmlSpecialCharacter) {
    struct Case { const char *text, *expected; };
    const Case cases[] = {
        {"<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        {"a & b", "a &amp; b"},
        {"\"x\" 'y'", "&quot;x&quot; &#39;y&#39;"},
        {"&amp;", "&amp;amp;"},  // escaped again, never taken as already escaped
        {"Tiếng Việt 日本語", "Tiếng Việt 日本語"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escapeHtml(c.text), c.expected);
    }
}
