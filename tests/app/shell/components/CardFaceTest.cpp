/*
 * Checks the tree that CardFace renders, read through ui::Inspector, and the static helpers
 * readingLine, kindText and spokenText on which the face depends. The front face holds the number,
 * kind, level, reading and expression; a revealed face keeps that front and adds the "card-back"
 * scroll area. The seal takes part in a matched-geometry effect only when sealNS is set. Each test
 * builds a TestRuntime before it renders anything.
 */
#include "shell/components/CardFace.h"

#include <gtest/gtest.h>

#include "Cards.h"
#include "TestRuntime.h"
#include "shell/design/VLTheme.h"
#include "ui/Inspector.h"

using namespace velmarin;
namespace vt = velmarin::testing;

namespace {
// Fixes the id, meaning and level so a test varies only the expression, the reading and the kind.
// The reading is assigned afterwards because the makeCard call here takes none.
Card word(std::string expression, std::string reading, CardKind kind = CardKind::vocab) {
    Card card = vt::makeCard("vocab:1", std::move(expression), "trường học", "N5", kind);
    card.reading = std::move(reading);
    return card;
}
// The effect modifier sits on the glyph's parent, not on the glyph text itself, so the seal is
// found by its glyph and then one step up.
const ui::Node* sealOf(const ui::Inspector& ui) {
    const ui::Node* glyph = &ui.findText(kStudySealGlyph);
    return glyph->parent;  // the seal component, which carries the effect
}
}  // namespace

TEST(CardFace, FrontHeaderReadingAndExpression) {
    velmarin::testing::TestRuntime rt;
    // Index 3 must show up in the number chip, and an unrevealed face must have no "card-back"
    // node.
    ui::Inspector ui{CardFace{.card = word("学校", "がっこう"), .index = 3}};
    EXPECT_EQ(ui.texts(ui.findId("card-number")).at(0), "THẺ #3");
    EXPECT_TRUE(ui.hasText("Từ vựng"));
    EXPECT_TRUE(ui.hasText("N5"));
    EXPECT_TRUE(ui.hasText("がっこう"));
    const ui::Node& expression = ui.findId("card-expression");
    // The expression uses the display font and may shrink to half its size (0.5) to fit.
    EXPECT_EQ(expression.modifier<ui::mod::FontMod>()->font, VLType::display);
    EXPECT_EQ(expression.modifier<ui::mod::MinimumScaleFactor>()->factor, 0.5);
    EXPECT_TRUE(ui.hasText("Chạm để lật"));
    EXPECT_FALSE(ui.hasId("card-back"));
    const ui::Node& listen = ui.findId("card-tts-word");
    EXPECT_EQ(listen.modifier<ui::mod::AccessibilityLabel>()->text, "Nghe từ 学校");
    EXPECT_EQ(ui.find(ui::Kind::vstack).as<ui::StackData>().spacing, 24);
}

TEST(CardFace, RevealedOpensTheScrollAreaUnderTheSameFront) {
    velmarin::testing::TestRuntime rt;
    // Revealing keeps the same front, with the expression and number still present, drops the flip
    // hint and adds the back as a scroll node.
    ui::Inspector ui{CardFace{.card = word("学校", "がっこう"), .revealed = true, .index = 1}};
    EXPECT_TRUE(ui.hasId("card-back"));
    EXPECT_EQ(ui.findId("card-back").kind, ui::Kind::scroll);
    EXPECT_FALSE(ui.hasText("Chạm để lật"));
    EXPECT_TRUE(ui.hasText("学校"));
    EXPECT_EQ(ui.texts(ui.findId("card-number")).at(0), "THẺ #1");
    EXPECT_EQ(ui.find(ui::Kind::vstack).as<ui::StackData>().spacing, 8);
}

TEST(CardFace, ReadingLineKindChipAndFontPerCard) {
    velmarin::testing::TestRuntime rt;
    struct Case { Card card; const char* readingLine; const char* chip; ui::Font font; const char* spoken; };
    // The reading line is a single space when the reading repeats the expression, and empty when
    // there is no reading. Kanji cards take the glyph font. The spoken text is the reading, or the
    // expression when the reading is empty.
    const Case cases[] = {
        {word("ひらがな", "ひらがな"), " ", "Từ vựng", VLType::display, "ひらがな"},  // the reading repeats it
        {word("ノート", ""), "", "Từ vựng", VLType::display, "ノート"},            // no reading: speak the word
        {word("水", "みず", CardKind::kanji), "みず", "Kanji", VLType::glyph, "みず"},
        {word("〜てもいい", "てもいい", CardKind::grammar), "てもいい", "Ngữ pháp", VLType::display, "てもいい"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card.expression);
        EXPECT_EQ(CardFace::readingLine(c.card), c.readingLine);
        EXPECT_EQ(CardFace::kindText(c.card.kind), c.chip);
        EXPECT_EQ(CardFace::spokenText(c.card), c.spoken);
        // Rendered with default fields, so there is no index and the face is not revealed; only
        // the font and the chip are checked here.
        ui::Inspector ui{CardFace{.card = c.card}};
        EXPECT_EQ(ui.findId("card-expression").modifier<ui::mod::FontMod>()->font, c.font);
        EXPECT_TRUE(ui.hasText(c.chip));
    }
}

TEST(CardFace, WithoutANumberOrANamespace) {
    velmarin::testing::TestRuntime rt;
    // With no index the number node is left out entirely, and with no sealNS the seal carries no
    // MatchedGeometry.
    ui::Inspector ui{CardFace{.card = word("学校", "がっこう"), .revealed = true}};
    EXPECT_FALSE(ui.hasId("card-number"));
    EXPECT_FALSE(sealOf(ui)->modifier<ui::mod::MatchedGeometry>()) << "the seal is drawn but takes part in no effect";
    ui::Inspector paired{CardFace{.card = word("学校", "がっこう"), .sealNS = "ns-1"}};
    // Once sealNS is given, the effect uses the fixed id "vl.seal" and takes its namespace
    // straight from the field.
    const auto* effect = sealOf(paired)->modifier<ui::mod::MatchedGeometry>();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->id, "vl.seal");
    EXPECT_EQ(effect->nameSpace, "ns-1");
}

TEST(CardFace, EveryFaceFillsTheWidthAndStandsAtLeast380High) {
    velmarin::testing::TestRuntime rt;
    // Both faces must carry exactly one Frame, with a minimum height of 380 and unbounded width; a
    // second Frame would fail the size check.
    for (bool revealed : {false, true}) {
        ui::Inspector ui{CardFace{.card = word("あ", ""), .revealed = revealed}};
        const ui::Node& face = ui.find(ui::Kind::vstack);
        const auto frames = face.modifiersOf<ui::mod::Frame>();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->minHeight, 380);
        EXPECT_EQ(frames[0]->maxWidth, ui::infinity);
        EXPECT_EQ(face.modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>().fill, VLColor::surface);
    }
}
