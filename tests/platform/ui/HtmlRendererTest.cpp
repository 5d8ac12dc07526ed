// The page the host serves: escaping, colours as CSS, handler identities, modifier order.
#include "ui/HtmlRenderer.h"

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Inspector.h"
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
    return ui::HtmlRenderer([](const std::string& name) { return "<svg data-icon=\"" + name + "\"></svg>"; }).render(host);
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
    EXPECT_TRUE(contains(html, "<svg data-icon=\"checkmark.circle.fill\">"));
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

TEST(HtmlRendererStructure, RelativeWidthAndSymbolEffects) {
    velmarin::testing::TestRuntime rt;
    // A bar's fill: a share of the offered width, clamped to the whole.
    const std::string bar = htmlOf(ui::ZStack(ui::Alignment::leading(), {
        ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(0.4),
        ui::Fill(ui::Capsule(), ui::Color::rgb(0, 0, 0)).relativeWidth(7),
    }));
    EXPECT_TRUE(contains(bar, "width:40%;flex-shrink:0;"));
    EXPECT_TRUE(contains(bar, "width:100%;flex-shrink:0;"));
    const std::string pulse = htmlOf(ui::Image("speaker.wave.3.fill").symbolEffect(ui::mod::SymbolEffectKind::variableColorIterative));
    EXPECT_TRUE(contains(pulse, "fx-pulse"));
    const std::string still = htmlOf(ui::Image("speaker.wave.3.fill").symbolEffect(ui::mod::SymbolEffectKind::variableColorIterative, false));
    EXPECT_FALSE(contains(still, "fx-pulse"));
    EXPECT_TRUE(contains(htmlOf(ui::Image("play.fill").symbolEffect(ui::mod::SymbolEffectKind::replace)), "fx-replace"));
}
