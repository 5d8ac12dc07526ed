#include "shell/components/FlowRow.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {
std::vector<ui::Size> chips(std::initializer_list<double> widths, double height = 20) {
    std::vector<ui::Size> sizes;
    for (double width : widths) sizes.push_back({width, height});
    return sizes;
}
}  // namespace

TEST(FlowRowArrange, WorkedArrangements) {
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<ui::Size> subviews;
        std::vector<ui::Point> positions;
        ui::Size size;
    };
    const Case cases[] = {
        {"no subviews", 120, {}, {}, {120, 0}},
        // 46 + 50 = 96 fits; 102 + 60 = 162 does not.
        {"40, 50, 60 at 120", 120, chips({40, 50, 60}), {{0, 0}, {46, 0}, {0, 26}}, {120, 46}},
        // Too wide for any row: alone at 0, overhanging, and the next one goes below it.
        {"overhang", 100, chips({30, 150, 30}), {{0, 0}, {0, 26}, {0, 52}}, {100, 72}},
        {"overhang first", 100, chips({150, 30}), {{0, 0}, {0, 26}}, {100, 46}},
        {"exact fit", 120, chips({57, 57, 1}), {{0, 0}, {63, 0}, {0, 26}}, {120, 46}},
        {"no width", std::nullopt, chips({40, 50, 60, 500}), {{0, 0}, {46, 0}, {102, 0}, {168, 0}}, {ui::infinity, 20}},
        // A row is as tall as its tallest subview, and the last row ends without a gap.
        {"mixed heights", 100, {{40, 20}, {40, 32}, {40, 10}}, {{0, 0}, {46, 0}, {0, 38}}, {100, 48}},
    };
    const FlowRow row{.spacing = 6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FlowRow::Arrangement arrangement = row.arrange(c.width, c.subviews);
        EXPECT_EQ(arrangement.positions, c.positions);
        EXPECT_EQ(arrangement.size, c.size);
        EXPECT_EQ(row.sizeThatFits(c.width, c.subviews), c.size);
    }
}

TEST(FlowRowArrange, PlacesInsideItsBounds) {
    const FlowRow row{.spacing = 6};
    EXPECT_EQ(row.placeSubviews({10, 20}, {120, 999}, chips({40, 50, 60})),
              (std::vector<ui::Point>{{10, 20}, {56, 20}, {10, 46}}));
    EXPECT_TRUE(row.placeSubviews({10, 20}, {120, 0}, {}).empty());
}

// Where the page puts each chip is measured in the browser against these numbers (layout.mjs).
TEST(FlowRowView, WrapsWithOneSpacingAndTakesTheWidth) {
    const ui::View row = FlowRow{.spacing = 6}({ui::Text("が"), ui::Text("っ")});
    ASSERT_EQ(row.node().kind, ui::Kind::flow);
    EXPECT_EQ(row.node().as<ui::FlowData>().spacing, 6);
    EXPECT_EQ(row.node().as<ui::FlowData>().rowSpacing, 6);
    const auto* frame = row.node().modifier<ui::mod::Frame>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->maxWidth, ui::infinity);
}
