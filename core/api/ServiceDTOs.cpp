#include "api/ServiceDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

SentencePatternDTO SentencePatternDTO::fromJson(const Json& json) {
    requireObject(json);
    SentencePatternDTO dto;
    dto.id = requireInt64(json, "id");
    dto.level = requireString(json, "level");
    dto.category = requireString(json, "category");
    dto.patternName = requireString(json, "pattern_name");
    dto.formulaStructure = requireString(json, "formula_structure");
    dto.sentenceJa = requireString(json, "sentence_ja");
    dto.furigana = optionalString(json, "furigana");
    dto.sentenceVi = requireString(json, "sentence_vi");
    dto.sentenceEn = optionalString(json, "sentence_en");
    dto.pitchPattern = optionalString(json, "pitch_pattern");
    dto.usageNote = optionalString(json, "usage_note");
    dto.lessonNo = optionalInt64(json, "lesson_no");
    return dto;
}

Json SentencePatternDTO::toJson() const {
    Json json = {{"id", id},
                 {"level", level},
                 {"category", category},
                 {"pattern_name", patternName},
                 {"formula_structure", formulaStructure},
                 {"sentence_ja", sentenceJa}};
    putOptional(json, "furigana", furigana);
    json["sentence_vi"] = sentenceVi;
    putOptional(json, "sentence_en", sentenceEn);
    putOptional(json, "pitch_pattern", pitchPattern);
    putOptional(json, "usage_note", usageNote);
    putOptional(json, "lesson_no", lessonNo);
    return json;
}

AnnotatedTokenDTO AnnotatedTokenDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "surface"),  optionalString(json, "reading"), optionalString(json, "root_form"),
            optionalString(json, "han_viet"), optionalString(json, "level"),   optionalString(json, "meaning_vi"),
            requireBool(json, "is_kanji")};
}

Json AnnotatedTokenDTO::toJson() const {
    Json json = {{"surface", surface}};
    putOptional(json, "reading", reading);
    putOptional(json, "root_form", rootForm);
    putOptional(json, "han_viet", hanViet);
    putOptional(json, "level", level);
    putOptional(json, "meaning_vi", meaningVi);
    json["is_kanji"] = isKanji;
    return json;
}

CollocationDTO CollocationDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireInt64(json, "id"),           requireString(json, "vocab_expr"),   requireString(json, "expression"),
            optionalString(json, "reading"),  requireString(json, "meaning_vi"),   optionalString(json, "context_note"),
            requireString(json, "level"),     requireInt64(json, "lesson_no")};
}

Json CollocationDTO::toJson() const {
    Json json = {{"id", id}, {"vocab_expr", vocabExpr}, {"expression", expression}};
    putOptional(json, "reading", reading);
    json["meaning_vi"] = meaningVi;
    putOptional(json, "context_note", contextNote);
    json["level"] = level;
    json["lesson_no"] = lessonNo;
    return json;
}

RootBottleneckDTO RootBottleneckDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "id"),          requireString(json, "category"),
            requireString(json, "tested_root"), requireString(json, "question"),
            requireStringList(json, "options"),    requireString(json, "answer"),
            requireInt64(json, "impact_lexicon_size"), requireString(json, "explanation"),
            requireString(json, "prescription")};
}

Json RootBottleneckDTO::toJson() const {
    return {{"id", id},
            {"category", category},
            {"tested_root", testedRoot},
            {"question", question},
            {"options", options},
            {"answer", answer},
            {"impact_lexicon_size", impactLexiconSize},
            {"explanation", explanation},
            {"prescription", prescription}};
}

}  // namespace velmarin
