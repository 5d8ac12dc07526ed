// The lesson quiz in the inspector: its own option row's look per state (not the exam's lettered row),
// the shown set and its note, one answer per question drawn in the row's states, questions the decoder
// would refuse (no options, a `correct` that names no option) built by hand, the redo's draws; then the
// quiz of N5 lesson 1 of the local study server.
#include "screens/course/QuizSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ShellFixture.h"
#include "screens/course/QuizOptionRow.h"
#include "shell/design/VLTheme.h"

namespace velmarin::testing {
namespace {

using QuizRowState = QuizOptionRow::State;

// Builds one question with four options "a" to "d" by default; `correct` is used as given and
// never checked against the options, so tests can pass 4, -1 or an empty option list.
LessonQuizDTO question(std::string text, std::int64_t correct, std::vector<std::string> options = {"a", "b", "c", "d"}) {
    return LessonQuizDTO{.q = std::move(text), .options = std::move(options), .correct = correct, .explain = "Vì thế."};
}

// Questions are named "Q1" to "Qn", all with option 0 right; the number after "Q" is what the redo
// test parses to check the quiz's order.
std::vector<LessonQuizDTO> quizOf(std::size_t n) {
    std::vector<LessonQuizDTO> quiz;
    for (std::size_t i = 0; i < n; ++i) quiz.push_back(question("Q" + std::to_string(i + 1), 0));
    return quiz;
}

QuizSection sectionOf(std::vector<LessonQuizDTO> quiz) {
    return QuizSection{.quiz = std::move(quiz)};
}

// Reads a row's state from its component model, found by the id "quiz-<question>-option-<option>";
// the static_cast holds only while that id names a QuizOptionRow.
QuizRowState stateOf(ui::Inspector& ui, int qi, int oi) {
    const ui::Node& row = ui.findId("quiz-" + std::to_string(qi) + "-option-" + std::to_string(oi));
    return static_cast<const ui::ComponentModelOf<QuizOptionRow>&>(*row.as<ui::ComponentData>().model).component().state;
}

// A tap on an option's row (the button inside the row's component).
bool tapOption(ui::Inspector& ui, int qi, int oi) {
    const ui::Node& row = ui.findId("quiz-" + std::to_string(qi) + "-option-" + std::to_string(oi));
    // A button whose key starts with the row's key lies inside that row, so the first such button
    // is the row's own.
    const auto buttons = ui.findAll([&](const ui::Node& n) { return n.kind == ui::Kind::button && n.key.starts_with(row.key); });
    // False when no button is found or the tap does nothing, as on a row disabled by an earlier
    // answer.
    return !buttons.empty() && ui.tap(*buttons.front());
}

// The explanation's foreground colour: matcha after a right pick, sakura after a wrong one, as the
// answer tests check.
const ui::Color& explainColor(ui::Inspector& ui, int qi) {
    return ui.findId("quiz-" + std::to_string(qi) + "-explain").modifier<ui::mod::Foreground>()->color;
}

TEST(QuizOptionRowLook, FourStatesWithoutTheAnswerSheetsLetter) {
    struct Case {
        QuizRowState state;
        ui::Color fill, border;
        const char* mark;
    };
    // Open and other look the same (clear fill, faint border); the two answered states fill with
    // 15% of their colour, stroke with the full colour and show a mark in that colour.
    const Case cases[] = {
        {QuizRowState::open, ui::Color::clear(), VLColor::inkSubtle.opacity(0.25), nullptr},
        {QuizRowState::correctOption, VLColor::matcha.opacity(0.15), VLColor::matcha, "checkmark.circle.fill"},
        {QuizRowState::wrongPick, VLColor::sakura.opacity(0.15), VLColor::sakura, "xmark.circle.fill"},
        {QuizRowState::other, ui::Color::clear(), VLColor::inkSubtle.opacity(0.25), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        ui::Inspector ui{QuizOptionRow{.text = "食べます", .state = c.state}};
        // The button's only text is the option, so a lettered bubble would add a second text and
        // fail here.
        EXPECT_EQ(ui.texts(ui.find(ui::Kind::button)), std::vector<std::string>{"食べます"}) << "no lettered bubble";
        EXPECT_EQ(ui.findText("食べます").modifier<ui::mod::FontMod>()->font, VLType::note);
        const ui::Node& row = ui.find(ui::Kind::hstack);
        // The fill is the background shape and the border is an overlay shape with a stroked
        // border, both read from the row's hstack.
        const auto& fill = row.modifier<ui::mod::Background>()->content->node().as<ui::ShapeData>();
        EXPECT_EQ(fill.fill, c.fill);
        EXPECT_EQ(fill.shape.cornerRadius, 12);
        const auto& border = row.modifier<ui::mod::Overlay>()->content->node().as<ui::ShapeData>();
        EXPECT_TRUE(border.strokeBorder);
        EXPECT_EQ(border.strokeColor, c.border);
        const auto images = ui.findAll(ui::Kind::image);
        if (c.mark) {
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images.front()->symbol, c.mark);
            EXPECT_EQ(images.front()->modifier<ui::mod::Foreground>()->color, c.border);
        } else {
            EXPECT_TRUE(images.empty());
        }
    }
}

TEST(QuizSectionShown, TheFirstTenWithANoteWhenThereAreMore) {
    struct Case { std::size_t size; std::size_t cards; const char* note; };
    // Ten is the most shown: 0 questions show no card, 10 show all ten without a note, 11 show ten
    // with a note that counts shown over all.
    const Case cases[] = {{0, 0, nullptr}, {10, 10, nullptr}, {11, 10, "10/11 câu — làm lại để bốc bộ câu khác"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ui::Inspector ui{sectionOf(quizOf(c.size))};
        EXPECT_EQ(ui.hasId("quiz-note"), c.note != nullptr);
        if (c.note) {
            EXPECT_EQ(ui.findId("quiz-note").text, c.note);
        }
        // The last card's index is cards - 1, but 0 for no cards; "quiz-0" then must be absent.
        // E.g. 10 cards: "quiz-9" present, "quiz-10" absent at the next line.
        EXPECT_EQ(ui.hasId("quiz-" + std::to_string(c.cards - (c.cards > 0))), c.cards > 0);
        EXPECT_FALSE(ui.hasId("quiz-" + std::to_string(c.cards)));
    }
}

TEST(QuizSectionAnswers, ARightPickAWrongPickAndASecondTap) {
    // Q1's answer is option 2 and Q2's is option 1.
    ui::Inspector ui{sectionOf({question("Q1", 2), question("Q2", 1)})};
    tapOption(ui, 0, 2);  // right
    EXPECT_EQ(stateOf(ui, 0, 2), QuizRowState::correctOption);
    for (int oi : {0, 1, 3}) EXPECT_EQ(stateOf(ui, 0, oi), QuizRowState::other);
    EXPECT_EQ(explainColor(ui, 0), VLColor::matcha);
    // An answered question's rows are all disabled.
    for (int oi = 0; oi < 4; ++oi) EXPECT_FALSE(ui.isEnabled(ui.findId("quiz-0-option-" + std::to_string(oi))));
    for (int oi = 0; oi < 4; ++oi) EXPECT_EQ(stateOf(ui, 1, oi), QuizRowState::open) << "the other question stays open";
    EXPECT_FALSE(ui.hasId("quiz-1-explain"));

    tapOption(ui, 1, 3);  // wrong
    // The tap lands on a disabled row, so it returns false and the wrong pick stays.
    EXPECT_FALSE(tapOption(ui, 1, 1)) << "a second tap changes nothing";
    EXPECT_EQ(stateOf(ui, 1, 3), QuizRowState::wrongPick);
    // After a wrong pick the right option is still shown as correctOption.
    EXPECT_EQ(stateOf(ui, 1, 1), QuizRowState::correctOption);
    EXPECT_EQ(stateOf(ui, 1, 0), QuizRowState::other);
    EXPECT_EQ(explainColor(ui, 1), VLColor::sakura);
    // The label numbers options from 1: option index 3 reads "Đáp án 4".
    EXPECT_EQ(ui.findId("quiz-1-option-3").modifier<ui::mod::AccessibilityLabel>()->text, "Đáp án 4: d");
}

TEST(QuizSectionAnswers, QuestionsTheDecoderWouldRefuse) {
    // An empty option list, an index one past the last of four options, and a negative index.
    ui::Inspector ui{sectionOf({question("Không có đáp án", 0, {}), question("Ngoài", 4), question("Âm", -1)})};
    EXPECT_TRUE(ui.hasText("Không có đáp án"));
    // The question with no options still shows its text but has no rows.
    EXPECT_FALSE(ui.hasId("quiz-0-option-0"));
    for (int qi : {1, 2}) {
        SCOPED_TRACE(qi);
        tapOption(ui, qi, 0);
        // With no option matching `correct`, any pick is a wrong pick and no row becomes
        // correctOption.
        EXPECT_EQ(stateOf(ui, qi, 0), QuizRowState::wrongPick);
        for (int oi : {1, 2, 3}) EXPECT_EQ(stateOf(ui, qi, oi), QuizRowState::other);
        EXPECT_EQ(explainColor(ui, qi), VLColor::sakura);
    }
}

// Each redo's set: ten different questions in the quiz's order, the answers cleared, and within a round
// (as many redos as it takes to show every question once) every question is reached.
TEST(LessonQuizRedo, ARoundOfRedosReachesEveryQuestion) {
    struct Case { std::size_t size; std::size_t redosToReachAll; };
    // Redos needed equal ceil(size / 10) - 1 after the first set: 11 needs 1, 25 and 30 need 2,
    // since three sets of ten cover 30.
    for (const Case c : {Case{11, 1}, Case{25, 2}, Case{30, 2}}) {
        // Each seed gives a repeatable draw; three seeds check the rule across different draws.
        for (std::uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::to_string(c.size) + " seed " + std::to_string(seed));
            LessonQuiz quiz(quizOf(c.size), GameRandom::seeded(seed));
            std::set<std::string> reached;
            auto take = [&] {
                const auto shown = quiz.shown();
                // ASSERT inside the lambda leaves only the lambda, not the test.
                ASSERT_EQ(shown.size(), 10u);
                std::vector<std::string> texts;
                for (const auto& q : shown) texts.push_back(q.q);
                EXPECT_EQ(std::set(texts.begin(), texts.end()).size(), 10u) << "a question twice";
                EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
                    return std::stoi(a.q.substr(1)) < std::stoi(b.q.substr(1));
                })) << "the quiz's order";
                reached.insert(texts.begin(), texts.end());
            };
            take();
            EXPECT_EQ(quiz.shown().back().q, "Q10") << "the first ten before any redo";
            for (std::size_t redo = 0; redo < c.redosToReachAll; ++redo) {
                // Question 0 is open before each redo, so the pick succeeds; the redo must then
                // clear it.
                EXPECT_TRUE(quiz.pick(0, 1));
                quiz.redo();
                EXPECT_FALSE(quiz.picked(0).has_value()) << "a redo opens every question again";
                take();
            }
            EXPECT_EQ(reached.size(), c.size);
            // After a full round, further redos still give valid sets of ten.
            quiz.redo();  // a new round begins and draws on
            take();
        }
    }
    LessonQuiz ten(quizOf(10));
    ten.pick(3, 2);
    ten.redo();
    EXPECT_EQ(ten.shown().size(), 10u);
    // With exactly ten questions the redo leaves the pick as it was.
    EXPECT_EQ(ten.picked(3), 2) << "nothing else to draw: the redo changes nothing";
}

TEST(QuizSectionRedo, TheRedoShowsTheQuestionLeftOutWithEveryQuestionOpen) {
    ui::Inspector ui{sectionOf(quizOf(11))};
    EXPECT_FALSE(ui.hasText("Q11"));
    tapOption(ui, 0, 1);
    ASSERT_TRUE(ui.hasId("quiz-0-explain"));
    ASSERT_TRUE(ui.tapId("quiz-redo"));
    // The redo changes the section's state; a render is needed before the inspector sees the new
    // set.
    ui.render();
    EXPECT_TRUE(ui.hasText("Q11"));
    EXPECT_TRUE(ui.hasId("quiz-9"));
    EXPECT_FALSE(ui.hasId("quiz-10"));
    EXPECT_EQ(ui.findId("quiz-note").text, "10/11 câu — làm lại để bốc bộ câu khác");
    EXPECT_FALSE(ui.hasId("quiz-0-explain"));
    EXPECT_EQ(stateOf(ui, 0, 1), QuizRowState::open);
    // The redo scrolls to the note so the new set is read from its top.
    EXPECT_EQ(ui.host().scrollTarget(), "quiz-note") << "the new set is read from its top";
    ui::Inspector short_{sectionOf(quizOf(10))};
    EXPECT_FALSE(short_.hasId("quiz-redo")) << "nothing else to draw";
}

class QuizSectionLesson : public ShellFixture {};

TEST_F(QuizSectionLesson, TheLessonQuizShowsTenOfItsElevenQuestions) {
    auto lesson = model->api()->lessonWorkspace("jlpt-n5", 1);
    ASSERT_TRUE(lesson) << lesson.error().errorDescription();
    ASSERT_EQ(lesson->quiz.size(), 11u);
    ui::Inspector ui{sectionOf(lesson->quiz)};
    EXPECT_EQ(ui.findId("quiz-note").text, "10/11 câu — làm lại để bốc bộ câu khác");
    EXPECT_TRUE(ui.hasId("quiz-9"));
    EXPECT_FALSE(ui.hasId("quiz-10"));
    tapOption(ui, 2, 2);  // 私（　）学生です。 — は
    EXPECT_EQ(stateOf(ui, 2, 2), QuizRowState::correctOption);
    // The lesson's explanation for this question appears once it is answered.
    EXPECT_TRUE(ui.hasText("Trợ từ は đánh dấu chủ đề trong mẫu 〜は〜です."));
}

}  // namespace
}  // namespace velmarin::testing
