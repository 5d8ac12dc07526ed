/*
 * Reads and writes exam task summaries and questions through one field list each, shared by
 * readRecord and writeRecord. It also holds optionIndex, the range check behind every answer
 * index. Decoding a question does not test correct_answer against its options; only correctIndex()
 * applies that test.
 */
#include "api/ExamDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

constexpr auto examTaskFields = [](auto& f, auto& summary) {
    f.required("task", summary.task);
    f.required("count", summary.count);
    f.required("task_label", summary.taskLabel);
};

constexpr auto examQuestionFields = [](auto& f, auto& question) {
    f.required("id", question.id);
    f.required("level", question.level);
    f.required("task", question.task);
    f.required("question", question.question);
    f.required("options", question.options);
    f.required("task_label", question.taskLabel);
    f.required("question_title", question.questionTitle);
    f.optional("context_text", question.contextText);
    f.required("correct_answer", question.correctAnswer);
    f.required("explanation_vi", question.explanationVi);
    f.optional("key_ref", question.keyRef);
};

}  // namespace

// The negative case is ruled out first, so the cast to unsigned cannot wrap. For example, index 3
// with count 3 gives none, and index 2 gives 2.
std::optional<std::size_t> optionIndex(std::int64_t index, std::size_t count) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= count) return std::nullopt;
    return static_cast<std::size_t>(index);
}

ExamTaskSummaryDTO ExamTaskSummaryDTO::fromJson(const Json& json) {
    return readRecord<ExamTaskSummaryDTO>(json, examTaskFields);
}

Json ExamTaskSummaryDTO::toJson() const { return writeRecord(*this, examTaskFields); }

std::optional<std::size_t> ExamQuestionDTO::correctIndex() const {
    // correctAnswer counts from 1, so 1 with four options gives 0, while 0 or 5 give none.
    return optionIndex(correctAnswer - 1, options.size());
}

ExamQuestionDTO ExamQuestionDTO::fromJson(const Json& json) { return readRecord<ExamQuestionDTO>(json, examQuestionFields); }
Json ExamQuestionDTO::toJson() const { return writeRecord(*this, examQuestionFields); }

}  // namespace velmarin
