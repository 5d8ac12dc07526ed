// The page the host serves: escaping, colours as CSS, handler identities, modifier order.
#include "ui/HtmlRenderer.h"

#include <gtest/gtest.h>

#include "PageStyles.h"
#include "TestRuntime.h"
#include "system/TextEscaping.h"
#include "ui/Inspector.h"
#include "ui/PageDiff.h"
#include "ui/Views.h"

namespace ui = velmarin::ui;

namespace {
std::string htmlOf(ui::View view) {
    struct Root {
        ui::View content{};
        ui::View body() const { return content; }
    };
    ui::Host host{Root{.content = std::move(view)}};
    host.render();
    return velmarin::testing::withInlineStyles(
        ui::HtmlRenderer([](const std::string& name) { return "<svg data-icon=\"" + name + "\"></svg>"; }).render(host));
}
bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }
}  // namespace

TEST(HtmlRendererEscaping, TextsAttributesAndFieldValuesAreEscaped) {
    velmarin::testing::TestRuntime rt;
    std::string typed = "\"><script>alert(1)</script>";
    const std::string html = htmlOf(ui::VStack({
        ui::Text("<script>alert('x')</script> \"quoted\" & more"),
        ui::Button("<b>bold</b>", [] {}).accessibilityIdentifier("id\" onclick=\"evil()"),
        ui::TextField("<placeholder>", ui::bind(typed)),
        ui::Text(std::vector<ui::TextSpan>{{.text = "<i>span</i>"}}),
    }).navigationTitle("<title>"));
    EXPECT_FALSE(contains(html, "<script>"));
    EXPECT_FALSE(contains(html, "<b>"));
    EXPECT_FALSE(contains(html, "<i>span"));
    EXPECT_FALSE(contains(html, "onclick=\"evil"));
    EXPECT_TRUE(contains(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &quot;quoted&quot; &amp; more"));
    EXPECT_TRUE(contains(html, "value=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
    EXPECT_TRUE(contains(html, "data-testid=\"id&quot; onclick=&quot;evil()\""));
}

// A picture fits inside its frame unless it is asked to fill it (cropped, proportions kept).
TEST(HtmlRendererPictures, FitByDefaultFillWhenAsked) {
    const std::string fit = htmlOf(ui::ImageFile("/pictures/a.png").frame(34, 34));
    const std::string fill = htmlOf(ui::ImageFile("/pictures/a.png").scaledToFill().frame(34, 34));
    EXPECT_NE(fit.find("class=\"im\""), std::string::npos) << fit;
    EXPECT_EQ(fit.find("im fill"), std::string::npos);
    EXPECT_NE(fill.find("class=\"im fill\""), std::string::npos) << fill;
}

// Secondary text is 60 % of the colour it is drawn in: grey on paper, light on a dark surface.
TEST(HtmlRendererColors, SecondaryFollowsTheInheritedForeground) {
    EXPECT_EQ(ui::HtmlRenderer::css(ui::Color::secondary()), "color-mix(in srgb,currentColor 60%,transparent)");
    const std::string html = htmlOf(ui::VStack({ui::Text("N5 Từ vựng").foregroundStyle(ui::Color::secondary())})
                                        .foregroundStyle(ui::Color::white()));
    EXPECT_TRUE(contains(html, "color:color-mix(in srgb,currentColor 60%,transparent)")) << html;
}

TEST(HtmlRendererColors, TokensBecomeVariablesOthersRgba) {
    const auto ink = ui::Color::adaptive(ui::Color::rgb(0.1, 0.1, 0.1), ui::Color::rgb(0.9, 0.9, 0.9)).named("vl-ink");
    EXPECT_EQ(ui::HtmlRenderer::css(ink), "var(--vl-ink)");
    EXPECT_EQ(ui::HtmlRenderer::css(ink.opacity(0.25)), "color-mix(in srgb,var(--vl-ink) 25%,transparent)");
    EXPECT_EQ(ui::HtmlRenderer::css(ui::Color::rgb(1, 0, 0, 0.5)), "rgba(255,0,0,0.5)");
    EXPECT_EQ(ui::HtmlRenderer::css(ui::Color::adaptive(ui::Color::white(), ui::Color::black())),
              "light-dark(rgba(255,255,255,1),rgba(0,0,0,1))");
    EXPECT_EQ(ui::HtmlRenderer::tokenStylesheet({{"vl-ink", ink}}),
              ":root{--vl-ink:light-dark(rgba(26,26,26,1),rgba(230,230,230,1));}");
}

TEST(HtmlRendererStructure, HandlersCarryIdentitiesAndDisabledButtonsSayIt) {
    velmarin::testing::TestRuntime rt;
    const std::string html = htmlOf(ui::HStack({
        ui::Button("on", [] {}),
        ui::Button("off", [] {}).disabled(true),
        ui::Text("drag me").onDrag(10, {}, {}),
        ui::Image("checkmark.circle.fill"),
    }));
    EXPECT_TRUE(contains(html, "data-k=\"0/0/0\" data-tap"));
    EXPECT_TRUE(contains(html, "data-k=\"0/0/1\" data-tap=\"\" disabled"));
    EXPECT_TRUE(contains(html, "data-drag=\"10\""));
    EXPECT_TRUE(contains(html, "<span class=\"ic\" data-symbol=\"checkmark.circle.fill\"><svg><use href=\"#vl-sym-checkmark.circle.fill\"/></svg>"));
    EXPECT_TRUE(contains(html, "<symbol id=\"vl-sym-checkmark.circle.fill\" data-icon=\"checkmark.circle.fill\"></symbol>"));
}

namespace {
std::size_t occurrences(const std::string& html, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) ++n;
    return n;
}
// The page with a drawing for every symbol but "none", whose drawing is missing.
std::string pageWithSymbols(ui::View view) {
    struct Root {
        ui::View content{};
        ui::View body() const { return content; }
    };
    ui::Host host{Root{.content = std::move(view)}};
    host.render();
    return velmarin::testing::withInlineStyles(ui::HtmlRenderer([](const std::string& name) {
               return name == "none" ? std::string() : "<svg viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></svg>";
           }).render(host));
}
}  // namespace

// A button inside another (a row that opens, with its own save button) is drawn in the button's role,
// so the browser reads the page as written: the outer button holds it, and what follows stays where it
// stands. A disabled one says so and takes no tap.
TEST(HtmlRendererStructure, AButtonInsideAButtonKeepsThePageWhole) {
    velmarin::testing::TestRuntime rt;
    const std::string html = htmlOf(ui::VStack({
        ui::Button(ui::HStack({ui::Text("Hàng"), ui::Button("Lưu", [] {}), ui::Button("Xoá", [] {}).disabled(true)}), [] {}),
        ui::Text("Sau"),
    }));
    EXPECT_EQ(occurrences(html, "<button"), 1u) << html;
    EXPECT_EQ(occurrences(html, "role=\"button\""), 2u) << html;
    EXPECT_TRUE(contains(html, "aria-disabled=\"true\"")) << html;
    const auto tree = ui::PageTree::parse(html);
    ASSERT_TRUE(tree) << "the browser would read the page otherwise";
    // The root's stack holds two children: the outer button (with both inner ones) and the text after.
    std::uint32_t stack = tree->root();
    while (tree->node(stack).children.size() == 1) stack = tree->node(stack).children.front();
    ASSERT_EQ(tree->node(stack).children.size(), 2u) << tree->node(stack).source;
    const auto& outer = tree->node(tree->node(stack).children[0]);
    EXPECT_EQ(outer.tag, "button");
    EXPECT_NE(outer.source.find("Xoá"), std::string_view::npos);
    EXPECT_NE(tree->node(tree->node(stack).children[1]).source.find("Sau"), std::string_view::npos);
}

// A link to a web address is an <a> the browser follows itself, in a new tab that has no hold on the
// page; its address is escaped as every attribute is. Any other scheme is the title alone, plain: no
// element of the page carries the address. A disabled link keeps its look and carries no address.
TEST(HtmlRendererLinks, OnlyWebAddressesAreLiveLinks) {
    velmarin::testing::TestRuntime rt;
    const std::string address = "https://accounts.example/auth?a=1&b=\"x\"&c='y'<z>";
    const std::string html = htmlOf(ui::Link("Mở trang", address).accessibilityIdentifier("consent"));
    EXPECT_TRUE(contains(html, "<a class=\"lnk s-auto\"")) << html;
    EXPECT_TRUE(contains(html, " href=\"https://accounts.example/auth?a=1&amp;b=&quot;x&quot;&amp;c=&#39;y&#39;&lt;z&gt;\"")) << html;
    EXPECT_TRUE(contains(html, " target=\"_blank\" rel=\"noopener noreferrer\"")) << html;
    EXPECT_TRUE(contains(html, "data-testid=\"consent\"")) << html;
    EXPECT_TRUE(contains(html, "Mở trang</span></a>")) << html;
    EXPECT_FALSE(contains(html, "data-k=")) << "the host hears nothing of a link";
    EXPECT_TRUE(contains(htmlOf(ui::Link("Tài liệu", "HTTP://example.com/")), "href=\"HTTP://example.com/\""));

    for (const std::string destination : {"javascript:alert(1)", " javascript:alert(1)", "JavaScript:alert(1)",
                                          "data:text/html,<script>alert(1)</script>", "file:///etc/passwd", "https://", ""}) {
        SCOPED_TRACE(destination);
        const std::string plain = htmlOf(ui::Link("Mở trang", destination));
        EXPECT_TRUE(contains(plain, "Mở trang")) << plain;
        EXPECT_FALSE(contains(plain, "<a ")) << plain;
        EXPECT_FALSE(contains(plain, "lnk")) << "drawn as plain words, not as a link: " << plain;
        if (!destination.empty()) {
            EXPECT_FALSE(contains(plain, velmarin::platform::escapeHtml(destination))) << plain;
        }
    }

    const std::string disabled = htmlOf(ui::Link("Mở trang", address).disabled(true));
    EXPECT_TRUE(contains(disabled, "<span class=\"lnk s-auto off\"")) << disabled;
    EXPECT_TRUE(contains(disabled, "aria-disabled=\"true\"")) << disabled;
    EXPECT_FALSE(contains(disabled, "href=")) << disabled;
}

// Where no link may stand (in a button, in another link, in a file's share link) a link and a text's
// linked words are drawn as words alone: the parser would otherwise end the outer link at the inner
// one (or the link would fight the button for its tap), so the page reads as written.
TEST(HtmlRendererLinks, NoLinkInsideAButtonOrAnotherLink) {
    velmarin::testing::TestRuntime rt;
    const ui::View linkedWords = ui::Text(std::vector<ui::TextSpan>{{.text = "chú thích", .link = "https://example.com/b"}});
    const std::string html = htmlOf(ui::VStack({
        ui::Button(ui::HStack({ui::Link("Trong nút", "https://example.com/a"), linkedWords}), [] {}),
        ui::Link(ui::HStack({ui::Link("Trong liên kết", "https://example.com/c"), linkedWords}), "https://example.com/outer"),
        ui::ShareLink(ui::ShareFile{"/tmp/velmarin.csv"}, ui::Link("Trong tệp", "https://example.com/d")),
        ui::Text("Sau"),
    }));
    EXPECT_EQ(occurrences(html, "<a "), 2u) << "the outer link and the share link only: " << html;
    EXPECT_TRUE(contains(html, "href=\"https://example.com/outer\"")) << html;
    for (const char* inner : {"example.com/a", "example.com/b", "example.com/c", "example.com/d"})
        EXPECT_FALSE(contains(html, inner)) << inner << " in " << html;
    for (const char* words : {"Trong nút", "chú thích", "Trong liên kết", "Trong tệp", "Sau"}) EXPECT_TRUE(contains(html, words)) << words;
    const auto tree = ui::PageTree::parse(html);
    ASSERT_TRUE(tree) << "the browser would read the page otherwise";
    std::uint32_t stack = tree->root();
    while (tree->node(stack).children.size() == 1) stack = tree->node(stack).children.front();
    ASSERT_EQ(tree->node(stack).children.size(), 4u) << tree->node(stack).source;
}

// A test finds a link by its kind, title or identifier and reads where it leads; a tap on it is the
// browser's, so the host takes none.
TEST(HtmlRendererLinks, TheInspectorReadsATitleAndDestination) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{ui::VStack({ui::Link(ui::Label("Hướng dẫn", "book"), "https://example.com/guide").accessibilityIdentifier("guide"),
                                 ui::Link("https://example.com/x", "https://example.com/x")})};
    const ui::Node& titled = ui.findText("https://example.com/x");
    EXPECT_EQ(titled.kind, ui::Kind::link);
    EXPECT_EQ(titled.as<ui::LinkData>().destination, "https://example.com/x");
    const ui::Node& labelled = ui.findId("guide");
    EXPECT_EQ(labelled.as<ui::LinkData>().destination, "https://example.com/guide");
    EXPECT_EQ(ui.texts(labelled), std::vector<std::string>{"Hướng dẫn"});
    EXPECT_EQ(ui.findAll(ui::Kind::link).size(), 2u);
    EXPECT_FALSE(ui.tap(labelled));
}

// Each symbol's shapes are written once per page, in a hidden sprite after everything else (alerts
// included); every use, wherever it stands, points at its symbol by an id any name keeps whole.
TEST(HtmlRendererSymbols, EachSymbolIsWrittenOnceAndEveryUsePointsAtIt) {
    velmarin::testing::TestRuntime rt;
    bool shown = true;
    const std::string html = pageWithSymbols(ui::VStack({
        ui::Image("star"),
        ui::Label("Lưu", "star"),
        ui::Button(ui::Label("Đánh dấu", "bookmark"), [] {}),
        ui::Toggle("Nhắc", "bell", ui::bind(shown)),
        ui::ContentUnavailableView("Trống", "star"),
        ui::Image("a b\"<_"),
        ui::Image("none"),
    }).alert("Xoá?", ui::bind(shown), {ui::Button(ui::Label("Đóng", "xmark"), [] {})}));

    const std::string spriteTag = "<svg class=\"vl-sprite\" aria-hidden=\"true\">";
    const std::size_t sprite = html.find(spriteTag);
    ASSERT_NE(sprite, std::string::npos) << html;
    EXPECT_GT(sprite, html.find("role=\"alertdialog\"")) << "after the alert";
    EXPECT_EQ(html.substr(html.size() - 12), "</svg></div>") << "the root's last child";
    EXPECT_EQ(occurrences(html, "vl-sprite"), 1u);
    EXPECT_EQ(html.substr(sprite + spriteTag.size()),
              "<symbol id=\"vl-sym-a_20b_22_3C_5F\" viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></symbol>"
              "<symbol id=\"vl-sym-bell\" viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></symbol>"
              "<symbol id=\"vl-sym-bookmark\" viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></symbol>"
              "<symbol id=\"vl-sym-star\" viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></symbol>"
              "<symbol id=\"vl-sym-xmark\" viewBox=\"0 0 24 24\" stroke=\"currentColor\"><path d=\"M1 1h22\"/></symbol>"
              "</svg></div>")
        << "sorted by name, without the missing drawing";
    EXPECT_EQ(occurrences(html, "<svg><use href=\"#vl-sym-star\"/></svg>"), 3u) << "image, label and empty state";
    for (const char* id : {"a_20b_22_3C_5F", "bell", "bookmark", "xmark"})
        EXPECT_EQ(occurrences(html, std::string("<use href=\"#vl-sym-") + id + "\"/>"), 1u) << id;
    EXPECT_EQ(occurrences(html, "M1 1h22"), 5u) << "the shapes only in the sprite";
    EXPECT_TRUE(contains(html, "<span class=\"ic\" data-symbol=\"none\"></span>")) << "no drawing, no use";
}

// The client morphs the page it is sent: the same symbols in another order, or a page without any,
// must not stir the sprite.
TEST(HtmlRendererSymbols, TheSpriteDependsOnlyOnWhichSymbolsThePageUses) {
    velmarin::testing::TestRuntime rt;
    auto spriteOf = [](const std::string& html) { return html.substr(html.find("<svg class=\"vl-sprite\"")); };
    const std::string one = pageWithSymbols(ui::VStack({ui::Image("star"), ui::Image("bell"), ui::Image("star")}));
    const std::string other = pageWithSymbols(ui::HStack({ui::Label("Chuông", "bell"), ui::Text("…"), ui::Image("star")}));
    EXPECT_EQ(spriteOf(one), spriteOf(other));
    EXPECT_FALSE(contains(pageWithSymbols(ui::Text("chữ")), "vl-sprite")) << "a page without symbols has no sprite";
    EXPECT_FALSE(contains(pageWithSymbols(ui::Image("none")), "vl-sprite"));
}

TEST(HtmlRendererStructure, ModifiersApplyInOrder) {
    velmarin::testing::TestRuntime rt;
    // Padding then background: one element, the background covers the padding.
    const std::string inside = htmlOf(ui::Text("a").padding(8).background(ui::Color::rgb(1, 0, 0)));
    EXPECT_TRUE(contains(inside, "<span class=\"t\" style=\"padding:8px 8px 8px 8px;position:relative;isolation:isolate;\">"));
    // Background then padding: the padding wraps the background's element.
    const std::string outside = htmlOf(ui::Text("a").background(ui::Color::rgb(1, 0, 0)).padding(8));
    EXPECT_TRUE(contains(outside, "<div class=\"w\" style=\"padding:8px 8px 8px 8px;\"><span class=\"t\" style=\"position:relative;isolation:isolate;\">"));
}

TEST(HtmlRendererStructure, AComponentOrGroupThatIsDrawnOrMovedGetsABox) {
    velmarin::testing::TestRuntime rt;
    struct Face {
        ui::View body() const { return ui::Text("face"); }
    };
    // Passed through: no box of its own.
    EXPECT_TRUE(contains(htmlOf(ui::View(Face{}).accessibilityIdentifier("f")), "<div class=\"g\" data-testid=\"f\">"));
    // Made transparent, moved or padded: a box that can carry it, laid out along its parent.
    const std::string faded = htmlOf(ui::ZStack({ui::View(Face{}).opacity(0), ui::Text("other")}));
    EXPECT_TRUE(contains(faded, "<div class=\"w\" style=\"opacity:0;")) << faded;
    const std::string row = htmlOf(ui::HStack({ui::Group({ui::Text("a"), ui::Text("b")}).padding(4)}));
    EXPECT_TRUE(contains(row, "<div class=\"h\" style=\"padding:4px 4px 4px 4px;")) << row;
}

TEST(HtmlRendererStructure, AFullyTransparentViewTakesNoPointerOrFocus) {
    velmarin::testing::TestRuntime rt;
    const auto face = [](double opacity) {
        return htmlOf(ui::ZStack({ui::VStack({ui::Button("Nghe từ", [] {})}).opacity(opacity), ui::Text("front")}));
    };
    EXPECT_TRUE(contains(face(0), "opacity:0;\" inert><button")) << face(0);
    EXPECT_FALSE(contains(face(0.4), "inert")) << "a faint view still takes taps";
    EXPECT_FALSE(contains(face(1), "inert"));
}

TEST(HtmlRendererStructure, ATurnedViewShowsItsBackSide) {
    velmarin::testing::TestRuntime rt;
    const std::string turned = htmlOf(ui::Text("back").rotation3DEffect(180, 0, 1, 0));
    EXPECT_TRUE(contains(turned, "rotate3d(0,1,0,180deg)"));
    EXPECT_FALSE(contains(turned, "backface-visibility")) << "the platform draws the back mirrored, not hidden";
}

// A shadow that draws nothing in either appearance gives its view no filter (a filtered view is drawn
// again by the compositor whenever anything inside it changes); one that shows in either keeps it.
TEST(HtmlRendererStructure, OnlyAShadowThatShowsIsDrawn) {
    velmarin::testing::TestRuntime rt;
    const ui::Color shade = ui::Color::rgb(0.5, 0.4, 0.3, 0.28).named("vl-shade");
    const struct {
        const char* what;
        ui::Color color;
        bool drawn;
    } cases[] = {
        {"clear", ui::Color::clear(), false},
        {"a colour at no opacity", ui::Color::black().opacity(0), false},
        {"a token at no opacity", shade.opacity(0), false},
        {"a token", shade, true},
        {"a faint colour", ui::Color::black().opacity(0.05), true},
        {"clear only in the light appearance", ui::Color::adaptive(ui::Color::clear(), ui::Color::black()), true},
        {"clear only in the dark appearance", ui::Color::adaptive(ui::Color::black(), ui::Color::clear()), true},
    };
    for (const auto& c : cases) {
        const std::string html = htmlOf(ui::Text("card").shadow(c.color, 12, 0, 4));
        EXPECT_EQ(contains(html, "filter:"), c.drawn) << c.what << ": " << html;
        EXPECT_EQ(contains(html, "drop-shadow(0px 4px 6px"), c.drawn) << c.what;
    }
}

// A view whose outline is an opaque box laid under it (a paper card: its surface, its edge over it) casts
// that box's shadow, painted with the box (box-shadow, at the drop shadow's look: twice its blur), so no
// filter makes it a surface of its own; a view of any other outline keeps the drop shadow of what it draws.
TEST(HtmlRendererStructure, AViewOnAnOpaqueBoxCastsTheBoxsShadowWithoutAFilter) {
    velmarin::testing::TestRuntime rt;
    const ui::Color surface = ui::Color::adaptive(ui::Color::rgb(1, 0.98, 0.95), ui::Color::rgb(0.1, 0.15, 0.26));
    const ui::Color shade = ui::Color::black().opacity(0.28);
    const auto card = [&](ui::Shape shape, ui::Color fill) {
        return ui::Text("card").padding(24).background(ui::Fill(shape, fill)).overlay(ui::StrokeBorder(shape, ui::Color::black().opacity(0.1), 1));
    };
    const struct {
        const char* what;
        ui::View view;
        bool boxed;
        const char* radius;
    } cases[] = {
        {"a paper card", card(ui::RoundedRectangle(16), surface).shadow(shade, 12, 0, 4), true, "border-radius:16px"},
        {"a capsule", card(ui::Capsule(), surface).shadow(shade, 12, 0, 4), true, "border-radius:9999px"},
        {"a see-through surface", card(ui::RoundedRectangle(16), surface.opacity(0.5)).shadow(shade, 12, 0, 4), false, ""},
        {"a surface opaque only in the light appearance",
         card(ui::RoundedRectangle(16), ui::Color::adaptive(ui::Color::white(), ui::Color::clear())).shadow(shade, 12, 0, 4), false, ""},
        {"no background", ui::Text("card").shadow(shade, 12, 0, 4), false, ""},
        {"a background that is not a box", ui::Text("card").background(ui::Text("behind")).shadow(shade, 12, 0, 4), false, ""},
        {"a badge over the card",
         card(ui::RoundedRectangle(16), surface).overlay(ui::Text("3").offset(20, -20)).shadow(shade, 12, 0, 4), false, ""},
        {"a card clipped to another shape",
         card(ui::Rectangle(), surface).clipShape(ui::Circle()).shadow(shade, 12, 0, 4), false, ""},
    };
    for (const auto& c : cases) {
        const std::string html = htmlOf(c.view);
        EXPECT_EQ(contains(html, "box-shadow:0px 4px 12px "), c.boxed) << c.what << ": " << html;
        EXPECT_EQ(contains(html, "drop-shadow(0px 4px 6px "), !c.boxed) << c.what << ": " << html;
        EXPECT_EQ(contains(html, "filter:"), !c.boxed) << c.what;
        if (c.boxed) {
            EXPECT_TRUE(contains(html, c.radius)) << c.what << ": " << html;
        }
    }
    // A background laid behind the shadow lies under it, as a drop shadow would: the box's shadow is not
    // drawn over it by its own layer.
    const std::string under = htmlOf(card(ui::RoundedRectangle(16), surface).shadow(shade, 12, 0, 4).background(ui::Fill(ui::Rectangle(), surface)));
    const auto shadowAt = under.find("box-shadow:");
    ASSERT_NE(shadowAt, std::string::npos) << under;
    EXPECT_LT(under.rfind("class=\"bg", shadowAt), shadowAt) << "the outer background is its own element's: " << under;
    // Glass draws its edge as a box shadow of its class: the card's shadow stays on the element within.
    const std::string glassed = htmlOf(card(ui::RoundedRectangle(16), surface).shadow(shade, 12, 0, 4).glassEffect(ui::Glass::regular(), ui::RoundedRectangle(16)));
    const auto glassAt = glassed.find("glass");
    ASSERT_NE(glassAt, std::string::npos) << glassed;
    EXPECT_GT(glassed.find("box-shadow:0px 4px 12px "), glassed.find('>', glassAt)) << glassed;
}

TEST(HtmlRendererStructure, AScaleKeepsItsAnchorInPlace) {
    velmarin::testing::TestRuntime rt;
    const std::string corner = htmlOf(ui::Text("page").scaleEffect(0.5, ui::Alignment{ui::HAlign::leading, ui::VAlign::top}));
    EXPECT_TRUE(contains(corner, "transform-origin:0% 0%;")) << corner;
    const std::string centred = htmlOf(ui::Text("page").scaleEffect(0.5));
    EXPECT_FALSE(contains(centred, "transform-origin")) << "the centre is the page's own default";
}

TEST(HtmlRendererStructure, AFixedSizeViewNeitherWrapsNorShrinks) {
    velmarin::testing::TestRuntime rt;
    const std::string row = htmlOf(ui::HStack({ui::Text("a long title that wraps"), ui::Text("1/10").fixedSize()}));
    EXPECT_TRUE(contains(row, "flex-shrink:0;white-space:nowrap;\">1/10<")) << row;
}

TEST(HtmlRendererTabs, MoreThanFiveTabsOverflowIntoMoreOnlyWhenCompact) {
    velmarin::testing::TestRuntime rt;
    struct Tabs {
        int selection = 6;
        ui::View body() const {
            std::vector<ui::View> tabs;
            for (int i = 0; i < 7; ++i)
                tabs.push_back(ui::Text("màn " + std::to_string(i)).tabItem("Tab " + std::to_string(i), "star").tag(i));
            return ui::NavigationStack(ui::TabView<int>(ui::constant(selection), std::move(tabs)));
        }
    };
    auto count = [](const std::string& html, const std::string& needle) {
        std::size_t n = 0;
        for (auto at = html.find(needle); at != std::string::npos; at = html.find(needle, at + 1)) ++n;
        return n;
    };
    ui::Host host{Tabs{}};
    const ui::HtmlRenderer renderer;
    for (auto sizeClass : {std::optional<ui::SizeClass>{}, std::optional(ui::SizeClass::compact)}) {
        host.setSizeClass(sizeClass);
        const std::string html = renderer.render(host);
        const std::string bar = html.substr(html.find("<nav class=\"tabbar"));
        EXPECT_EQ(count(bar, "<button"), 5u) << "four tabs and Thêm";
        EXPECT_TRUE(contains(bar, "data-sel=\"7\" class=\"on\"><span class=\"ic\"></span><span class=\"t\">Thêm"))
            << "an overflow tab selects Thêm";
        EXPECT_TRUE(contains(html, "màn 6"));
    }
    host.setSizeClass(ui::SizeClass::regular);
    const std::string wide = renderer.render(host);
    EXPECT_EQ(count(wide.substr(wide.find("<nav class=\"tabbar")), "<button"), 7u) << "a regular width shows every tab";
    EXPECT_FALSE(contains(wide, "Thêm"));
}

TEST(HtmlRendererTabs, AShownScreenHidesTheTabBarWhileItAsks) {
    velmarin::testing::TestRuntime rt;
    struct Tabs {
        int selection = 0;
        bool taking = true;
        bool pushed = false;
        ui::View body() const {
            std::vector<ui::View> tabs;
            ui::View paper = ui::Text("đề").tabBarHidden(taking);
            if (pushed) paper = ui::Text("màn dưới").tabBarHidden().navigationDestination(ui::constant(true), ui::Text("màn trên"));
            tabs.push_back(ui::NavigationStack(paper).tabItem("Luyện thi", "star").tag(0));
            for (int i = 1; i < 7; ++i) tabs.push_back(ui::Text("màn " + std::to_string(i)).tabItem("Tab " + std::to_string(i), "star").tag(i));
            return ui::TabView<int>(ui::constant(selection), std::move(tabs));
        }
    };
    const ui::HtmlRenderer renderer;
    struct Case { int selection; bool taking, pushed; bool barShown; const char* what; };
    const Case cases[] = {
        {0, true, false, false, "the paper hides the bar, Thêm included"},
        {0, false, false, true, "a screen that does not ask keeps it"},
        {1, true, false, true, "another tab keeps it while the paper waits hidden"},
        {0, true, true, true, "a screen pushed over the asking one keeps it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Host host{Tabs{c.selection, c.taking, c.pushed}};
        host.setSizeClass(ui::SizeClass::compact);
        const std::string html = renderer.render(host);
        EXPECT_EQ(contains(html, "<nav class=\"tabbar"), c.barShown);
        EXPECT_EQ(contains(html, "Thêm"), c.barShown);
    }
}

TEST(HtmlRendererRows, FormRowsStandInBoxesAndTextsThatMayShrinkAreMarked) {
    velmarin::testing::TestRuntime rt;
    bool on = true;
    const std::string html = htmlOf(ui::Form({
        ui::Section(ui::Text("Tài khoản").tracking(1.2), {ui::Text("Học viên"), ui::When(false, ui::Text("ẩn")), ui::Toggle("Nhắc", ui::bind(on))}),
        ui::Section("Thẻ", {ui::Text("食べる").minimumScaleFactor(0.5)}),
    }));
    EXPECT_TRUE(contains(html, "<div class=\"sec-h v\"><span class=\"t\" style=\"letter-spacing:1.2px;\">Tài khoản</span></div>"));
    std::size_t rows = 0;
    for (auto at = html.find("class=\"row h\""); at != std::string::npos; at = html.find("class=\"row h\"", at + 1)) ++rows;
    EXPECT_EQ(rows, 3u) << "an empty slot makes no row";
    EXPECT_TRUE(contains(html, "data-fit=\"0.5\""));
}

TEST(HtmlRendererLayout, CappedFramesStayFlexibleThroughPaddingAndLayersKeepTheirAlignment) {
    velmarin::testing::TestRuntime rt;
    const std::string html = htmlOf(ui::VStack({
        ui::Text("thẻ").frameMaxWidth(640).padding(16),
        ui::Text("con dấu").overlay(ui::Text("練"), ui::Alignment{ui::HAlign::trailing, ui::VAlign::top}),
    }));
    EXPECT_TRUE(contains(html, "max-width:640px;width:100%;")) << "the frame takes the width offered, up to its cap";
    EXPECT_TRUE(contains(html, "padding:16px 16px 16px 16px;width:100%;max-width:672px;box-sizing:border-box;"))
        << "the padding around it is flexible too, capped at the frame plus the padding";
    EXPECT_TRUE(contains(html, "<div class=\"ov\" style=\"justify-items:end;align-items:start\">"));
}

TEST(HtmlRendererStructure, RelativeWidthAndSymbolEffects) {
    velmarin::testing::TestRuntime rt;
    // A bar's fill: a share of the offered width, clamped to the whole.
    const std::string bar = htmlOf(ui::ZStack(ui::Alignment::leading(), {
        ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(0.4),
        ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(7),
    }));
    EXPECT_TRUE(contains(bar, "<div class=\"w fr\" style=\"flex-shrink:0;")) << bar;
    EXPECT_TRUE(contains(bar, "width:40%;\">")) << bar;
    EXPECT_TRUE(contains(bar, "width:100%;\">")) << bar;
    // Animated on its value, the fill's width moves over the animation's time instead of jumping.
    const std::string draining = htmlOf(ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(0.5).animation(ui::Animation::linear(0.1), 0.5));
    EXPECT_TRUE(contains(draining, "transition:transform 0.1s linear,opacity 0.1s,width 0.1s linear;")) << draining;
    EXPECT_TRUE(contains(draining, "width:50%;\">")) << draining;
    // The width follows the value from render to render: it stays on the element, not a rule for every value.
    struct Bar {
        ui::View body() const { return ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(0.25); }
    };
    ui::Host host{Bar{}};
    host.render();
    const std::string page = ui::HtmlRenderer().render(host);
    EXPECT_TRUE(contains(page, " style=\"width:25%;\"")) << page;
    EXPECT_FALSE(contains(page, "{width:25%")) << page;
    const std::string pulse = htmlOf(ui::Image("speaker.wave.3.fill").symbolEffect(ui::mod::SymbolEffectKind::variableColorIterative));
    EXPECT_TRUE(contains(pulse, "fx-pulse"));
    const std::string still = htmlOf(ui::Image("speaker.wave.3.fill").symbolEffect(ui::mod::SymbolEffectKind::variableColorIterative, false));
    EXPECT_FALSE(contains(still, "fx-pulse"));
    EXPECT_TRUE(contains(htmlOf(ui::Image("play.fill").symbolEffect(ui::mod::SymbolEffectKind::replace)), "fx-replace"));
}

// A presentation stands outside its presenter's element, yet its buttons draw in the presenter's tint,
// as the window's tint reaches an alert; without a tint it keeps the page's.
TEST(HtmlRendererPresentations, TakeTheTintInEffectWhereTheyArePresented) {
    velmarin::testing::TestRuntime rt;
    bool shown = true;
    const ui::Color seal = ui::Color::rgb(0.7, 0.2, 0.15);
    const std::string tinted = htmlOf(
        ui::VStack({ui::Text("Ghi chú").alert("Ghi chú", ui::bind(shown), {ui::Button("Lưu", [] {})})}).tint(seal));
    const std::string tintStyle = "--tint:" + ui::HtmlRenderer::css(seal);
    const std::size_t backdrop = tinted.find("<div class=\"backdrop\"");
    ASSERT_NE(backdrop, std::string::npos) << tinted;
    EXPECT_EQ(tinted.find(tintStyle, backdrop), tinted.find("style=\"", backdrop) + 7) << tinted.substr(backdrop, 120);

    const std::string plain = htmlOf(ui::Text("Ghi chú").alert("Ghi chú", ui::bind(shown), {ui::Button("Lưu", [] {})}));
    EXPECT_TRUE(contains(plain, "<div class=\"backdrop\"><div class=\"alert")) << plain;

    // An alert raised from inside a sheet takes the tint that reaches the sheet.
    bool sheetShown = true;
    const std::string nested = htmlOf(
        ui::VStack({ui::Text("Ôn tập").sheet(
                       ui::bind(sheetShown),
                       ui::Text("Chọn bài").alert("Không tải được bài học", ui::bind(shown), {ui::Button("Thử lại", [] {})}))})
            .tint(seal));
    const std::size_t alert = nested.find("<div class=\"alert");
    ASSERT_NE(alert, std::string::npos) << nested;
    const std::size_t alertBackdrop = nested.rfind("<div class=\"backdrop\"", alert);
    EXPECT_TRUE(contains(nested.substr(alertBackdrop, alert - alertBackdrop), tintStyle)) << nested;
}

// The cancellation action stands at the bar's leading end, after the back button; other items at its trailing end.
TEST(HtmlRendererStructure, ToolbarPlacements) {
    velmarin::testing::TestRuntime rt;
    const std::string html = htmlOf(ui::NavigationStack(ui::View(ui::Text("Bài 1")
                                                                     .navigationTitle("Chọn bài · N5")
                                                                     .toolbar({ui::Button("Lưu", [] {})})
                                                                     .toolbar({ui::Button("Đóng", [] {})}, ui::ToolbarPlacement::cancellationAction))));
    const std::size_t lead = html.find("<div class=\"lead h\">"), title = html.find("<h2>"), trail = html.find("<div class=\"trail h\">");
    ASSERT_TRUE(lead < title && title < trail && trail != std::string::npos) << html;
    const std::size_t close = html.find(">Đóng<"), save = html.find(">Lưu<");
    EXPECT_TRUE(lead < close && close < title) << html;
    EXPECT_TRUE(trail < save && save < html.find("</header>")) << html;
}

// A sheet holding a navigation stack is its screen's ground to its edges (under the bar too); a sheet
// whose screen lays no such ground keeps the sheet's own.
TEST(HtmlRendererPresentations, ASheetTakesItsScreensGround) {
    velmarin::testing::TestRuntime rt;
    bool shown = true;
    const ui::Color canvas = ui::Color::rgb(0.98, 0.96, 0.92).named("vl-canvas");
    struct Picker {  // a sheet's screen is usually a component holding its own stack
        ui::Color ground;
        ui::View body() const {
            return ui::NavigationStack(ui::View(ui::Text("Bài 1").backgroundIgnoringSafeArea(ground).navigationTitle("Chọn bài")));
        }
    };
    const std::string grounded = htmlOf(ui::Text("Ôn tập").sheet(ui::bind(shown), ui::View(Picker{canvas})));
    EXPECT_TRUE(contains(grounded, "<div class=\"sheet\" style=\"background:" + ui::HtmlRenderer::css(canvas) + "\"")) << grounded;
    const std::string plain = htmlOf(
        ui::Text("Ôn tập").sheet(ui::bind(shown), ui::NavigationStack(ui::View(ui::Text("Bài 1").background(canvas)))));
    EXPECT_TRUE(contains(plain, "<div class=\"sheet\" role=\"dialog\">")) << plain;
}

// A token drawn as text takes its text shade where the page has one (fills keep the token); a tint
// hands its text shade on; a button's selected state and a subtree's appearance reach the page.
TEST(HtmlRendererAccessibility, TextShadesStatesAndAppearance) {
    velmarin::testing::TestRuntime rt;
    const ui::Color seal = ui::Color::rgb(0.69, 0.2, 0.12).named("vl-seal");
    const std::string text = htmlOf(ui::Text("sai 3/9").foregroundStyle(seal));
    EXPECT_TRUE(contains(text, "color:var(--vl-seal-text,var(--vl-seal))")) << text;
    const std::string faded = htmlOf(ui::Text("nay").foregroundStyle(seal.opacity(0.5)));
    EXPECT_TRUE(contains(faded, "color-mix(in srgb,var(--vl-seal-text,var(--vl-seal)) 50%,transparent)")) << faded;
    const std::string fill = htmlOf(ui::Fill(ui::Capsule(), seal));
    EXPECT_TRUE(contains(fill, "background:var(--vl-seal)")) << fill;
    const std::string tinted = htmlOf(ui::Button("Đồng bộ ngay", [] {}).tint(seal));
    EXPECT_TRUE(contains(tinted, "--tint-text:var(--vl-seal-text,var(--vl-seal))")) << tinted;

    const std::string on = htmlOf(ui::Button("1s", [] {}).accessibilityAddTraits(ui::AccessibilityTraits::isSelected));
    const std::string off = htmlOf(ui::Button("2s", [] {}).accessibilityAddTraits(ui::AccessibilityTraits::isToggle));
    EXPECT_TRUE(contains(on, "aria-pressed=\"true\"")) << on;
    EXPECT_TRUE(contains(off, "aria-pressed=\"false\"")) << off;
    EXPECT_FALSE(contains(htmlOf(ui::Button("3s", [] {})), "aria-pressed"));
    // An error is an alert, which the page brings into view as it appears; other texts are not.
    const std::string error = htmlOf(ui::Text("Lỗi 401").accessibilityAddTraits(ui::AccessibilityTraits::isAlert));
    EXPECT_TRUE(contains(error, "role=\"alert\"")) << error;
    EXPECT_FALSE(contains(htmlOf(ui::Text("Lỗi 401")), "role=\"alert\""));

    const std::string island = htmlOf(ui::Text("10/32").environmentColorScheme(ui::ColorScheme::dark));
    EXPECT_TRUE(contains(island, "color-scheme:dark")) << island;
}

// A stage names the shown view and the next by their ids, and the keys that swap them once there are
// any; the next is inert and carries no test identifiers. Without both ids there is no stage.
TEST(HtmlRendererStructure, AStageHoldsTheNextViewInertBesideTheShownOne) {
    velmarin::testing::TestRuntime rt;
    const auto next = [] { return ui::Text("sau").accessibilityIdentifier("next-word").id("b"); };
    const std::string keyed = htmlOf(ui::Text("trước").id("a").accessibilityIdentifier("word").upcoming(next(), {"1", "2"}));
    EXPECT_TRUE(contains(keyed, "data-stage-keys=\"1 2\" data-stage-now=\"a\" data-stage-next=\"b\"")) << keyed;
    EXPECT_TRUE(contains(keyed, "<div class=\"stage-next\" inert aria-hidden=\"true\">")) << keyed;
    EXPECT_TRUE(contains(keyed, "data-testid=\"word\""));
    EXPECT_FALSE(contains(keyed, "next-word"));
    EXPECT_LT(keyed.find("trước"), keyed.find("sau"));

    const std::string waiting = htmlOf(ui::Text("trước").id("a").upcoming(next(), {}));
    EXPECT_TRUE(contains(waiting, "data-stage-now=\"a\"")) << waiting;
    EXPECT_FALSE(contains(waiting, "data-stage-keys"));

    const std::string unnamed = htmlOf(ui::Text("trước").upcoming(next(), {"1"}));
    EXPECT_FALSE(contains(unnamed, "stage")) << unnamed;
    EXPECT_FALSE(contains(unnamed, "sau"));
}

TEST(HtmlRendererLayout, AGeometryReaderTakesTheHeightItsFrameGivesAndOneCompactColumnStacksARow) {
    velmarin::testing::TestRuntime rt;
    auto reader = [] { return ui::GeometryReader([](ui::Size) { return ui::Text("ô"); }); };
    const std::string filled = htmlOf(ui::VStack({reader().frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})}));
    const std::string fixed = htmlOf(ui::VStack({reader().frame({.height = 300})}));
    const std::string own = htmlOf(ui::VStack({reader()}));
    const auto readerStyle = [](const std::string& html) {
        const auto at = html.find("class=\"geo v\"");
        return at == std::string::npos ? std::string() : html.substr(at, html.find('>', at) - at);
    };
    EXPECT_TRUE(contains(readerStyle(filled), "flex-grow:1;min-height:0;")) << readerStyle(filled);
    EXPECT_TRUE(contains(readerStyle(fixed), "flex-grow:1;min-height:0;")) << "a fixed height too: " << readerStyle(fixed);
    EXPECT_FALSE(contains(readerStyle(own), "flex-grow")) << "unframed, as tall as its content: " << readerStyle(own);

    const std::string row = htmlOf(ui::HStack({ui::Text("a"), ui::Text("b")}).compactHeight({.columns = 1}));
    EXPECT_TRUE(contains(row, "ch-cols")) << "a row whose children stand one under another where the window is short";
    EXPECT_TRUE(contains(row, "--ch-cols:1;"));
}
