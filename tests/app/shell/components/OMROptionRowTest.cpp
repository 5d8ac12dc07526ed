/*
 * Tests OMROptionRow's six visual states, the layout of its label, which states take taps, and the
 * index-to-letter mapping. lookOf picks out the button, its padded row, the letter bubble and any
 * symbol image. The looks are compared with VLColor theme values, so each state's colours, mark
 * and enabled flag can be listed side by side.
 */
#include "shell/components/OMROptionRow.h"

#include <gtest/gtest.h>

#include "TestRuntime.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;
using State = OMROptionRow::State;

namespace {
// Pointers into the Inspector's tree; they are valid only while that Inspector lives.
struct Look {
    const ui::Node* button;
    const ui::Node* row;     // the padded horizontal stack inside the button
    const ui::Node* bubble;  // the letter
    const ui::Node* mark;    // the symbol image, or null
};

Look lookOf(const ui::Inspector& ui) {
    Look look{};
    look.button = &ui.find(ui::Kind::button);
    look.row = &ui.find(ui::Kind::hstack);
    look.bubble = &look.row->children[0].node();
    auto images = ui.findAll(ui::Kind::image);
    look.mark = images.empty() ? nullptr : images.front();
    return look;
}
}  // namespace

TEST(OMROptionRowLook, SixStates) {
    velmarin::testing::TestRuntime rt;
    struct Case {
        State state;
        ui::Color letter, bubble;
        const char* mark;
        ui::Color background, outline;
        bool enabled;
    };
    const ui::Color white = ui::Color::white();
    // Neutral and missed look the same, but missed is disabled. Correct and pickedRight also look
    // the same. Marked has a navy bubble and an action outline with no mark. Any mark shares its
    // colour with the outline.
    const Case cases[] = {
        {State::neutral, VLColor::ink, VLColor::inkSubtle.opacity(0.25), nullptr, VLColor::surface, VLColor::inkSubtle.opacity(0.2), true},
        {State::marked, white, VLColor::navy, nullptr, VLColor::action.opacity(0.14), VLColor::action, true},
        {State::correct, white, VLColor::matcha, "checkmark.circle.fill", VLColor::matcha.opacity(0.18), VLColor::matcha, false},
        {State::pickedWrong, white, VLColor::seal, "xmark.circle.fill", VLColor::seal.opacity(0.14), VLColor::seal, false},
        {State::pickedRight, white, VLColor::matcha, "checkmark.circle.fill", VLColor::matcha.opacity(0.18), VLColor::matcha, false},
        {State::missed, VLColor::ink, VLColor::inkSubtle.opacity(0.25), nullptr, VLColor::surface, VLColor::inkSubtle.opacity(0.2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Index 2 yields the letter "C" and the identifier "omr-option-2".
        ui::Inspector ui{OMROptionRow{.index = 2, .text = "食べます", .state = c.state}};
        const Look look = lookOf(ui);
        EXPECT_EQ(look.bubble->text, "C");
        EXPECT_EQ(look.bubble->modifier<ui::mod::Foreground>()->color, c.letter);
        EXPECT_EQ(look.bubble->modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>().fill, c.bubble);
        EXPECT_EQ(look.bubble->modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>().shape.kind, ui::ShapeKind::circle);
        if (c.mark) {
            ASSERT_NE(look.mark, nullptr);
            EXPECT_EQ(look.mark->symbol, c.mark);
            EXPECT_EQ(look.mark->modifier<ui::mod::Foreground>()->color, c.outline);
        } else {
            EXPECT_EQ(look.mark, nullptr);
        }
        // The row's background is a shape rounded to 12, and its overlay is a stroke border drawn
        // in the outline colour.
        const auto& background = look.row->modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>();
        EXPECT_EQ(background.fill, c.background);
        EXPECT_EQ(background.shape.cornerRadius, 12);
        const auto& outline = look.row->modifier<ui::mod::Overlay>()->content->node().as<ui::ShapeData>();
        EXPECT_TRUE(outline.strokeBorder);
        EXPECT_EQ(outline.strokeColor, c.outline);
        // Only neutral and marked are enabled.
        EXPECT_EQ(ui.isEnabled(*look.button), c.enabled);
        EXPECT_EQ(look.button->modifier<ui::mod::AccessibilityIdentifier>()->text, "omr-option-2");
    }
}

TEST(OMROptionRowLook, LayoutOfTheLabel) {
    velmarin::testing::TestRuntime rt;
    // Index 0 with a long label, to check that the label wraps instead of being cut.
    ui::Inspector ui{OMROptionRow{.index = 0, .text = "Một câu trả lời rất dài có thể xuống dòng"}};
    const Look look = lookOf(ui);
    EXPECT_EQ(look.row->as<ui::StackData>().spacing, 16);
    EXPECT_EQ(look.row->as<ui::StackData>().alignment.vertical, ui::VAlign::center);
    EXPECT_EQ(look.row->modifier<ui::mod::Padding>()->length, 16);
    EXPECT_EQ(look.bubble->modifier<ui::mod::Frame>()->width, 32);
    EXPECT_EQ(look.bubble->modifier<ui::mod::FontMod>()->font, VLType::body.weight(ui::Weight::bold));
    const ui::Node& text = ui.findText("Một câu trả lời rất dài có thể xuống dòng");
    // The label uses an 18-point serif system font aligned to the leading edge.
    EXPECT_EQ(text.modifier<ui::mod::FontMod>()->font, ui::Font::system(18, std::nullopt, ui::FontDesign::serif));
    EXPECT_EQ(text.modifier<ui::mod::MultilineTextAlignment>()->alignment, ui::TextAlignment::leading);
    EXPECT_EQ(text.modifier<ui::mod::LineLimit>(), nullptr) << "it wraps without a line limit";
    EXPECT_EQ(look.row->children[2].node().kind, ui::Kind::spacer);
}

TEST(OMROptionRowTaps, MarkedStillTakesTapsRevealedDoNot) {
    velmarin::testing::TestRuntime rt;
    for (State state : {State::neutral, State::marked, State::correct, State::pickedWrong, State::pickedRight, State::missed}) {
        int taps = 0;
        // The action counts into a local variable by reference; each state gets a fresh count.
        ui::Inspector ui{OMROptionRow{.index = 1, .text = "B", .state = state, .action = [&taps] { ++taps; }}};
        ui.tapId("omr-option-1");
        ui.tapId("omr-option-1");
        // Revealed states take no taps, and every other state takes both taps. This matches the
        // enabled flags checked above.
        EXPECT_EQ(taps, OMROptionRow::isRevealed(state) ? 0 : 2) << static_cast<int>(state);
    }
}

TEST(OMROptionRowLetters, FollowTheAlphabetAndNeverShowABadLetter) {
    // Indexes 0 to 25 map to A to Z; anything outside that range, negative or huge, becomes "?".
    const std::pair<int, const char*> cases[] = {{0, "A"}, {1, "B"}, {3, "D"}, {4, "E"}, {25, "Z"},
                                                 {26, "?"}, {-1, "?"}, {1000000, "?"}};
    for (const auto& [index, letter] : cases) EXPECT_EQ(OMROptionRow::letter(index), letter) << index;
}
