/*
 * Builds a lesson quiz view around one shared LessonQuiz. body makes that LessonQuiz once into the
 * caller's State. section lays out the optional note, one card per shown question and the redo
 * button. Each card lists its option rows and, once picked, the explanation. Taps call pick or
 * redo on the shared LessonQuiz, and the next drawing reads the new state back from it.
 */
#include "screens/course/QuizSection.h"

#include "screens/course/LessonCard.h"
#include "screens/course/QuizOptionRow.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

View QuizSection::body(State& s) const {
    // Made only on the first drawing, so picks and the drawn set survive redraws. It copies `quiz`
    // as it is then, so later changes to `quiz` are not shown while this State lives.
    if (!s.drawn) s.drawn = std::make_shared<LessonQuiz>(quiz);
    // The closure captures the shared_ptr rather than `s`, so it does not depend on the State
    // reference outliving this call.
    return ScrollViewReader([drawn = s.drawn](ScrollProxy proxy) { return section(drawn, proxy); });
}

View QuizSection::section(const std::shared_ptr<LessonQuiz>& drawn, ScrollProxy proxy) {
    const LessonQuiz& quiz = *drawn;
    const std::vector<LessonQuizDTO> shown = quiz.shown();
    std::vector<View> cards;
    // The note and the redo button share this condition, so the "quiz-note" id the button scrolls
    // to exists whenever the button does. With 10 shown of 25 the note begins "10/25".
    if (quiz.drawsAnother())
        cards.push_back(Text(std::to_string(shown.size()) + "/" + std::to_string(quiz.questions().size()) +
                             " câu — làm lại để bốc bộ câu khác")
                            .font(VLType::micro)
                            .foregroundStyle(VLColor::inkSubtle)
                            .multilineTextAlignment(TextAlignment::center)
                            .frame({.maxWidth = infinity})
                            .id("quiz-note")
                            .accessibilityIdentifier("quiz-note"));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto qi = static_cast<std::int64_t>(i);
        // The id is the position in the shown set, not anything of the question, so position 0
        // keeps id "0" after a redo.
        cards.push_back(questionCard(drawn, shown[i], qi).id(std::to_string(i)));
    }
    if (quiz.drawsAnother()) cards.push_back(redoButton(drawn, proxy));
    return VStack({.spacing = VLSpacing::md}, std::move(cards)).accessibilityIdentifier("quiz-section");
}

View QuizSection::questionCard(const std::shared_ptr<LessonQuiz>& drawn, const LessonQuizDTO& q, std::int64_t qi) {
    std::vector<View> rows{
        Text("Câu " + std::to_string(qi + 1)).font(VLType::microSemibold).foregroundStyle(VLColor::inkSubtle).tracking(1),
        Text(q.q).font(VLType::note.weight(Weight::medium)).foregroundStyle(VLColor::ink),
    };
    // Rows follow the options' order, and `oi` is both the index compared with `correct` and the
    // index passed to pick.
    for (std::size_t oi = 0; oi < q.options.size(); ++oi) rows.push_back(optionRow(drawn, q, qi, static_cast<std::int64_t>(oi)));
    // The explanation appears only once this question has a pick. Its colour comes from comparing
    // that pick with `correct`, so an out-of-range `correct` always gives sakura.
    if (const std::optional<std::int64_t> picked = drawn->picked(qi)) {
        const bool right = *picked == q.correct;
        rows.push_back(Text(q.explain)
                           .font(VLType::caption)
                           .foregroundStyle(right ? VLColor::matcha : VLColor::sakura)
                           .padding(Edges::top, VLSpacing::xs)
                           .accessibilityIdentifier("quiz-" + std::to_string(qi) + "-explain"));
    }
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(rows)))
        .accessibilityIdentifier("quiz-" + std::to_string(qi));
}

View QuizSection::optionRow(const std::shared_ptr<LessonQuiz>& drawn, const LessonQuizDTO& q, std::int64_t qi, std::int64_t oi) {
    // Any pick disables every row of the question, which makes the first tap final.
    const std::optional<std::int64_t> picked = drawn->picked(qi);
    const std::string& text = q.options[static_cast<std::size_t>(oi)];
    // The action captures the shared_ptr and both indices by value, so a tap reaches the same
    // LessonQuiz after the view is rebuilt.
    return View(QuizOptionRow{.text = text,
                             .state = QuizOptionRow::stateOf(picked, oi, q.correct),
                             .action = [drawn, qi, oi] { drawn->pick(qi, oi); }})
        .disabled(picked.has_value())
        .accessibilityLabel("Đáp án " + std::to_string(oi + 1) + ": " + text)
        .accessibilityIdentifier("quiz-" + std::to_string(qi) + "-option-" + std::to_string(oi))
        .id(std::to_string(oi));
}

// Under the last question, where a learner who has answered them all arrives; the new set is read from
// its top.
View QuizSection::redoButton(const std::shared_ptr<LessonQuiz>& drawn, ScrollProxy proxy) {
    return Button(Label("Làm lại", "arrow.counterclockwise"),
                  [drawn, proxy] {
                      // The new set is drawn first, then the view scrolls so the note sits at the
                      // top and the learner starts from the first new question.
                      drawn->redo();
                      proxy.scrollTo("quiz-note", Alignment::top());
                  })
        .modifier(vlGlassButton())
        .frame({.maxWidth = infinity})
        .accessibilityIdentifier("quiz-redo");
}

}  // namespace velmarin
