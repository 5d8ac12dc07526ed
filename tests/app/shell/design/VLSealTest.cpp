/*
 * Builds the seal and circle design views inside a test runtime and reads their rendered nodes
 * back through an inspector, checking the modifiers each one carries. The seal case checks that
 * its font and corner radius follow its size. The circle cases check its default stroke, trim,
 * opacity and repeating turn. They also check that the reduce-motion setting is read only when the
 * circle appears, never while it stays on screen.
 */
#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "shell/design/VLEnso.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;

TEST(VLHankoLook, ScalesGlyphAndCornersWithItsSize) {
    velmarin::testing::TestRuntime rt;
    struct Case { double size, fontSize, radius; };
    // The font size is 0.62 of the size and the corner radius is 0.22 of it: 22 gives 13.64 and
    // 4.84, and 52 gives 32.24 and 11.44.
    for (const Case& c : {Case{22, 13.64, 4.84}, Case{52, 32.24, 11.44}}) {
        ui::Inspector ui{VLHanko{.glyph = "学", .size = c.size}};
        const ui::Node& glyph = ui.findText("学");
        const auto* font = glyph.modifier<ui::mod::FontMod>();
        // Both values are products of the size, so they are compared within a tolerance rather
        // than exactly.
        EXPECT_NEAR(font->font.size(), c.fontSize, 1e-9);
        EXPECT_EQ(font->font.weight(), ui::Weight::semibold);
        EXPECT_EQ(font->font.design(), ui::FontDesign::serif);
        EXPECT_EQ(glyph.modifier<ui::mod::Foreground>()->color, VLColor::washi);
        EXPECT_EQ(glyph.modifier<ui::mod::Frame>()->width, c.size);
        // The square behind the glyph is the background modifier's content node, read as shape
        // data.
        const auto& square = glyph.modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>();
        EXPECT_NEAR(square.shape.cornerRadius, c.radius, 1e-9);
        EXPECT_EQ(square.fill, VLColor::seal);
        EXPECT_TRUE(ui.isAccessibilityHidden(glyph));
    }
}

TEST(VLEnsoLook, DefaultsAndTurning) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{VLEnso{}};
    const ui::Node& circle = ui.find(ui::Kind::shape);
    EXPECT_EQ(circle.as<ui::ShapeData>().shape.kind, ui::ShapeKind::circle);
    // Trimming from 0.06 to 0.94 leaves 0.12 of the outline undrawn.
    EXPECT_EQ(std::make_pair(circle.as<ui::ShapeData>().shape.trimFrom, circle.as<ui::ShapeData>().shape.trimTo), std::make_pair(0.06, 0.94));
    EXPECT_EQ(circle.as<ui::ShapeData>().stroke->lineWidth, 10);
    EXPECT_EQ(circle.as<ui::ShapeData>().stroke->lineCap, ui::LineCap::round);
    EXPECT_EQ(circle.as<ui::ShapeData>().strokeColor, VLColor::seal);
    EXPECT_EQ(circle.modifier<ui::mod::Frame>()->width, 200);
    EXPECT_EQ(circle.modifier<ui::mod::Opacity>()->value, 0.1);
    // The target of 360 degrees comes with a repeating, linear, non-reversing animation, so the
    // circle turns steadily without swinging back.
    EXPECT_EQ(circle.modifier<ui::mod::Rotation>()->degrees, 360);
    ASSERT_TRUE(circle.repeatingRotation.has_value());
    EXPECT_EQ(circle.repeatingRotation->duration, 120);
    EXPECT_EQ(circle.repeatingRotation->curve, ui::Animation::Curve::linear);
    EXPECT_FALSE(circle.repeatingRotation->autoreverses);
    EXPECT_TRUE(ui.isAccessibilityHidden(circle));
}

TEST(VLEnsoLook, ReduceMotionIsReadAtAppearanceOnly) {
    velmarin::testing::TestRuntime rt;
    struct Holder {
        struct State { bool shown = true; };
        ui::View body(State& s) const {
            // When drops the circle while shown is false, so each pair of toggle taps takes it
            // away and brings it back as a new appearance.
            return ui::VStack({ui::Button("toggle", [&s] { s.shown = !s.shown; }), ui::When(s.shown, VLEnso{.period = 60})});
        }
    };
    ui::Inspector ui{Holder{}};
    // Reduce motion is switched on before the circle reappears, so that appearance starts with no
    // turn.
    ui.setReduceMotion(true);
    ui.tap("toggle");
    ui.tap("toggle");  // appears while reduce motion is on
    EXPECT_EQ(ui.find(ui::Kind::shape).modifier<ui::mod::Rotation>()->degrees, 0);
    ui.setReduceMotion(false);
    EXPECT_EQ(ui.find(ui::Kind::shape).modifier<ui::mod::Rotation>()->degrees, 0) << "no appearance, no turn";
    ui.tap("toggle");
    ui.tap("toggle");  // a later appearance with reduce motion off
    // The reappearance happens with reduce motion off, so it now carries the full turn at the
    // period of 60 given here.
    EXPECT_EQ(ui.find(ui::Kind::shape).modifier<ui::mod::Rotation>()->degrees, 360);
    EXPECT_EQ(ui.find(ui::Kind::shape).repeatingRotation->duration, 60);
    ui.setReduceMotion(true);
    EXPECT_EQ(ui.find(ui::Kind::shape).modifier<ui::mod::Rotation>()->degrees, 360) << "a turning circle keeps turning";
}
