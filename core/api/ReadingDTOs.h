#pragma once
// Reading, listening and dialogue records: ReadingPassageDTO with ComprehensionQuestionDTO,
// ListeningPassageDTO, ConversationDTO with DialogueTurnDTO. Strict decoding (WireCoding.h).
// Invariant of a decoded question or listening item: 0 <= answerIndex < options.size(); one that
// points past its options fails to decode, so no screen indexes outside them.
// Thread safety: plain values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"

namespace velmarin {

struct ComprehensionQuestionDTO {
    std::int64_t qNo = 0;    // "q_no", the identity
    std::string questionJa;  // "question_ja"
    std::optional<std::string> questionVi;  // "question_vi"
    std::vector<std::string> options;
    std::int64_t answerIndex = 0;              // "answer_index", from 0
    std::optional<std::string> explanationVi;  // "explanation_vi"

    std::optional<std::size_t> answerOption() const;  // answerIndex when it names an option
    static ComprehensionQuestionDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ComprehensionQuestionDTO&, const ComprehensionQuestionDTO&) = default;
};

struct ReadingPassageDTO {
    std::string id;
    std::string level;
    std::string genre;
    std::string topic;
    std::string passageJa;                 // "passage_ja"
    std::optional<std::string> passageVi;  // "passage_vi"
    std::vector<ComprehensionQuestionDTO> questions;

    static ReadingPassageDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ReadingPassageDTO&, const ReadingPassageDTO&) = default;
};

struct ListeningPassageDTO {
    std::string id;
    std::string level;
    std::string typeName;     // "type_name"
    std::string situationVi;  // "situation_vi"
    std::string scriptJa;     // "script_ja"
    std::string scriptVi;     // "script_vi"
    std::vector<std::string> options;
    std::int64_t answerIndex = 0;  // "answer_index", from 0
    std::string explanationVi;     // "explanation_vi", required here

    std::optional<std::size_t> answerOption() const;
    static ListeningPassageDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ListeningPassageDTO&, const ListeningPassageDTO&) = default;
};

struct DialogueTurnDTO {
    std::string speaker;
    std::string textJa;  // "text_ja"
    std::optional<std::string> reading;
    std::string textVi;  // "text_vi"

    static DialogueTurnDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const DialogueTurnDTO&, const DialogueTurnDTO&) = default;
};

struct ConversationDTO {
    std::string id;
    std::string level;
    std::string categoryName;  // "category_name"
    std::string title;
    std::string situationVi;  // "situation_vi"
    std::vector<DialogueTurnDTO> turns;
    std::vector<std::string> keyPointsVi;         // "key_points_vi"
    std::optional<std::string> culturalTipsVi;  // "cultural_tips_vi"

    static ConversationDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const ConversationDTO&, const ConversationDTO&) = default;
};

}  // namespace velmarin
