#include "shell/components/VLMarkdown.h"

#include <gtest/gtest.h>

#include "ui/HtmlRenderer.h"
#include "ui/Views.h"

using namespace velmarin;

namespace {
// One span written compactly: its text and its style letters (b bold, i italic, s strike, c code,
// l link).
std::string describe(const std::vector<ui::TextSpan>& spans) {
    std::string out;
    for (const auto& span : spans) {
        std::string style;
        if (span.bold) style += 'b';
        if (span.italic) style += 'i';
        if (span.strikethrough) style += 's';
        if (span.monospaced) style += 'c';
        if (span.link) style += "l=" + *span.link;
        out += "[" + span.text + (style.empty() ? "" : "|" + style) + "]";
    }
    return out;
}
}  // namespace

TEST(VLMarkdown, InlineForms) {
    struct Case { const char *input, *expected; };
    const Case cases[] = {
        {"", ""},
        {"**食べる** là ăn", "[食べる|b][ là ăn]"},
        {"*nhẹ* nhàng", "[nhẹ|i][ nhàng]"},
        {"_nhẹ_ và __mạnh__", "[nhẹ|i][ và ][mạnh|b]"},
        {"***cả hai***", "[cả hai|bi]"},
        {"**đậm *nghiêng* đậm**", "[đậm |b][nghiêng|bi][ đậm|b]"},
        {"`ます` form", "[ます|c][ form]"},
        {"`` a`b ``", "[a`b|c]"},
        {"~~sai~~ đúng", "[sai|s][ đúng]"},
        {"[xem](https://ex.com/a?b=1)", "[xem|l=https://ex.com/a?b=1]"},
        {"[**đậm**](http://x.vn)", "[đậm|bl=http://x.vn]"},
        {"snake_case_name", "[snake_case_name]"},
        {"\\*không\\* nghiêng", "[*không* nghiêng]"},
        {"`**không đậm**`", "[**không đậm**|c]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(describe(vlMarkdown(c.input)), c.expected);
    }
}

// Only inline markup is read: block markers, spacing and line breaks stay exactly as written, and
// whatever is not a complete form comes back verbatim.
TEST(VLMarkdown, EverythingElseIsTextAsWritten) {
    const char* verbatim[] = {
        "# Tiêu đề",
        "- mục một\n- mục hai",
        "> trích",
        "a  b\n\n  c",
        "**chưa đóng",
        "* không phải nghiêng *",
        "~một~ dấu",
        "[không có đích]",
        "[dấu cách](https://a b)",
        "`chưa đóng",
        "<script>alert(1)</script>",
        "1. số",
    };
    for (const char* text : verbatim) {
        SCOPED_TRACE(text);
        const auto spans = vlMarkdown(text);
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(describe(spans), "[" + std::string(text) + "]");
    }
}

// A link to anything but a web address keeps its words and loses the link, relative ones included
// (there is no base address to resolve them against).
TEST(VLMarkdown, OnlyWebLinksAreLinks) {
    EXPECT_EQ(describe(vlMarkdown("[bấm](javascript:alert(1))")), "[[bấm](javascript:alert(1))]");
    EXPECT_EQ(describe(vlMarkdown("[bấm](javascript:void)")), "[bấm]");
    EXPECT_EQ(describe(vlMarkdown("[ảnh](data:text/html,x)")), "[ảnh]");
    EXPECT_EQ(describe(vlMarkdown("[bài](/lesson/3)")), "[bài]");
    EXPECT_EQ(describe(vlMarkdown("[web](HTTPS://ex.com)")), "[web|l=HTTPS://ex.com]");
}

// In the page, markup written into a mnemonic is escaped text and only web links become anchors.
TEST(VLMarkdown, PageEscapesTextAndLinks) {
    ui::HtmlRenderer renderer;
    auto html = [&](const char* markdown) {
        ui::View text = ui::Text(vlMarkdown(markdown));
        return renderer.render(text.node(), {}, nullptr);
    };
    const std::string script = html("<script>alert(1)</script> **x**");
    EXPECT_EQ(script.find("<script>"), std::string::npos);
    EXPECT_NE(script.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(script.find("font-weight:700"), std::string::npos);

    const std::string link = html("[a](https://ex.com/?q=\"><b>)");
    EXPECT_NE(link.find("<a href=\"https://ex.com/?q=&quot;&gt;&lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(link.find("<b>"), std::string::npos);

    ui::View forged = ui::Text(std::vector<ui::TextSpan>{{.text = "x", .link = "javascript:alert(1)"}});
    EXPECT_EQ(renderer.render(forged.node(), {}, nullptr).find("<a "), std::string::npos);
}
