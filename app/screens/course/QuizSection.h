#pragma once
// QuizSection: a lesson's multiple-choice questions, answered on the spot. It draws the shown set of a
// LessonQuiz (the first ten, another ten after each "Làm lại"), with a note of how many of how many when
// there are more and the redo under the last question; each question is a card: its number, its text,
// one option row (QuizOptionRow) per option and, once answered, the explanation (matcha for a right
// pick, sakura for a wrong one). A question is answered by the first tap on one of its options and
// cannot be changed; every option of an answered question is disabled. Nothing is scored, stored or
// sent. The answers are the LessonQuiz's, which the screen showing the section holds, so that they
// outlive the section's drawing. A question without options can never be answered; a `correct` that
// names no option makes every pick a wrong pick.
// Thread safety: main actor only.

#include <cstdint>
#include <memory>

#include "api/LessonDTOs.h"
#include "screens/course/LessonQuiz.h"
#include "ui/Views.h"

namespace velmarin {

struct QuizSection {
    std::shared_ptr<LessonQuiz> quiz{};  // required

    ui::View body() const;

private:
    ui::View section(ui::ScrollProxy proxy) const;
    ui::View questionCard(const LessonQuizDTO& q, std::int64_t qi) const;
    ui::View optionRow(const LessonQuizDTO& q, std::int64_t qi, std::int64_t oi) const;
    ui::View redoButton(ui::ScrollProxy proxy) const;
};

}  // namespace velmarin
