#include "screens/course/QuizSection.h"

#include "screens/course/LessonCard.h"
#include "screens/course/QuizOptionRow.h"
#include "shell/design/VLTheme.h"

namespace velmarin {

using namespace ui;

std::vector<LessonQuizDTO> QuizSection::shownSet(const std::vector<LessonQuizDTO>& quiz,
                                                 const std::vector<LessonQuizDTO>& sampled) {
    if (!sampled.empty()) return sampled;
    if (quiz.size() <= kShown) return quiz;
    return {quiz.begin(), quiz.begin() + kShown};
}

View QuizSection::body(State& s) const {
    const std::vector<LessonQuizDTO> shown = shownSet(quiz, s.sampled);
    std::vector<View> cards;
    if (shown.size() < quiz.size())
        cards.push_back(Text(std::to_string(shown.size()) + "/" + std::to_string(quiz.size()) +
                             " câu — làm lại để bốc bộ câu khác")
                            .font(VLType::micro)
                            .foregroundStyle(VLColor::inkSubtle)
                            .multilineTextAlignment(TextAlignment::center)
                            .frame({.maxWidth = infinity})
                            .accessibilityIdentifier("quiz-note"));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto qi = static_cast<std::int64_t>(i);
        cards.push_back(questionCard(s, shown[i], qi).id(std::to_string(i)));
    }
    return VStack({.spacing = VLSpacing::md}, std::move(cards)).accessibilityIdentifier("quiz-section");
}

View QuizSection::questionCard(State& s, const LessonQuizDTO& q, std::int64_t qi) {
    std::vector<View> rows{
        Text("Câu " + std::to_string(qi + 1)).font(VLType::microSemibold).foregroundStyle(VLColor::inkSubtle).tracking(1),
        Text(q.q).font(VLType::note.weight(Weight::medium)).foregroundStyle(VLColor::ink),
    };
    for (std::size_t oi = 0; oi < q.options.size(); ++oi) rows.push_back(optionRow(s, q, qi, static_cast<std::int64_t>(oi)));
    if (auto picked = s.picked.find(qi); picked != s.picked.end()) {
        const bool right = picked->second == q.correct;
        rows.push_back(Text(q.explain)
                           .font(VLType::caption)
                           .foregroundStyle(right ? VLColor::matcha : VLColor::sakura)
                           .padding(Edges::top, VLSpacing::xs)
                           .accessibilityIdentifier("quiz-" + std::to_string(qi) + "-explain"));
    }
    return lessonCard(VStack({.alignment = HAlign::leading, .spacing = VLSpacing::sm}, std::move(rows)))
        .accessibilityIdentifier("quiz-" + std::to_string(qi));
}

View QuizSection::optionRow(State& s, const LessonQuizDTO& q, std::int64_t qi, std::int64_t oi) {
    const auto found = s.picked.find(qi);
    const std::optional<std::int64_t> picked = found == s.picked.end() ? std::nullopt : std::optional(found->second);
    const std::string& text = q.options[static_cast<std::size_t>(oi)];
    return View(QuizOptionRow{.text = text,
                             .state = QuizOptionRow::stateOf(picked, oi, q.correct),
                             // The first pick holds: a later tap on the same question changes nothing.
                             .action = [&s, qi, oi] { s.picked.try_emplace(qi, oi); }})
        .disabled(picked.has_value())
        .accessibilityLabel("Đáp án " + std::to_string(oi + 1) + ": " + text)
        .accessibilityIdentifier("quiz-" + std::to_string(qi) + "-option-" + std::to_string(oi))
        .id(std::to_string(oi));
}

}  // namespace velmarin
