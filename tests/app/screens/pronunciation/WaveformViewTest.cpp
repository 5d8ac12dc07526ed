/*
 * Tests how WaveformView maps a level to a bar height and how it draws the bars. BarHeights pins
 * the mapping as a table. OneSealBarPerLevelInOrder renders a view in the inspector and checks
 * each bar's look and height, plus the stack that holds the bars.
 */
#include "screens/pronunciation/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "TestRuntime.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;

TEST(WaveformView, BarHeights) {
    struct Case { double level, height; };
    // The table expects 160 points per unit of level above a 3-point floor: 0.25 gives 40.
    // Silence, 0.01 (1.6 points), NaN and negative levels all stay at 3.
    const Case cases[] = {{0, 3}, {0.01, 3}, {0.1, 16}, {0.25, 40}, {0.5, 80}, {1.0, 160}, {NAN, 3}, {-1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_DOUBLE_EQ(WaveformView::barHeight(c.level), c.height);
    }
}

TEST(WaveformView, OneSealBarPerLevelInOrder) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{WaveformView{.levels = {0, 0.01, 0.1, 0.5, 1.0, NAN}}};
    // Bars are found as filled shapes, in tree order, so their index matches the index of their
    // level in `levels`.
    const auto bars = ui.findAll([](const ui::Node& n) { return n.kind == ui::Kind::shape && n.as<ui::ShapeData>().fill; });
    ASSERT_EQ(bars.size(), 6u);
    const double heights[] = {3, 3, 16, 80, 160, 3};  // no ceiling: taller than the card's 40-point row
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*bars[i]->as<ui::ShapeData>().fill, VLColor::seal);
        EXPECT_EQ(bars[i]->as<ui::ShapeData>().shape.cornerRadius, 1.5);
        const auto* frame = bars[i]->modifier<ui::mod::Frame>();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->width, 3);
        EXPECT_DOUBLE_EQ(*frame->height, heights[i]);
    }
    // The bars share one horizontal stack with 2-point gaps, and the stack may stretch to the full
    // width.
    const auto& stack = ui.find(ui::Kind::hstack);
    EXPECT_EQ(stack.as<ui::StackData>().spacing, 2);
    EXPECT_EQ(stack.modifier<ui::mod::Frame>()->maxWidth, ui::infinity);
}
