#pragma once
// SpeechScorer: grades a spoken take against its target kana (text similarity, mora by mora, length
// agreement and loudness) and turns a graded take into Vietnamese correction tips. Texts compare by
// canonical equivalence, counted in grapheme clusters; a transcript is scored as given (one in kanji
// has no kana, so no heard morae). Every score is computed in double precision and rounded half away
// from zero. Stateless and pure: any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pronunciation/SpeechEvaluationResult.h"

namespace velmarin {

struct SpeechScorer {
    struct CorrectionTip {
        enum class Kind { chouon, sokuon, hatsuon, particle, phonetic, general };

        Kind type = Kind::general;
        std::string title;
        std::string detail;
        std::optional<std::string> example;  // on the long-vowel and geminate tips only

        friend bool operator==(const CorrectionTip&, const CorrectionTip&) = default;
    };

    // `audioRms`: the take's level, a root-mean-square amplitude in 0…1 (a level that is not a number
    // counts as silence); absent leaves the voice out of the scores.
    static SpeechEvaluationResult evaluate(std::string_view targetKana, std::string_view transcript,
                                           std::optional<double> audioRms);

    // Edit distance over grapheme clusters (insertion, deletion and substitution cost 1). Keeps two
    // rows of the second text's length, so long texts cost time, not memory.
    static int levenshtein(std::string_view a, std::string_view b);

    // Tips in a fixed order: swallowed morae, mispronounced morae, long vowels, geminates, the moraic n,
    // the particles は, を and へ; praise only for a take of 85 or more that earned no tip.
    static std::vector<CorrectionTip> correctionGuide(std::string_view targetText, std::string_view targetReading,
                                                      const SpeechEvaluationResult& result);
};

// Canonically equivalent texts share one NFC form (the scorer and the correction guide compare texts
// so); text that is not UTF-8 is compared as its bytes.
std::string normalForm(std::string_view text);

// "chouon", "sokuon", "hatsuon", "particle", "phonetic", "general"; and back (absent for any other text).
std::string_view rawValue(SpeechScorer::CorrectionTip::Kind kind);
std::optional<SpeechScorer::CorrectionTip::Kind> correctionTipKind(std::string_view raw);

}  // namespace velmarin
