// The page's style rules: one class per set of declarations, kept from page to page, text that could
// leave its rule kept as an attribute, the rules written in blocks and the table's bound.
#include "ui/html/StyleRules.h"

#include <gtest/gtest.h>

#include <regex>

#include "TestRuntime.h"
#include "ui/HtmlRenderer.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;
using ui::html::StyleRules;

namespace {
std::string written(StyleRules& rules, std::string_view cls, std::string_view declarations, std::string_view inlined = {}) {
    std::string out;
    rules.appendClassAndStyle(out, cls, declarations, inlined);
    return out;
}
std::string rulesOf(const StyleRules& rules) {
    std::string out;
    rules.write(out);
    return out;
}
}  // namespace

TEST(StyleRules, EachSetOfDeclarationsHasOneClassAndTheElementNamesIt) {
    StyleRules rules;
    const struct {
        const char* cls;
        const char* declarations;
        const char* inlined;
        const char* expected;
    } cases[] = {
        {"t", "gap:4px;", "", " class=\"t y0\""},
        {"", "gap:4px;", "", " class=\"y0\""},  // the same declarations, the same class
        {"h", "gap:8px;", "opacity:0.5;", " class=\"h y1\" style=\"opacity:0.5;\""},
        {"w", "", "", " class=\"w\""},
        {"", "", "transform:scale(2) ;", " style=\"transform:scale(2) ;\""},
        {"", "", "", ""},
        // Text that could close the <style> element, end the rule early or read as an entity stays an
        // escaped attribute, ahead of what stays inline anyway.
        {"i", "background:url(\"a</style><b>\");", "opacity:0;",
         " class=\"i\" style=\"background:url(&quot;a&lt;/style&gt;&lt;b&gt;&quot;);opacity:0;\""},
        {"", "color:red}body{color:blue;", "", " style=\"color:red}body{color:blue;\""},
        {"", "background:url(\"/p?a=1&amp;b=2\");", "", " style=\"background:url(&quot;/p?a=1&amp;amp;b=2&quot;);\""},
    };
    for (const auto& c : cases) EXPECT_EQ(written(rules, c.cls, c.declarations, c.inlined), c.expected) << c.declarations;
    EXPECT_EQ(rulesOf(rules), "<div class=\"vl-css\" hidden><div><style>.y0{gap:4px;}</style><style>.y1{gap:8px;}</style></div></div>");
    EXPECT_EQ(rulesOf(StyleRules{}), "") << "no rules, no element";
}

TEST(StyleRules, RulesAreWrittenInBlocksAndTheTableStartsOverPastItsBound) {
    StyleRules rules;
    for (std::size_t i = 0; i <= StyleRules::kBlock; ++i) rules.classFor("width:" + std::to_string(i) + "px;");
    const std::string blocks = rulesOf(rules);
    EXPECT_NE(blocks.find("<style>.yv{width:31px;}</style></div><div><style>.yw{width:32px;}</style></div></div>"), std::string::npos)
        << blocks;

    for (std::size_t i = rules.classFor("width:0px;").size(); i <= StyleRules::kMaxRules; ++i) rules.classFor("height:" + std::to_string(i) + "px;");
    rules.beginPage();  // past the bound: the next page's rules are its own
    EXPECT_EQ(rules.classFor("height:1px;"), "y0");
    EXPECT_EQ(rulesOf(rules), "<div class=\"vl-css\" hidden><div><style>.y0{height:1px;}</style></div></div>");
    rules.classFor("height:2px;");
    rules.beginPage();  // within the bound: classes stay
    EXPECT_EQ(rules.classFor("height:2px;"), "y1");
}

// A renderer keeps its classes from page to page: an element drawn the same way has the same class on
// the next page, and every page holds every rule handed out so far.
TEST(StyleRules, ARendererKeepsEachElementsClassFromPageToPage) {
    velmarin::testing::TestRuntime rt;
    struct Root {
        double last = 0;
        ui::View body() const {
            return ui::VStack({ui::Text("a").padding(8), ui::Text("b").padding(8), ui::Text("c").padding(last)});
        }
    };
    const ui::HtmlRenderer renderer;
    auto pageOf = [&renderer](double last) {
        ui::Host host{Root{.last = last}};
        host.render();
        return renderer.render(host);
    };
    auto classOf = [](const std::string& page, const std::string& text) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(page, m, std::regex("<span class=\"t (y[0-9a-z]+)\">" + text + "</span>"))) << page;
        return m[1].str();
    };
    const std::string first = pageOf(4);
    const std::string second = pageOf(12);
    EXPECT_EQ(classOf(first, "a"), classOf(first, "b")) << "one rule for both";
    EXPECT_EQ(classOf(second, "a"), classOf(first, "a"));
    EXPECT_NE(classOf(second, "c"), classOf(first, "c"));
    for (const std::string& page : {first, second}) {
        EXPECT_NE(page.find("{padding:8px 8px 8px 8px;}"), std::string::npos) << page;
        EXPECT_NE(page.find("." + classOf(first, "c") + "{padding:4px 4px 4px 4px;}"), std::string::npos) << page;
    }
    EXPECT_NE(second.find("." + classOf(second, "c") + "{padding:12px 12px 12px 12px;}"), std::string::npos) << second;
    EXPECT_EQ(second.find("style=\""), std::string::npos) << "no declarations left on the elements: " << second;
    // First in the root: a button inside a button, which the browser closes early with every element
    // after it, cannot push the rules out of the page.
    EXPECT_EQ(second.rfind("<div id=\"vl-root\"><div class=\"vl-css\" hidden>", 0), 0u) << second;
}
