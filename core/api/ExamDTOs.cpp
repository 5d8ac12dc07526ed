#include "api/ExamDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

std::optional<std::size_t> optionIndex(std::int64_t index, std::size_t count) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= count) return std::nullopt;
    return static_cast<std::size_t>(index);
}

ExamTaskSummaryDTO ExamTaskSummaryDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "task"), requireString(json, "task_label"), requireInt64(json, "count")};
}

Json ExamTaskSummaryDTO::toJson() const { return {{"task", task}, {"count", count}, {"task_label", taskLabel}}; }

std::optional<std::size_t> ExamQuestionDTO::correctIndex() const {
    return optionIndex(correctAnswer - 1, options.size());
}

ExamQuestionDTO ExamQuestionDTO::fromJson(const Json& json) {
    requireObject(json);
    ExamQuestionDTO dto;
    dto.id = requireInt64(json, "id");
    dto.level = requireString(json, "level");
    dto.task = requireString(json, "task");
    dto.taskLabel = requireString(json, "task_label");
    dto.questionTitle = requireString(json, "question_title");
    dto.contextText = optionalString(json, "context_text");
    dto.question = requireString(json, "question");
    dto.options = requireStringList(json, "options");
    dto.correctAnswer = requireInt64(json, "correct_answer");
    dto.explanationVi = requireString(json, "explanation_vi");
    dto.keyRef = optionalString(json, "key_ref");
    return dto;
}

Json ExamQuestionDTO::toJson() const {
    Json json = {{"id", id}, {"level", level}, {"task", task}, {"question", question}, {"options", options},
                 {"task_label", taskLabel}, {"question_title", questionTitle}};
    putOptional(json, "context_text", contextText);
    json["correct_answer"] = correctAnswer;
    json["explanation_vi"] = explanationVi;
    putOptional(json, "key_ref", keyRef);
    return json;
}

}  // namespace velmarin
