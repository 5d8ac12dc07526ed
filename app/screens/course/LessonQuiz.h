#pragma once
// LessonQuiz: the answers to a lesson's quiz and the questions shown, held as the view state of the
// QuizSection that draws it (begun afresh whenever the section is made anew) and shared with the
// section's button actions; tests drive it without a view.
//
// The shown set: the first ten questions (all of them when there are at most ten) until the learner
// redoes the quiz; each redo draws another ten and clears the answers. A round of redos reaches every
// question: a draw takes the questions not yet shown in the round first (a random ten of them when more
// are left), and when fewer than ten are left it takes them all, tops the set up at random from the rest
// and starts a new round with that set. The shown set keeps the quiz's order.
//
// Invariants: an answer, once given, holds until the next redo; answers are keyed by the place in the
// shown set. Thread safety: main actor only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "api/LessonDTOs.h"
#include "games/GameRandom.h"

namespace velmarin {

class LessonQuiz {
public:
    static constexpr std::size_t kShown = 10;

    explicit LessonQuiz(std::vector<LessonQuizDTO> quiz, GameRandom random = GameRandom{});

    const std::vector<LessonQuizDTO>& questions() const { return quiz_; }
    // The questions shown now, in the quiz's order; their places key the answers.
    std::vector<LessonQuizDTO> shown() const;
    // More questions than are shown at once: the note and the redo are offered.
    bool drawsAnother() const { return quiz_.size() > kShown; }

    // The option chosen for the question at `place` in the shown set; none while it is open.
    std::optional<std::int64_t> picked(std::int64_t place) const;
    // The first pick holds: a later one for the same question changes nothing. Answers whether it took.
    bool pick(std::int64_t place, std::int64_t option);

    // Another set of questions, every question open again. Nothing to draw (at most ten): no change.
    void redo();

private:
    std::vector<LessonQuizDTO> quiz_;
    GameRandom random_;
    std::vector<std::size_t> shown_;  // places in quiz_, ascending
    std::vector<bool> seenInRound_;   // per question: shown since the round began
    std::map<std::int64_t, std::int64_t> picked_;
};

}  // namespace velmarin
