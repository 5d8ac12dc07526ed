#pragma once
// Exam wire types: ExamTaskSummaryDTO (one task of a level) and ExamQuestionDTO (one question; also
// kept whole by the wrong-answer book). Both are written as well as read, keys in declared order.
// A question whose correctAnswer names no option still decodes (one bad question must not fail a
// whole exam, or every wrong-answer-book pull holding it); correctIndex() answers none for it, which
// the screens show as no option correct, and no pick ever scores it right.
// Thread safety: plain values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"

namespace velmarin {

struct ExamTaskSummaryDTO {
    std::string task;       // the filter value of generateExam
    std::string taskLabel;  // "task_label"
    std::int64_t count = 0;

    static ExamTaskSummaryDTO fromJson(const Json& json);
    Json toJson() const;  // keys: task, count, task_label
    friend bool operator==(const ExamTaskSummaryDTO&, const ExamTaskSummaryDTO&) = default;
};

struct ExamQuestionDTO {
    std::int64_t id = 0;  // the identity
    std::string level;
    std::string task;
    std::string taskLabel;      // "task_label"
    std::string questionTitle;  // "question_title"
    std::optional<std::string> contextText;  // "context_text"
    std::string question;
    std::vector<std::string> options;
    std::int64_t correctAnswer = 0;  // "correct_answer", counted from 1
    std::string explanationVi;       // "explanation_vi"
    std::optional<std::string> keyRef;  // "key_ref"

    // The position of the correct option counted from 0, or none when correctAnswer does not name
    // one of the options (possible only for a value built in code; decoding refuses it).
    std::optional<std::size_t> correctIndex() const;

    static ExamQuestionDTO fromJson(const Json& json);
    // Keys: id, level, task, question, options, task_label, question_title, context_text,
    // correct_answer, explanation_vi, key_ref.
    Json toJson() const;
    friend bool operator==(const ExamQuestionDTO&, const ExamQuestionDTO&) = default;
};

// 0-based `index` names one of `count` options; the shared check of every answer index.
std::optional<std::size_t> optionIndex(std::int64_t index, std::size_t count);

}  // namespace velmarin
