#pragma once
// QuizSection: a lesson's multiple-choice questions, answered on the spot. It shows the first ten
// (with a note of how many of how many when there are more), each as a card: its number, its text,
// one option row (QuizOptionRow) per option and, once answered, the explanation (matcha for a right pick, sakura for
// a wrong one). A question is answered by the first tap on one of its options and cannot be changed;
// every option of an answered question is disabled. Nothing is scored, stored or sent: the answers
// live as long as the section's view state. A question without options can never be answered; a
// `correct` that names no option makes every pick a wrong pick.
// `sampled` (a drawn set shown in place of the first ten) is left empty: nothing draws one yet.
// Thread safety: main actor only.

#include <cstdint>
#include <map>
#include <vector>

#include "api/LessonDTOs.h"
#include "ui/Views.h"

namespace velmarin {

struct QuizSection {
    static constexpr std::size_t kShown = 10;

    std::vector<LessonQuizDTO> quiz{};

    struct State {
        std::map<std::int64_t, std::int64_t> picked;  // question's place in the shown set → option chosen
        std::vector<LessonQuizDTO> sampled;
    };

    ui::View body(State& s) const;

    // The questions shown: the drawn set when there is one, else the first ten of the quiz.
    static std::vector<LessonQuizDTO> shownSet(const std::vector<LessonQuizDTO>& quiz,
                                               const std::vector<LessonQuizDTO>& sampled);

private:
    static ui::View questionCard(State& s, const LessonQuizDTO& q, std::int64_t qi);
    static ui::View optionRow(State& s, const LessonQuizDTO& q, std::int64_t qi, std::int64_t oi);
};

}  // namespace velmarin
