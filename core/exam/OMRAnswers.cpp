/*
 * Applies one bubble tap to the answers map: the same option clears the question, another replaces
 * it.
 */
#include "exam/OMRAnswers.h"

namespace velmarin {

void toggleAnswer(OMRAnswers& answers, int question, int option) {
    const auto found = answers.find(question);
    if (found != answers.end() && found->second == option) {
        answers.erase(found);
        return;
    }
    answers[question] = option;
}

}  // namespace velmarin
