// The root-bottleneck diagnostic's run: grading by option text, final picks, the score and the wrong
// list, starting over, and items loaded again.
#include "exam/DiagnosticRun.h"

#include <gtest/gtest.h>

using namespace velmarin;

namespace {
// Only id, options and answer vary between tests; the other fields are fixed filler.
RootBottleneckDTO item(std::string id, std::vector<std::string> options, std::string answer) {
    return RootBottleneckDTO{std::move(id), "Âm On", "生", "?", std::move(options), std::move(answer), 3, "giải thích", ""};
}
std::vector<RootBottleneckDTO> three() {
    return {item("a", {"せい", "しょう"}, "せい"), item("b", {"がく", "がっ"}, "がっ"), item("c", {"uống", "ăn"}, "ăn")};
}
// Picking and then moving on is one answered item.
void answer(DiagnosticRun& run, std::size_t option) {
    run.pick(option);
    run.next();
}
}  // namespace

TEST(DiagnosticRun, RightWrongRightScoresTwoOfThreeWithOneWrongItem) {
    DiagnosticRun run;
    EXPECT_FALSE(run.finished()) << "no items is not a finished run";
    run.load(three());
    answer(run, 0);
    // Item b's answer is "がっ", so the first pick "がく" is wrong. The second pick does not replace
    // it, and the wrong list already holds b before next is called.
    run.pick(0);
    run.pick(1);  // a pick is final
    EXPECT_EQ(run.picked(), 0u);
    ASSERT_EQ(run.wrong().size(), 1u);
    EXPECT_TRUE(run.isLast() == false);
    run.next();
    EXPECT_TRUE(run.isLast());
    answer(run, 1);
    EXPECT_TRUE(run.finished());
    EXPECT_EQ(run.current(), nullptr);
    EXPECT_EQ(run.score(), 2u);
    ASSERT_EQ(run.wrong().size(), 1u);
    EXPECT_EQ(run.wrong()[0].id, "b");

    // Once the run is finished, next and pick are ignored.
    run.next();
    run.pick(0);
    EXPECT_EQ(run.score(), 2u) << "nothing moves once finished";

    // Restart clears the index, the pick and the wrong list, and keeps the loaded items.
    run.restart();
    EXPECT_EQ(run.index(), 0u);
    EXPECT_FALSE(run.picked());
    EXPECT_TRUE(run.wrong().empty());
    EXPECT_EQ(run.items().size(), 3u) << "the same items are asked again";
}

TEST(DiagnosticRun, OptionTextsDecideRightness) {
    const auto twice = item("d", {"かん", "ま", "かん"}, "かん");
    // Rightness compares option text with the answer text, not a stored index. Any option carrying
    // the answer's text counts, and an index past the options is simply wrong.
    EXPECT_TRUE(DiagnosticRun::isRight(twice, 0));
    EXPECT_TRUE(DiagnosticRun::isRight(twice, 2)) << "both options with the answer's text are right";
    EXPECT_FALSE(DiagnosticRun::isRight(twice, 1));
    EXPECT_FALSE(DiagnosticRun::isRight(twice, 3));
    const auto none = item("e", {"a", "b"}, "c");
    EXPECT_FALSE(DiagnosticRun::isRight(none, 0));

    DiagnosticRun run;
    run.load({twice, none});
    answer(run, 2);
    answer(run, 0);
    EXPECT_EQ(run.score(), 1u) << "an answer matching no option makes every pick wrong";
    run.restart();
    run.pick(7);
    EXPECT_FALSE(run.picked()) << "a position past the options is no pick";
}

TEST(DiagnosticRun, ReloadKeepsTheRunForTheSameItemsAndRestartsForOthers) {
    DiagnosticRun run;
    run.load(three());
    // Option 1 of item a, "しょう", is wrong. Option 1 of item b, "がっ", is right but not yet moved
    // past.
    answer(run, 1);  // wrong
    run.pick(1);     // right, picked, not moved on
    run.load(three());
    EXPECT_EQ(run.index(), 1u);
    EXPECT_EQ(run.picked(), 1u);
    EXPECT_EQ(run.wrong().size(), 1u);

    // A shorter list arrives: keeping the wrong list would score 1 - 1 items, and the index would
    // point past it.
    run.load({item("z", {"x", "y"}, "x")});
    EXPECT_EQ(run.index(), 0u);
    EXPECT_FALSE(run.picked());
    EXPECT_TRUE(run.wrong().empty());
    // Score is the item count less the wrong list, so an unanswered item still counts here: one
    // item, none wrong, score 1.
    EXPECT_EQ(run.score(), 1u);
}
