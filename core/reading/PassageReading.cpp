/*
 * Keeps one reading passage's answers in a map from question number to picked option, and scores
 * them against the passage's questions.
 */
#include "reading/PassageReading.h"

#include "tts/JapaneseTTS.h"

namespace velmarin {

PassageReading::PassageReading(ReadingPassageDTO passage, JapaneseTTS* voice) : passage_(std::move(passage)), voice_(voice) {}

std::optional<std::int64_t> PassageReading::picked(std::int64_t qNo) const {
    auto it = answers_.find(qNo);
    return it == answers_.end() ? std::nullopt : std::optional(it->second);
}

// emplace leaves an existing entry untouched, which makes the first pick of a question final.
void PassageReading::pick(std::int64_t qNo, std::int64_t option) { answers_.emplace(qNo, option); }

// An unanswered question gives nullopt, which never equals answerIndex, so it counts as wrong; for
// example, 3 questions with only two right gives 2.
std::int64_t PassageReading::correctCount() const {
    std::int64_t correct = 0;
    for (const ComprehensionQuestionDTO& q : passage_.questions)
        if (picked(q.qNo) == q.answerIndex) ++correct;
    return correct;
}

std::string PassageReading::scoreLine() const {
    return "Đúng " + std::to_string(correctCount()) + "/" + std::to_string(passage_.questions.size()) + " câu";
}

void PassageReading::speak() {
    if (voice_) voice_->speak(passage_.passageJa, JapaneseTTS::kStandardRate);
}

void PassageReading::leave() {
    if (voice_) voice_->stop();
}

}  // namespace velmarin
