/*
 * Holds a lesson quiz's shown set of up to ten questions, the answers picked for them, and
 * per-question round marks so that redos reach every question before any repeats. The constructor
 * shows the first ten; redo draws unseen questions first and clears the answers.
 */
#include "screens/course/LessonQuiz.h"

#include <algorithm>
#include <numeric>

namespace velmarin {

LessonQuiz::LessonQuiz(std::vector<LessonQuizDTO> quiz, GameRandom random)
    : quiz_(std::move(quiz)), random_(std::move(random)), seenInRound_(quiz_.size(), false) {
    // At most ten questions: all are shown, e.g. seven give places 0 to 6.
    shown_.resize(std::min(quiz_.size(), kShown));
    std::iota(shown_.begin(), shown_.end(), std::size_t{0});
    for (std::size_t place : shown_) seenInRound_[place] = true;
}

std::vector<LessonQuizDTO> LessonQuiz::shown() const {
    std::vector<LessonQuizDTO> questions;
    questions.reserve(shown_.size());
    for (std::size_t place : shown_) questions.push_back(quiz_[place]);
    return questions;
}

std::optional<std::int64_t> LessonQuiz::picked(std::int64_t place) const {
    const auto found = picked_.find(place);
    return found == picked_.end() ? std::nullopt : std::optional(found->second);
}

// try_emplace leaves an existing answer untouched, so the first pick holds.
bool LessonQuiz::pick(std::int64_t place, std::int64_t option) { return picked_.try_emplace(place, option).second; }

void LessonQuiz::redo() {
    if (!drawsAnother()) return;
    std::vector<std::size_t> unseen, seen;
    for (std::size_t i = 0; i < quiz_.size(); ++i) (seenInRound_[i] ? seen : unseen).push_back(i);
    random_.shuffle(unseen);
    std::vector<std::size_t> next;
    if (unseen.size() >= kShown) {
        next.assign(unseen.begin(), unseen.begin() + kShown);
    } else {
        // The round's last questions, topped up from the others; the set drawn opens the next round.
        random_.shuffle(seen);
        next = unseen;
        // Example: 23 questions with 3 unseen give those 3 plus 7 random seen ones, and this set
        // alone opens the new round.
        next.insert(next.end(), seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(kShown - unseen.size()));
        std::fill(seenInRound_.begin(), seenInRound_.end(), false);
    }
    // Sorting keeps the shown set in the quiz's order.
    std::sort(next.begin(), next.end());
    for (std::size_t place : next) seenInRound_[place] = true;
    shown_ = std::move(next);
    picked_.clear();
}

}  // namespace velmarin
