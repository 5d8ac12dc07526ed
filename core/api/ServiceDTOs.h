#pragma once
// Records of four smaller services: sentence patterns, annotation (a text cut into words),
// collocations and the root-bottleneck diagnostic. Strict decoding (WireCoding.h).
// Thread safety: plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/WireCoding.h"

namespace velmarin {

struct SentencePatternDTO {
    std::int64_t id = 0;
    std::string level;
    std::string category;
    std::string patternName;       // "pattern_name"
    std::string formulaStructure;  // "formula_structure"; may be empty
    std::string sentenceJa;        // "sentence_ja"
    std::optional<std::string> furigana;
    std::string sentenceVi;                   // "sentence_vi"
    std::optional<std::string> sentenceEn;    // "sentence_en"
    std::optional<std::string> pitchPattern;  // "pitch_pattern"
    std::optional<std::string> usageNote;     // "usage_note"
    std::optional<std::int64_t> lessonNo;     // "lesson_no"

    static SentencePatternDTO fromJson(const Json& json);
    Json toJson() const;
};

struct AnnotatedTokenDTO {
    std::string surface;
    std::optional<std::string> reading;
    std::optional<std::string> rootForm;  // "root_form"
    std::optional<std::string> hanViet;   // "han_viet"
    std::optional<std::string> level;
    std::optional<std::string> meaningVi;  // "meaning_vi"
    bool isKanji = false;                  // "is_kanji"

    static AnnotatedTokenDTO fromJson(const Json& json);
    Json toJson() const;
};

struct CollocationDTO {
    std::int64_t id = 0;
    std::string vocabExpr;  // "vocab_expr"
    std::string expression;
    std::optional<std::string> reading;
    std::string meaningVi;                   // "meaning_vi"
    std::optional<std::string> contextNote;  // "context_note"
    std::string level;
    std::int64_t lessonNo = 0;  // "lesson_no", required here

    static CollocationDTO fromJson(const Json& json);
    Json toJson() const;
};

struct RootBottleneckDTO {
    std::string id;
    std::string category;
    std::string testedRoot;  // "tested_root"
    std::string question;
    std::vector<std::string> options;
    std::string answer;  // the text of the right option; may match none (every pick is then wrong)
    std::int64_t impactLexiconSize = 0;  // "impact_lexicon_size"
    std::string explanation;
    std::string prescription;

    static RootBottleneckDTO fromJson(const Json& json);
    Json toJson() const;
    friend bool operator==(const RootBottleneckDTO&, const RootBottleneckDTO&) = default;
};

}  // namespace velmarin
