/*
 * Tests of the rating bar through the inspector. Each test creates a TestRuntime and then renders
 * a RatingBar value in an Inspector. It then reads back the button texts, the hairline shapes, the
 * modifiers, the haptics and the onRate calls.
 */
#include "screens/study/RatingBar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TestRuntime.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;

namespace {
// Collects the texts of every button in order, so each button's title and its second line come out
// as neighbouring entries.
std::vector<std::string> buttonTexts(const ui::Inspector& ui) {
    std::vector<std::string> texts;
    for (const ui::Node* button : ui.findAll(ui::Kind::button))
        for (const auto& text : ui.texts(*button)) texts.push_back(text);
    return texts;
}
}  // namespace

TEST(RatingBar, SecondLinesAreThePreviewsElseTheDigits) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector empty{RatingBar{.compact = true}};
    EXPECT_EQ(buttonTexts(empty), (std::vector<std::string>{"Quên", "1", "Khó", "2", "Nhớ", "3", "Dễ", "4"}));
    // No preview is given for good, so its second line falls back to its digit "3"; each grade
    // shows its preview when one exists and its key digit otherwise.
    ui::Inspector partial{RatingBar{.previews = {{Rating::again, "< 1 ngày"}, {Rating::hard, "2 ngày"}, {Rating::easy, "1 tháng"}}}};
    EXPECT_EQ(buttonTexts(partial),
              (std::vector<std::string>{"Quên", "< 1 ngày", "Khó", "2 ngày", "Nhớ", "3", "Dễ", "1 tháng"}));
}

TEST(RatingBar, CompactIsAStripWithThreeHairlines) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{RatingBar{.compact = true}};
    EXPECT_FALSE(ui.hasText("ĐÁNH GIÁ MỨC ĐỘ GHI NHỚ"));
    // A hairline is a 1×16 shape. Four buttons with a hairline between each pair give three.
    std::vector<const ui::Node*> hairlines = ui.findAll([](const ui::Node& n) {
        const auto* frame = n.modifier<ui::mod::Frame>();
        return n.kind == ui::Kind::shape && frame && frame->width == 1 && frame->height == 16;
    });
    ASSERT_EQ(hairlines.size(), 3u);
    EXPECT_EQ(hairlines[0]->as<ui::ShapeData>().fill, VLColor::inkSubtle.opacity(0.2));
    // None after the last button: the strip ends with "Dễ".
    const ui::Node& strip = ui.find(ui::Kind::hstack);
    EXPECT_EQ(strip.as<ui::StackData>().spacing, 0);
    // The strip's last child holds a single node, the button, so no hairline follows "Dễ".
    EXPECT_EQ(strip.children.back().node().children.size(), 1u);
    const ui::Node& again = *ui.findText("Quên").parent;
    EXPECT_EQ(again.modifier<ui::mod::Foreground>()->color, VLColor::sakura);
    EXPECT_EQ(again.as<ui::StackData>().alignment.vertical, ui::VAlign::firstTextBaseline);
}

TEST(RatingBar, GlassRowUnderACaptionTintedPerGrade) {
    velmarin::testing::TestRuntime rt;
    ui::Inspector ui{RatingBar{}};
    EXPECT_EQ(ui.findText("ĐÁNH GIÁ MỨC ĐỘ GHI NHỚ").modifier<ui::mod::Tracking>()->points, 1.2);
    const auto buttons = ui.findAll(ui::Kind::button);
    ASSERT_EQ(buttons.size(), 4u);
    // Tints in button order, from again to easy; each is expected at 0.28 opacity, and the
    // shortcuts run "1" to "4".
    const ui::Color colors[] = {VLColor::sakura, VLColor::ochre, VLColor::matcha, VLColor::action};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* glass = buttons[i]->modifier<ui::mod::GlassEffect>();
        ASSERT_TRUE(glass);
        EXPECT_EQ(glass->glass.tintColor, colors[i].opacity(0.28));
        EXPECT_EQ(glass->shape.cornerRadius, 12);
        EXPECT_EQ(buttons[i]->modifier<ui::mod::KeyboardShortcut>()->key, std::to_string(i + 1));
    }
    EXPECT_EQ(buttons[0]->parent->as<ui::StackData>().spacing, 8);
    EXPECT_TRUE(ui.findAll(ui::Kind::divider).empty());
}

TEST(RatingBar, EachPressTicksOnceAndRatesOnceInOrder) {
    velmarin::testing::TestRuntime rt;
    std::vector<Rating> rated;
    ui::Inspector ui{RatingBar{.compact = true, .onRate = [&](Rating r) { rated.push_back(r); }}};
    // Every button plays the tick on the one counter; count those of the first button.
    const std::string first = ui.findId("rating-1").key;
    // Pressing "3" twice and tapping "Quên" gives three ticks on the first button's key. So a tick
    // lands on that key whichever button is pressed, and each press adds exactly one.
    const auto ticks = [&] {
        return std::count_if(ui.haptics().begin(), ui.haptics().end(), [&](const auto& h) { return h.key == first; });
    };
    ui.pressKey("3");
    EXPECT_EQ(rated, std::vector<Rating>{Rating::good});
    EXPECT_EQ(ticks(), 1);
    EXPECT_EQ(ui.haptics().back().feedback, ui::Feedback::impact(ui::Feedback::ImpactWeight::light, 1.0));
    ui.pressKey("3");
    ui.tap("Quên");
    EXPECT_EQ(rated, (std::vector<Rating>{Rating::good, Rating::good, Rating::again}));
    EXPECT_EQ(ticks(), 3);
    // No button has the shortcut "5", so pressKey reports it as unhandled.
    EXPECT_FALSE(ui.pressKey("5"));
}
