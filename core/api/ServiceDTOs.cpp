/*
 * Gives each of the four service records its wire coding through one field list per type, handed
 * to readRecord when decoding and to writeRecord when encoding, so the JSON keys and which ones
 * must be present are written down once per record. A required key missing from the JSON makes the
 * whole record fail to decode, which decodeReply reports as a decoding error.
 */
#include "api/ServiceDTOs.h"

namespace velmarin {

using namespace wire;

namespace {

// lesson_no is optional here, while collocationFields requires it; formula_structure must be
// present even though its text may be empty.
constexpr auto sentencePatternFields = [](auto& f, auto& pattern) {
    f.required("id", pattern.id);
    f.required("level", pattern.level);
    f.required("category", pattern.category);
    f.required("pattern_name", pattern.patternName);
    f.required("formula_structure", pattern.formulaStructure);
    f.required("sentence_ja", pattern.sentenceJa);
    f.optional("furigana", pattern.furigana);
    f.required("sentence_vi", pattern.sentenceVi);
    f.optional("sentence_en", pattern.sentenceEn);
    f.optional("pitch_pattern", pattern.pitchPattern);
    f.optional("usage_note", pattern.usageNote);
    f.optional("lesson_no", pattern.lessonNo);
};

// Only surface and is_kanji must be present; every other field of a token may be absent.
constexpr auto annotatedTokenFields = [](auto& f, auto& token) {
    f.required("surface", token.surface);
    f.optional("reading", token.reading);
    f.optional("root_form", token.rootForm);
    f.optional("han_viet", token.hanViet);
    f.optional("level", token.level);
    f.optional("meaning_vi", token.meaningVi);
    f.required("is_kanji", token.isKanji);
};

// reading and context_note are the only optional keys; a collocation without lesson_no fails to
// decode.
constexpr auto collocationFields = [](auto& f, auto& collocation) {
    f.required("id", collocation.id);
    f.required("vocab_expr", collocation.vocabExpr);
    f.required("expression", collocation.expression);
    f.optional("reading", collocation.reading);
    f.required("meaning_vi", collocation.meaningVi);
    f.optional("context_note", collocation.contextNote);
    f.required("level", collocation.level);
    f.required("lesson_no", collocation.lessonNo);
};

// All nine keys are required, options included, so a diagnostic item cannot decode without its
// list of choices.
constexpr auto rootBottleneckFields = [](auto& f, auto& item) {
    f.required("id", item.id);
    f.required("category", item.category);
    f.required("tested_root", item.testedRoot);
    f.required("question", item.question);
    f.required("options", item.options);
    f.required("answer", item.answer);
    f.required("impact_lexicon_size", item.impactLexiconSize);
    f.required("explanation", item.explanation);
    f.required("prescription", item.prescription);
};

}  // namespace

SentencePatternDTO SentencePatternDTO::fromJson(const Json& json) {
    return readRecord<SentencePatternDTO>(json, sentencePatternFields);
}

Json SentencePatternDTO::toJson() const { return writeRecord(*this, sentencePatternFields); }

AnnotatedTokenDTO AnnotatedTokenDTO::fromJson(const Json& json) {
    return readRecord<AnnotatedTokenDTO>(json, annotatedTokenFields);
}

Json AnnotatedTokenDTO::toJson() const { return writeRecord(*this, annotatedTokenFields); }

CollocationDTO CollocationDTO::fromJson(const Json& json) { return readRecord<CollocationDTO>(json, collocationFields); }
Json CollocationDTO::toJson() const { return writeRecord(*this, collocationFields); }

RootBottleneckDTO RootBottleneckDTO::fromJson(const Json& json) {
    return readRecord<RootBottleneckDTO>(json, rootBottleneckFields);
}

Json RootBottleneckDTO::toJson() const { return writeRecord(*this, rootBottleneckFields); }

}  // namespace velmarin
