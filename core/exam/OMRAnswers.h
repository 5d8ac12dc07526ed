#pragma once
// OMRAnswers: the answers of a paper answer sheet, question index to option index, both 0-based
// (0 = A); a question without an answer has no entry, so a question holds at most one option.
// Written by the bubble reader and corrected by the learner, bubble by bubble.
// Thread safety: a value.

#include <map>

namespace velmarin {

using OMRAnswers = std::map<int, int>;

// The learner's tap on a bubble: on the question's chosen option it clears the question; on any other
// it chooses that option instead.
void toggleAnswer(OMRAnswers& answers, int question, int option);

}  // namespace velmarin
