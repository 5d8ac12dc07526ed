#include "shell/components/FlowLayout.h"

#include <gtest/gtest.h>

using namespace velmarin;

// Where the page puts each child is measured in the browser (tests/browser/layout.mjs).
TEST(FlowLayoutView, WrapsItsChildrenWithItsGaps) {
    const ui::View chips = FlowLayout{6, 10.0}({ui::Text("N5"), ui::Text("N4")});
    EXPECT_EQ(chips.node().kind, ui::Kind::flow);
    EXPECT_EQ(chips.node().as<ui::FlowData>().spacing, 6);
    EXPECT_EQ(chips.node().as<ui::FlowData>().rowSpacing, 10);
    EXPECT_EQ(FlowLayout{6}({}).node().as<ui::FlowData>().rowSpacing, 6) << "no rowSpacing: rows are spacing apart";
}
