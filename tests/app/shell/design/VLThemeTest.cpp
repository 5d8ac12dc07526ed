/*
 * Checks the theme's colour, type, radius and surface tokens against fixed expected values. Fixed
 * colours must resolve to the same components in light and dark, and adaptive ones to a separate
 * value for each scheme. Every text shade is found by its name and tested for WCAG contrast
 * against canvas and surface in both schemes. The last tests read the modifiers that the
 * paper-card and glass-card helpers attach, in the order they attach them.
 */
#include "shell/design/VLTheme.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Inspector.h"

using namespace velmarin;
using ui::ColorScheme;
using ui::Rgba;

TEST(VLColorTokens, FixedColoursAreTheSameInBothAppearances) {
    struct Case { const ui::Color* color; Rgba rgba; };
    // Components are compared exactly, so the stored values must equal these three-decimal
    // figures.
    const Case cases[] = {
        {&VLColor::seal, {0.69, 0.204, 0.122, 1}},   {&VLColor::night, {0.059, 0.102, 0.188, 1}},
        {&VLColor::navy, {0.071, 0.161, 0.29, 1}},   {&VLColor::washi, {0.949, 0.929, 0.878, 1}},
        {&VLColor::washiBright, {0.996, 0.976, 0.925, 1}}, {&VLColor::paper, {0.984, 0.957, 0.894, 1}},
        {&VLColor::sumi, {0.114, 0.102, 0.086, 1}},  {&VLColor::sakura, {0.851, 0.42, 0.42, 1}},
        {&VLColor::ochre, {0.769, 0.545, 0.196, 1}}, {&VLColor::matcha, {0.243, 0.482, 0.329, 1}},
        {&VLColor::gold, {0.961, 0.737, 0.494, 1}},  {&VLColor::teal, {0.235, 0.867, 0.78, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color->token());
        EXPECT_EQ(c.color->resolve(ColorScheme::light), c.rgba);
        EXPECT_EQ(c.color->resolve(ColorScheme::dark), c.rgba);
    }
    // The twelve fixed colours above and the seven adaptive ones below make the nineteen tokens,
    // and the six text shades come on top.
    EXPECT_EQ(VLColor::all().size(), 19u + 6u) << "the nineteen tokens and six text shades";
}

// Each accent's text shade reads at 4.5:1 or better (the WCAG formula) on the canvas and the surface of
// its scheme: the page draws accent text with it.
TEST(VLColorTokens, TextShadesReadOnTheCanvasAndSurfaceOfTheirScheme) {
    // Relative luminance is found by linearising each channel and weighting the results 0.2126,
    // 0.7152 and 0.0722. A channel at or below 0.03928 is divided by 12.92; any other is raised as
    // ((v + 0.055) / 1.055)^2.4. Pure white gives 1.
    auto luminance = [](const Rgba& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    };
    auto contrast = [&](const Rgba& a, const Rgba& b) {
        const double x = luminance(a), y = luminance(b);
        // The max and min make the ratio the same in either order; white on black gives (1 + 0.05)
        // / (0 + 0.05) = 21.
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    int shades = 0;
    for (const auto& [name, color] : VLColor::all()) {
        // Text shades are picked out only by the "-text" suffix on their token name.
        if (!name.ends_with("-text")) continue;
        ++shades;
        for (auto scheme : {ColorScheme::light, ColorScheme::dark})
            for (const ui::Color* ground : {&VLColor::canvas, &VLColor::surface}) {
                const double ratio = contrast(color.resolve(scheme), ground->resolve(scheme));
                EXPECT_GE(ratio, 4.5) << name << " on " << ground->token() << (scheme == ColorScheme::dark ? " (dark)" : " (light)");
            }
    }
    // Without this count, a suffix that matched nothing would leave the loop empty and the test
    // passing.
    EXPECT_EQ(shades, 6);
}

TEST(VLColorTokens, AdaptiveColoursPickTheirAppearance) {
    struct Case { const ui::Color* color; Rgba light, dark; };
    const Case cases[] = {
        {&VLColor::edge, {0.114, 0.102, 0.086, 0.08}, {0.949, 0.929, 0.878, 0.12}},
        {&VLColor::paperShadow, {0.729, 0.675, 0.58, 0.28}, {0, 0, 0, 0.45}},
        {&VLColor::canvas, {0.996, 0.976, 0.925, 1}, {0.059, 0.102, 0.188, 1}},
        {&VLColor::surface, {0.984, 0.957, 0.894, 1}, {0.1, 0.15, 0.26, 1}},
        {&VLColor::ink, {0.114, 0.102, 0.086, 1}, {0.949, 0.929, 0.878, 1}},
        {&VLColor::inkSubtle, {0.114, 0.102, 0.086, 0.62}, {0.949, 0.929, 0.878, 0.62}},
        {&VLColor::action, {0.071, 0.161, 0.29, 1}, {0.58, 0.72, 0.92, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color->token());
        EXPECT_EQ(c.color->resolve(ColorScheme::light), c.light);
        EXPECT_EQ(c.color->resolve(ColorScheme::dark), c.dark);
    }
    // A further opacity multiplies again: the quiet bubble is washi at 0.62 × 0.25 in the dark.
    EXPECT_DOUBLE_EQ(VLColor::inkSubtle.opacity(0.25).resolve(ColorScheme::dark).a, 0.62 * 0.25);
    EXPECT_EQ(VLColor::inkSubtle.opacity(0.25).token(), "vl-inkSubtle");
    // Canvas and surface must never resolve to the same colour in either scheme.
    EXPECT_NE(VLColor::canvas.resolve(ColorScheme::light), VLColor::surface.resolve(ColorScheme::light));
    EXPECT_NE(VLColor::canvas.resolve(ColorScheme::dark), VLColor::surface.resolve(ColorScheme::dark));
}

TEST(VLTypeTokens, SizesWeightsAndDesigns) {
    using ui::FontDesign;
    using ui::Weight;
    // An empty weight means the token sets no weight, as caption, note and body do.
    struct Case { const ui::Font* font; double size; std::optional<Weight> weight; FontDesign design; };
    const Case cases[] = {
        {&VLType::micro, 11, Weight::medium, FontDesign::standard}, {&VLType::caption, 13, {}, FontDesign::standard},
        {&VLType::note, 14, {}, FontDesign::standard},              {&VLType::body, 16, {}, FontDesign::standard},
        {&VLType::lead, 18, Weight::medium, FontDesign::standard},  {&VLType::title, 22, Weight::semibold, FontDesign::standard},
        {&VLType::headline, 28, Weight::bold, FontDesign::standard}, {&VLType::display, 36, Weight::bold, FontDesign::standard},
        {&VLType::glyph, 64, Weight::medium, FontDesign::serif},    {&VLType::furigana, 11, Weight::regular, FontDesign::serif},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.font->size(), c.size);
        EXPECT_EQ(c.font->weight(), c.weight);
        EXPECT_EQ(c.font->design(), c.design);
    }
    // weight(Weight) returns a weighted copy; the check below confirms the token itself stays
    // unweighted.
    EXPECT_EQ(VLType::body.weight(Weight::bold).weight(), Weight::bold);
    EXPECT_EQ(VLType::body.weight(), std::nullopt) << "a weighted copy leaves the token alone";
}

// A badge's radius draws a capsule whatever its size; the other radii draw rounded corners.
TEST(VLRadius, OnlyTheBadgeDrawsACapsule) {
    EXPECT_TRUE(ui::RoundedRectangle(VLRadius::badge).isCapsule());
    // Control, card and modal must each keep ordinary rounded corners.
    for (double radius : {VLRadius::control, VLRadius::card, VLRadius::modal}) {
        SCOPED_TRACE(radius);
        EXPECT_FALSE(ui::RoundedRectangle(radius).isCapsule());
    }
}

TEST(VLSurfaces, PaperCardLayersAndGlassCard) {
    velmarin::testing::TestRuntime rt;
    struct Card {
        ui::View body() const {
            return ui::VStack({ui::Text("paper").modifier(vlPaperCard(VLRadius::card)),
                               ui::Text("glass").modifier(vlGlassCard(VLGlass::still, 16))});
        }
    };
    ui::Inspector ui{Card{}};
    const ui::Node& paper = ui.findText("paper");
    // The indices below rely on exactly this order: background first, then the outline overlay,
    // then the shadow.
    ASSERT_EQ(paper.modifiers.size(), 3u);
    const auto& background = std::get<ui::mod::Background>(paper.modifiers[0]).content->node().as<ui::ShapeData>();
    EXPECT_EQ(background.fill, VLColor::surface);
    // The card radius passed above resolves to 16 here.
    EXPECT_EQ(background.shape.cornerRadius, 16);
    EXPECT_TRUE(background.shape.continuous);
    const auto& outline = std::get<ui::mod::Overlay>(paper.modifiers[1]).content->node().as<ui::ShapeData>();
    EXPECT_TRUE(outline.strokeBorder);
    EXPECT_EQ(outline.strokeColor, VLColor::edge);
    // The outline is a one-unit stroke border in the edge colour, laid over the surface fill.
    EXPECT_EQ(outline.stroke->lineWidth, 1);
    const auto& shadow = std::get<ui::mod::ShadowMod>(paper.modifiers[2]);
    EXPECT_EQ(shadow.color, VLColor::paperShadow);
    // A zero x offset and a y offset of 4 drop the shadow straight down, blurred over 12.
    EXPECT_EQ(std::make_tuple(shadow.radius, shadow.x, shadow.y), std::make_tuple(12.0, 0.0, 4.0));

    const auto* glass = ui.findText("glass").modifier<ui::mod::GlassEffect>();
    ASSERT_NE(glass, nullptr);
    EXPECT_FALSE(glass->glass.isInteractive);
    ASSERT_TRUE(glass->glass.tintColor);
    // Light paper on paper; at night a dark translucent surface, as the platform's material is.
    EXPECT_EQ(glass->glass.tintColor->resolve(ColorScheme::light), VLColor::washi.opacity(0.35).resolve(ColorScheme::light));
    // The dark tint is the surface's dark components with the alpha lowered to 0.62.
    EXPECT_EQ(glass->glass.tintColor->resolve(ColorScheme::dark), (Rgba{0.1, 0.15, 0.26, 0.62}));
    // The glass shape takes the 16 passed to vlGlassCard, with continuous corners.
    EXPECT_EQ(glass->shape.cornerRadius, 16);
    EXPECT_TRUE(glass->shape.continuous);
}
