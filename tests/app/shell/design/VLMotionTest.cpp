/*
 * Tests the motion pieces of the design layer: the rise and card transitions, vlAppear's staggered
 * entrance and its reduce-motion form, vlLift's scale and shadow, the tab-bar clearance, and the
 * tactile button style. Views are rendered through ui::Host or ui::Inspector, and the checks read
 * modifiers off the nodes or look at recorded transactions. Reduce motion is set on the host
 * before the render being checked.
 */
#include "shell/design/VLMotion.h"

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "ui/Inspector.h"

using namespace velmarin;

namespace {
// A one-text view whose appearance is staggered by index.
struct Items {
    int index = 0;
    ui::View body() const { return ui::Text("item").modifier(vlAppear(index)); }
};

// Walks the transactions from newest to oldest and returns the most recent one started by
// withAnimation, or null when there is none.
const ui::TransactionRecord* lastWithAnimation(const ui::Inspector& ui) {
    for (auto it = ui.transactions().rbegin(); it != ui.transactions().rend(); ++it)
        if (it->source == ui::TransactionRecord::Source::withAnimation) return &*it;
    return nullptr;
}
}  // namespace

// A sheet rises from below and sinks back; cards pass one way, in from the trailing edge and out by the
// leading one, so a deck never seems to run backwards. Both fade as they move.
TEST(VLTransitions, RiseComesAndGoesBelowAndCardsPassOneWay) {
    // A sheet moves on the bottom edge both in and out.
    EXPECT_EQ(vlRise().insertion.move, ui::Edge::bottom);
    EXPECT_EQ(vlRise().removal.move, ui::Edge::bottom);
    EXPECT_TRUE(vlRise().insertion.opacity && vlRise().removal.opacity);
    EXPECT_EQ(vlCard().insertion.move, ui::Edge::trailing);
    EXPECT_EQ(vlCard().removal.move, ui::Edge::leading);
    EXPECT_TRUE(vlCard().insertion.opacity && vlCard().removal.opacity);
}

TEST(VLAppearModifier, StaggersByIndexAndHonoursReduceMotion) {
    velmarin::testing::TestRuntime rt;
    struct Case { int index; bool reduceMotion; ui::Animation expected; };
    // The delay grows with the index: 5 gives 0.2 s and 25 gives 1.0 s. With reduce motion, the
    // animation is a plain 0.15 s ease-out.
    const Case cases[] = {
        {0, false, VLMotion::gentle},
        {5, false, VLMotion::gentle.delay(0.2)},
        {25, false, VLMotion::gentle.delay(1.0)},
        {25, true, ui::Animation::easeOut(0.15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // The values are set before the first render, so the appearance transaction from that
        // render already sees reduceMotion.
        ui::Host host{Items{.index = c.index}};
        host.values().reduceMotion = c.reduceMotion;
        host.render();
        ASSERT_FALSE(host.transactions().empty());
        EXPECT_EQ(host.transactions().back().animation->curve, c.expected.curve);
        // The delay is compared as a floating-point value; the curve and duration are compared
        // exactly.
        EXPECT_DOUBLE_EQ(host.transactions().back().animation->delaySeconds, c.expected.delaySeconds);
        EXPECT_EQ(host.transactions().back().animation->duration, c.expected.duration);
    }
}

TEST(VLAppearModifier, StartsHiddenAndLowThenShowsInPlace) {
    velmarin::testing::TestRuntime rt;
    // The Inspector renders on construction, and appearance runs during that render.
    ui::Inspector ui{Items{.index = 3}};
    // Appearance ran in the first render: the item is now shown and in place.
    const ui::Node& item = ui.findText("item");
    EXPECT_EQ(item.modifier<ui::mod::Opacity>()->value, 1);
    EXPECT_EQ(item.modifier<ui::mod::Offset>()->y, 0);
    ASSERT_NE(lastWithAnimation(ui), nullptr);

    // Before its appearance it is transparent and 12 points low; with reduce motion, in place.
    struct Probe {
        // Points to a State outside the view, so the test can reset shown between renders.
        VLAppear::State* state{};
        ui::View body() const { return VLAppear{.content = ui::Text("probe"), .index = 1}.body(*state); }
    };
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion);
        VLAppear::State state;
        ui::Inspector probe{Probe{.state = &state}};
        probe.setReduceMotion(reduceMotion);
        EXPECT_TRUE(state.shown);
        state.shown = false;  // as it was when created; a later render does not appear it again
        // Re-rendering with shown false exposes the pre-appearance look: opacity 0, and 12 points
        // down unless reduce motion is on.
        probe.render();
        const ui::Node& node = probe.findText("probe");
        EXPECT_EQ(node.modifier<ui::mod::Opacity>()->value, 0);
        EXPECT_EQ(node.modifier<ui::mod::Offset>()->y, reduceMotion ? 0 : 12);
    }
}

TEST(VLLiftModifier, GrowsOnlyWithoutReduceMotionButAlwaysCastsItsShadow) {
    velmarin::testing::TestRuntime rt;
    struct Lifted {
        bool lifted = false;
        ui::View body() const { return ui::Text("card").modifier(vlLift(lifted)); }
    };
    struct Case { bool lifted, reduceMotion; double scale, radius, y, alpha; };
    // Only lifted without reduce motion grows to 1.02. The lifted shadow (radius 16, offset 8,
    // alpha 0.28) is the same either way, and an unlifted card has none. Every case animates with
    // snappy.
    const Case cases[] = {
        {true, false, 1.02, 16, 8, 0.28}, {true, true, 1, 16, 8, 0.28},
        {false, false, 1, 0, 0, 0},       {false, true, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lifted) + std::to_string(c.reduceMotion));
        ui::Inspector ui{Lifted{.lifted = c.lifted}};
        ui.setReduceMotion(c.reduceMotion);
        const ui::Node& card = ui.findText("card");
        EXPECT_EQ(card.modifier<ui::mod::Scale>()->x, c.scale);
        const auto* shadow = card.modifier<ui::mod::ShadowMod>();
        EXPECT_EQ(std::make_pair(shadow->radius, shadow->y), std::make_pair(c.radius, c.y));
        // The alpha is read after resolving the colour in the light scheme.
        EXPECT_DOUBLE_EQ(shadow->color.resolve(ui::ColorScheme::light).a, c.alpha);
        EXPECT_EQ(card.modifier<ui::mod::AnimationMod>()->animation, VLMotion::snappy);
    }
}

// The page's tab bar stands beside the content, never over it: there is nothing to clear.
TEST(VLTabBarClearanceModifier, PadsNothingBesideTheFramesTabBar) {
    velmarin::testing::TestRuntime rt;
    struct Screen {
        ui::View body() const { return ui::Text("content").modifier(vlTabBarClearance()); }
    };
    // The check covers compact, no size class and regular; none of them may add padding.
    for (auto size : {std::optional(ui::SizeClass::compact), std::optional<ui::SizeClass>(), std::optional(ui::SizeClass::regular)}) {
        ui::Inspector ui{Screen{}};
        ui.setSizeClass(size);
        EXPECT_EQ(ui.findText("content").modifier<ui::mod::Padding>(), nullptr);
    }
}

TEST(VLTactileButtonStyleLook, PressedEvenWithReduceMotion) {
    velmarin::testing::TestRuntime rt;
    struct Screen {
        ui::View body() const { return ui::Button("Nhớ", [] {}).buttonStyle(VLTactileButtonStyle{}); }
    };
    ui::Inspector ui{Screen{}};
    ui.setReduceMotion(true);
    const ui::Node& button = ui.find(ui::Kind::button);
    // The label is read again after each press to see it restyled: 0.95 scale and 0.85 opacity
    // with a short spring even under reduce motion, then back to 1 on release.
    ui.pressDown(button);
    const ui::Node& pressed = ui.find(ui::Kind::button).children[0].node();
    EXPECT_EQ(pressed.modifier<ui::mod::Scale>()->x, 0.95);
    EXPECT_EQ(pressed.modifier<ui::mod::Opacity>()->value, 0.85);
    EXPECT_EQ(pressed.modifier<ui::mod::AnimationMod>()->animation, ui::Animation::spring(0.15, 0.85, 0));
    ui.pressUp(ui.find(ui::Kind::button));
    const ui::Node& released = ui.find(ui::Kind::button).children[0].node();
    EXPECT_EQ(released.modifier<ui::mod::Scale>()->x, 1);
    EXPECT_EQ(released.modifier<ui::mod::Opacity>()->value, 1);
}
