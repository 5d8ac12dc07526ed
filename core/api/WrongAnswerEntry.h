#pragma once
// WrongAnswerEntry: one question of the wrong-answer book, as stored in its file and sent to and from
// the study server; the book's store names it WrongAnswerBook::Entry.
// JSON keys are the field names: "question" (the question's wire form), "picked" (left out when
// absent; missing or null reads as absent), "wrongCount" and "lastWrongAt". Every key but "picked" is
// required. On the wire "lastWrongAt" is written with milliseconds; the book's file writes whole
// seconds, so the writer and the reader take the form.
// Thread safety: a plain value.

#include <cstdint>
#include <optional>

#include "api/ExamDTOs.h"
#include "api/WireCoding.h"
#include "system/DateCoding.h"

namespace velmarin {

struct WrongAnswerEntry {
    ExamQuestionDTO question;
    std::optional<std::int64_t> picked;  // the option picked, from 0; absent when left unanswered
    std::int64_t wrongCount = 0;
    runtime::WallTime lastWrongAt;

    // `dates` nullopt reads either ISO 8601 form (the wire); a Fraction accepts that form only.
    static WrongAnswerEntry fromJson(const Json& json, std::optional<platform::Fraction> dates = std::nullopt);
    Json toJson(platform::Fraction dates = platform::Fraction::withMilliseconds) const;
    friend bool operator==(const WrongAnswerEntry&, const WrongAnswerEntry&) = default;
};

}  // namespace velmarin
