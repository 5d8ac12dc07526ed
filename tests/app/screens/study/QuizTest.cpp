// Quiz mode of the study screen: the option states, digits only before a pick, the grade 0.85 s after
// the pick, and a quiz closed within that pause recording nothing the learner did not give.
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "stores/StreakStore.h"

namespace velmarin::testing {
namespace {

using Phase = StudyStore::Phase;
using RowState = OMROptionRow::State;

// Helpers read the store and the rendered tree. They find the option holding the current card's
// meaning, pick some other option, read each drawn row's state, and count today's graded reviews
// through the streak store.
class QuizTest : public StudyFixture {
protected:
    // The render comes before the mode check because the store may refuse quiz mode. The
    // three-card deck in the last test shows the store falling back to flashcards.
    void startQuiz(int count) {
        store->start(cards(count), StudyStore::Mode::quiz);
        ui->render();
        ASSERT_EQ(store->mode(), StudyStore::Mode::quiz);
    }
    // Searches the options for the current card's meaning and returns its zero-based position. For
    // options {a, b, c, d} with meaning c, this gives 2. If the meaning is not among them, the
    // result equals the option count.
    std::int64_t rightPosition() const {
        const auto& options = store->quizOptions();
        return std::find(options.begin(), options.end(), store->current()->meaning) - options.begin();
    }
    // Any position other than the right one will do: position 0, unless 0 is right, in which case
    // position 1.
    std::int64_t wrongPosition() const { return rightPosition() == 0 ? 1 : 0; }
    // Reaches through each node with id quiz-option-i to its OMROptionRow component and reads the
    // state it was drawn with. This checks the rendering, not just the store's answer.
    std::vector<RowState> rowStates() const {
        std::vector<RowState> states;
        for (std::size_t i = 0; i < store->quizOptions().size(); ++i) {
            const ui::Node& row = ui->findId("quiz-option-" + std::to_string(i));
            states.push_back(static_cast<const ui::ComponentModelOf<OMROptionRow>&>(*row.as<ui::ComponentData>().model).component().state);
        }
        return states;
    }
    // The streak store's count for today, so each grade that reaches the model shows up here.
    std::size_t recorded() const { return static_cast<std::size_t>(model->streak().todayCount()); }
};

TEST_F(QuizTest, OptionStatesBeforeAndAfterAPick) {
    startQuiz(6);
    const StudyView view{.store = store.get()};
    const Card card = *store->current();
    const auto& options = store->quizOptions();
    ASSERT_EQ(options.size(), 4u);
    const std::int64_t right = rightPosition();
    // Before any pick, every row is neutral.
    for (std::int64_t i = 0; i < 4; ++i) EXPECT_EQ(view.quizOptionState(i, options[i], card), RowState::neutral);

    // A right pick: that row pickedRight, every other missed.
    ui->pressKey(std::to_string(right + 1));
    // Keys are one-based: a right answer at position 2 is picked with "3".
    for (std::int64_t i = 0; i < 4; ++i)
        EXPECT_EQ(view.quizOptionState(i, options[i], card), i == right ? RowState::pickedRight : RowState::missed);
    // The drawn row matches what the view computes.
    EXPECT_EQ(rowStates()[right], RowState::pickedRight);

    // The next card (after the pause), picked wrong: pickedWrong, correct for the right row, missed elsewhere.
    ui->advance(std::chrono::milliseconds(850));
    // The 850 ms pause has passed, so the store has moved on to the next card with fresh options.
    const Card next = *store->current();
    const auto& nextOptions = store->quizOptions();
    const std::int64_t nextRight = rightPosition(), wrong = wrongPosition();
    // This pick is made by tapping rather than by key, so both ways of picking are covered.
    ui->tapId("omr-option-" + std::to_string(wrong));
    for (std::int64_t i = 0; i < 4; ++i) {
        const RowState expected = i == wrong ? RowState::pickedWrong : i == nextRight ? RowState::correct : RowState::missed;
        EXPECT_EQ(view.quizOptionState(i, nextOptions[i], next), expected);
    }
    EXPECT_EQ(rowStates()[wrong], RowState::pickedWrong);
    EXPECT_EQ(rowStates()[nextRight], RowState::correct);
}

TEST_F(QuizTest, DigitsPickOnlyUntilAPickAndTheGradeFollows850msLater) {
    startQuiz(5);
    EXPECT_FALSE(ui->hasId("study-autoplay"));
    EXPECT_FALSE(ui->hasId("study-card")) << "no card faces in quiz mode";
    EXPECT_FALSE(ui->hasText("Quên")) << "no rating bar";
    // Space has no handler in quiz mode, so the key is reported as not taken.
    EXPECT_FALSE(ui->pressKey("space"));
    const std::int64_t right = rightPosition();
    EXPECT_TRUE(ui->pressKey(std::to_string(right + 1)));
    EXPECT_EQ(store->quizPicked(), right);
    EXPECT_FALSE(ui->pressKey(std::to_string(wrongPosition() + 1))) << "the keys are gone after a pick";
    EXPECT_FALSE(ui->tapId("omr-option-" + std::to_string(wrongPosition()))) << "and the rows are disabled";
    EXPECT_EQ(store->quizPicked(), right);

    // One millisecond short of the pause: no rating yet, and nothing sent to the streak.
    ui->advance(std::chrono::milliseconds(849));
    EXPECT_TRUE(store->ratings().empty());
    EXPECT_EQ(recorded(), 0u);
    // The last millisecond brings the total to exactly 850 ms, and the grade lands.
    ui->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(store->ratings(), std::vector<Rating>{Rating::easy}) << "right within 3.5 s";
    EXPECT_EQ(recorded(), 1u) << "the quiz's grade reaches the model";
    EXPECT_EQ(textOf("study-count"), "1/5 thẻ");
    EXPECT_FALSE(store->quizPicked().has_value());
    // Once the grade clears the pick, digit keys are taken again.
    EXPECT_TRUE(ui->pressKey(std::to_string(wrongPosition() + 1))) << "the next question takes digits again";
}

TEST_F(QuizTest, TheQuestionCardShowsTheReadingOnlyWhenItAddsSomething) {
    // Restarts the store on a five-card deck whose first card has the given expression and
    // reading, then renders it.
    auto withReading = [&](const std::string& expression, const std::string& reading) {
        std::vector<Card> deck = cards(5);
        deck[0].expression = expression;
        deck[0].reading = reading;
        store->start(deck, StudyStore::Mode::quiz);
        ui->render();
    };
    withReading("学校", "がっこう");
    EXPECT_EQ(textOf("quiz-expression"), "学校");
    EXPECT_TRUE(ui->hasText("がっこう"));
    EXPECT_EQ(ui->findId("quiz-listen").modifier<ui::mod::AccessibilityLabel>()->text, "Nghe 学校");
    withReading("りんご", "りんご");
    // When the reading equals the expression, the text appears once, not twice.
    EXPECT_EQ(ui->findAllText("りんご").size(), 1u);
    withReading("ノート", "");
    // An empty reading adds no second line either.
    EXPECT_EQ(ui->findAllText("ノート").size(), 1u);
    EXPECT_TRUE(ui->hasText("Chọn nghĩa đúng"));
}

TEST_F(QuizTest, ClosingWithinThePauseAndStartingAgainRecordsNothingNotGiven) {
    startQuiz(5);
    ui->pressKey(std::to_string(wrongPosition() + 1));  // a pick: its grade waits 0.85 s
    // The close comes 400 ms into the 850 ms pause, while the grade is still pending.
    ui->advance(std::chrono::milliseconds(400));
    ui->tapId("study-close");
    EXPECT_EQ(store->phase(), Phase::idle());
    startQuiz(5);  // a new quiz at once: its first card must not take the old pick's grade
    // Two seconds is well past the old pick's pause, so any grade left over from it would have
    // landed by now.
    ui->advance(std::chrono::seconds(2));
    EXPECT_TRUE(store->ratings().empty());
    EXPECT_EQ(store->doneCount(), 0);
    EXPECT_FALSE(store->quizPicked().has_value());
    EXPECT_EQ(recorded(), 0u);
    // Settling lets queued model work finish, so a stray review log would show up in the pending
    // sync count.
    settle();
    EXPECT_EQ(model->pendingSyncCount(), 0) << "no review log for the abandoned pick";

    // The new quiz's own pick is recorded, once.
    ui->pressKey(std::to_string(rightPosition() + 1));
    ui->advance(std::chrono::milliseconds(850));
    EXPECT_EQ(recorded(), 1u);
    settle();
    // One pick gives exactly one pending sync.
    EXPECT_EQ(model->pendingSyncCount(), 1);
}

TEST_F(QuizTest, TheLastAnswerEndsInTheSummary) {
    store->start(cards(3), StudyStore::Mode::quiz);
    ui->render();
    // Three cards give too few meanings to fill four options.
    ASSERT_EQ(store->mode(), StudyStore::Mode::flashcard) << "three meanings are too few for a quiz";
    EXPECT_TRUE(ui->hasId("study-card"));
    startQuiz(5);
    // Each right pick is followed by the full pause, so all five grades land before the phase is
    // checked.
    for (int i = 0; i < 5; ++i) {
        ui->pressKey(std::to_string(rightPosition() + 1));
        ui->advance(std::chrono::milliseconds(850));
    }
    EXPECT_EQ(store->phase(), Phase::summary());
    EXPECT_TRUE(ui->hasText("Hoàn thành phiên ôn tập"));
}

}  // namespace
}  // namespace velmarin::testing
