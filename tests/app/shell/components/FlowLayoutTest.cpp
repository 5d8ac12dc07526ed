#include "shell/components/FlowLayout.h"

#include <gtest/gtest.h>

using namespace velmarin;
using ui::Point;
using ui::Size;

namespace {
std::vector<Point> placed(const FlowLayout& layout, const ui::ProposedSize& proposal, const std::vector<Size>& sizes,
                          Point origin = {}) {
    std::vector<Point> out(sizes.size(), Point{-1, -1});
    layout.placeSubviews(origin, proposal, sizes, [&](std::size_t i, Point at) { out[i] = at; });
    return out;
}
}  // namespace

TEST(FlowLayoutArrangement, PlacesByTheNumbers) {
    struct Case {
        const char* name;
        FlowLayout layout;
        std::optional<double> width;
        std::vector<Size> sizes;
        Size size;
        std::vector<Point> positions;
    };
    const std::vector<Case> cases = {
        {"worked example", {8}, 130, {{50, 20}, {60, 24}, {70, 20}}, {118, 52}, {{0, 0}, {58, 0}, {0, 32}}},
        {"no subviews", {8}, 130, {}, {0, 0}, {}},
        {"no proposed width: one row", {8}, std::nullopt, {{50, 20}, {60, 24}, {70, 20}}, {196, 24},
         {{0, 0}, {58, 0}, {126, 0}}},
        {"too wide: a row of its own", {8}, 100, {{30, 10}, {150, 20}, {30, 10}}, {150, 56},
         {{0, 0}, {0, 18}, {0, 46}}},
        {"too wide first: stays at 0", {8}, 100, {{150, 20}, {30, 10}}, {150, 38}, {{0, 0}, {0, 28}}},
        {"ends exactly at the width: stays", {10}, 100, {{45, 10}, {45, 10}}, {100, 10}, {{0, 0}, {55, 0}}},
        {"rowSpacing 0: rows touch", {8, 0.0}, 60, {{50, 20}, {50, 30}}, {50, 50}, {{0, 0}, {0, 20}}},
        {"rowSpacing apart from spacing", {4, 12.0}, 64, {{30, 10}, {30, 10}, {30, 10}}, {64, 32},
         {{0, 0}, {34, 0}, {0, 22}}},
        {"shorter subviews share the row's top", {8}, 200, {{20, 40}, {20, 10}}, {48, 40}, {{0, 0}, {28, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::ProposedSize proposal{c.width, 500};
        EXPECT_EQ(c.layout.sizeThatFits(proposal, c.sizes), c.size);
        EXPECT_EQ(placed(c.layout, proposal, c.sizes), c.positions);
    }
}

TEST(FlowLayoutArrangement, PlacesFromTheBoundsOriginButWrapsByTheProposal) {
    const FlowLayout layout{8};
    const auto at = placed(layout, {130, std::nullopt}, {{50, 20}, {60, 24}, {70, 20}}, {10, 100});
    EXPECT_EQ(at, (std::vector<Point>{{10, 100}, {68, 100}, {10, 132}}));
}

TEST(FlowLayoutView, WrapsItsChildrenWithItsGaps) {
    const ui::View chips = FlowLayout{6, 10.0}({ui::Text("N5"), ui::Text("N4")});
    EXPECT_EQ(chips.node().kind, ui::Kind::flow);
    EXPECT_EQ(chips.node().spacing, 6);
    EXPECT_EQ(chips.node().rowSpacing, 10);
    EXPECT_EQ(FlowLayout{6}({}).node().rowSpacing, 6) << "no rowSpacing: rows are spacing apart";
}
