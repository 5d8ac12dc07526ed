#include "shell/components/PitchGraphView.h"

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "shell/design/VLTheme.h"
#include "ui/HtmlRenderer.h"
#include "ui/Inspector.h"

using namespace velmarin;

namespace {
std::vector<ui::Point> points(std::initializer_list<std::pair<double, double>> list) {
    std::vector<ui::Point> out;
    for (auto [x, y] : list) out.push_back({x, y});
    return out;
}
void expectNear(const std::vector<ui::Point>& actual, const std::vector<ui::Point>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9);
    }
}
}  // namespace

TEST(PitchGraphView, GeometryOfAFallingWord) {
    const PitchAccentInfo kyou = PitchAccent::analyze("今日", "きょう");
    const auto geometry = PitchGraphView::layout(kyou, 300, 60);
    expectNear(geometry.line, points({{50, 12}, {150, 36}, {250, 36}}));
    ASSERT_EQ(geometry.dots.size(), 2u);
    EXPECT_EQ(geometry.dots[0].diameter, 10);
    EXPECT_TRUE(geometry.dots[0].kernel);
    EXPECT_EQ(geometry.dots[1].diameter, 7);
    EXPECT_FALSE(geometry.dots[1].kernel);
    ASSERT_EQ(geometry.morae.size(), 2u);
    EXPECT_EQ(geometry.morae[0].text, "きょ");
    EXPECT_EQ(geometry.morae[1].centre.y, 52);
    EXPECT_EQ(geometry.particle.text, "が");
    EXPECT_EQ(geometry.particle.centre.x, 250);
    EXPECT_EQ(PitchGraphView::accessibilityText(kyou), "Trọng âm Cao đầu (Atamadaka): きょ cao, う thấp");
}

// A low dot, even the kernel's larger one, stays clear of the captions' row at the card's height: the
// kana under it is not drawn over (the row's glyphs reach a few points above its 16-point box).
TEST(PitchGraphView, LowDotsStayClearOfTheCaptions) {
    for (const char* kana : {"きって", "はし", "さくら", "いく"}) {
        SCOPED_TRACE(kana);
        const auto geometry = PitchGraphView::layout(PitchAccent::analyze(kana, kana), 300, 72);
        for (const auto& dot : geometry.dots) EXPECT_LE(dot.centre.y + 10.0 / 2, 72 - 16 - 4);
    }
}

TEST(PitchGraphView, FlatWordsAndNoMorae) {
    // Two morae flat: the last stretch runs level at the high line.
    const auto flat = PitchGraphView::layout(PitchAccent::analyze("行く", "いく"), 300, 100);
    expectNear(flat.line, points({{50, 60}, {150, 20}, {250, 20}}));
    // One mora flat: rises from its low dot to the high particle.
    const auto one = PitchGraphView::layout(PitchAccent::analyze("木", "き", 0), 200, 100);
    expectNear(one.line, points({{50, 60}, {150, 20}}));
    // Nothing to draw but が in the middle.
    const PitchAccentInfo none = PitchAccent::analyze("漢字", "");
    const auto empty = PitchGraphView::layout(none, 300, 60);
    EXPECT_TRUE(empty.line.empty());
    EXPECT_TRUE(empty.dots.empty());
    EXPECT_EQ(empty.particle.centre.x, 150);
    EXPECT_EQ(PitchGraphView::accessibilityText(none), "Trọng âm Bằng phẳng: ");
}

// The page gets the graph in slot units, stretched to whatever width the card has, strokes unscaled.
TEST(PitchGraphView, ViewDrawsLineDotsAndCaptions) {
    velmarin::testing::TestRuntime rt;
    const PitchAccentInfo sensei = PitchAccent::analyze("先生", "せんせい");
    ui::Inspector ui{PitchGraphView{.info = sensei, .height = 72}};
    auto strokes = ui.findAll([](const ui::Node& n) { return n.kind == ui::Kind::shape && n.stroke; });
    ASSERT_EQ(strokes.size(), 5u);  // the line and four dots
    EXPECT_EQ(strokes[0]->shape.path->svg(), "M0.5 43.2L1.5 14.4L2.5 14.4L3.5 43.2L4.5 43.2");
    EXPECT_EQ(strokes[0]->stroke->lineWidth, 2.5);
    EXPECT_EQ(strokes[3]->stroke->lineWidth, 10);  // the kernel, third mora
    EXPECT_EQ(*strokes[3]->strokeColor, VLColor::seal);
    EXPECT_EQ(*strokes[1]->strokeColor, VLColor::action);
    for (const char* caption : {"せ", "ん", "い", "が"}) EXPECT_TRUE(ui.hasText(caption)) << caption;

    ui::HtmlRenderer renderer;
    const std::string html = renderer.render(ui.host());
    EXPECT_NE(html.find("viewBox=\"0 0 5 72\""), std::string::npos);
    EXPECT_NE(html.find("preserveAspectRatio=\"none\""), std::string::npos);
    EXPECT_NE(html.find("vector-effect:non-scaling-stroke"), std::string::npos);
}
