#pragma once
// SpeechEvaluationResult and MoraScore: the score of one spoken take against its target, as the speech
// scorer makes it and the correction guide and the practice card read it. Plain values.
// Invariants (of what the scorer makes): every score lies in 0…100 and the mora accuracy in 40…100;
// one MoraScore per target mora, in order; `good` is a status no rule produces.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmarin {

struct MoraScore {
    enum class Status { perfect, good, warning, error };

    std::string mora;      // the heard mora at this position; the expected one when nothing was heard
    std::string expected;  // the target mora
    int accuracy = 0;      // 100, 65, 30 or 20
    Status status = Status::perfect;
    std::string feedback;  // a Vietnamese sentence about this mora

    friend bool operator==(const MoraScore&, const MoraScore&) = default;
};

// "perfect", "good", "warning", "error"; and back (absent for any other text).
std::string_view rawValue(MoraScore::Status status);
std::optional<MoraScore::Status> moraScoreStatus(std::string_view raw);

struct SpeechEvaluationResult {
    enum class Grade { s, a, b, c, d };

    int overallScore = 0;
    Grade grade = Grade::d;
    int phoneticScore = 0;
    int moraAccuracyScore = 0;
    int rhythmScore = 0;
    int fluencyScore = 0;
    std::vector<MoraScore> moraBreakdown;
    std::string transcript;  // cleaned; "(Không thu được âm)" when nothing remained
    std::string targetKana;  // cleaned
    std::string feedbackText;
    std::optional<double> voiceLevel;  // the voice factor, when a level was given

    friend bool operator==(const SpeechEvaluationResult&, const SpeechEvaluationResult&) = default;
};

// "S", "A", "B", "C", "D"; and back (absent for any other text).
std::string_view rawValue(SpeechEvaluationResult::Grade grade);
std::optional<SpeechEvaluationResult::Grade> evaluationGrade(std::string_view raw);

}  // namespace velmarin
