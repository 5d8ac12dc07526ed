#pragma once
// QuizSection: a lesson's multiple-choice questions, answered on the spot. It draws the shown set of a
// LessonQuiz (the first ten, another ten after each "Làm lại"), with a note of how many of how many when
// there are more and the redo under the last question; each question is a card: its number, its text,
// one option row (QuizOptionRow) per option and, once answered, the explanation (matcha for a right
// pick, sakura for a wrong one). A question is answered by the first tap on one of its options and
// cannot be changed; every option of an answered question is disabled. Nothing is scored, stored or
// sent: the answers and the drawn set are the section's view state, begun afresh whenever the section is
// made anew (the lesson opened or reloaded, its quiz tab drawn again after another tab). A question
// without options can never be answered; a `correct` that names no option makes every pick a wrong pick.
// Thread safety: main actor only.

#include <cstdint>
#include <memory>
#include <vector>

#include "api/LessonDTOs.h"
#include "screens/course/LessonQuiz.h"
#include "ui/Views.h"

namespace velmarin {

struct QuizSection {
    std::vector<LessonQuizDTO> quiz{};

    struct State {
        std::shared_ptr<LessonQuiz> drawn;  // made on the section's first drawing
    };

    ui::View body(State& s) const;

private:
    static ui::View section(const std::shared_ptr<LessonQuiz>& drawn, ui::ScrollProxy proxy);
    static ui::View questionCard(const std::shared_ptr<LessonQuiz>& drawn, const LessonQuizDTO& q, std::int64_t qi);
    static ui::View optionRow(const std::shared_ptr<LessonQuiz>& drawn, const LessonQuizDTO& q, std::int64_t qi, std::int64_t oi);
    static ui::View redoButton(const std::shared_ptr<LessonQuiz>& drawn, ui::ScrollProxy proxy);
};

}  // namespace velmarin
