#include "tts/CardSpeech.h"

#include <gtest/gtest.h>

#include "Cards.h"

using namespace velmarin;
namespace vt = velmarin::testing;

TEST(CardSpeech, ReadingOrExpressionThenExample) {
    using V = std::vector<std::string>;
    struct Case {
        std::string reading, expression;
        std::optional<std::string> example;
        bool withExample;
        V said;
    };
    const Case cases[] = {
        {"がっこう", "学校", std::nullopt, true, {"がっこう"}},
        {"", "ノート", "", true, {"ノート"}},  // no reading: the expression; an empty example is not said
        {"コーヒー・ショップ", "語", "コーヒーを飲む", true, {"コーヒー ショップ", "コーヒーを飲む"}},
        {"・あ・", "語", "例", false, {" あ "}},  // every middle dot, at either end too; the example left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading + "/" + c.expression);
        Card card = vt::makeCard("vocab:" + c.expression, c.expression, "nghĩa");
        card.reading = c.reading;
        card.exampleJa = c.example;
        EXPECT_EQ(spokenTexts(card, c.withExample), c.said);
    }
}
