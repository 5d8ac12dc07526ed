/*
 * Converts the mora status and grade enums to and from their text names. Each reverse lookup
 * compares the text with every enumerator's name in turn.
 */
#include "pronunciation/SpeechEvaluationResult.h"

namespace velmarin {

namespace {
// Linear search over the listed values: the first name equal to raw wins. The match is exact and
// case-sensitive, so "s" finds no grade.
template <class Enum, std::size_t N>
std::optional<Enum> fromRaw(std::string_view raw, const Enum (&all)[N]) {
    for (Enum value : all)
        if (rawValue(value) == raw) return value;
    return std::nullopt;
}
}  // namespace

std::string_view rawValue(MoraScore::Status status) {
    switch (status) {
        case MoraScore::Status::perfect: return "perfect";
        case MoraScore::Status::good: return "good";
        case MoraScore::Status::warning: return "warning";
        case MoraScore::Status::error: return "error";
    }
    // Reached only by a value outside the enumerators, which falls back to "error".
    return "error";
}

std::optional<MoraScore::Status> moraScoreStatus(std::string_view raw) {
    using S = MoraScore::Status;
    const S all[] = {S::perfect, S::good, S::warning, S::error};
    return fromRaw(raw, all);
}

std::string_view rawValue(SpeechEvaluationResult::Grade grade) {
    switch (grade) {
        case SpeechEvaluationResult::Grade::s: return "S";
        case SpeechEvaluationResult::Grade::a: return "A";
        case SpeechEvaluationResult::Grade::b: return "B";
        case SpeechEvaluationResult::Grade::c: return "C";
        case SpeechEvaluationResult::Grade::d: return "D";
    }
    // As above, a value outside the enumerators falls back to "D".
    return "D";
}

std::optional<SpeechEvaluationResult::Grade> evaluationGrade(std::string_view raw) {
    using G = SpeechEvaluationResult::Grade;
    const G all[] = {G::s, G::a, G::b, G::c, G::d};
    return fromRaw(raw, all);
}

}  // namespace velmarin
