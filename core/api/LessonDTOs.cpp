#include "api/LessonDTOs.h"

#include "api/ExamDTOs.h"

namespace velmarin {

using namespace json_fields;
using namespace wire;

namespace {

template <class T>
std::vector<T> readAll(const Json& json, const char* key) {
    return requireNested(json, key, [](const Json& list) { return readList<T>(list, T::fromJson); });
}

}  // namespace

CourseLessonDTO CourseLessonDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireInt64(json, "lesson_no"),   requireString(json, "title"),        requireString(json, "description_vi"),
            requireInt64(json, "vocab_count"), requireInt64(json, "kanji_count"),    requireInt64(json, "grammar_count"),
            requireBool(json, "is_review_block")};
}

Json CourseLessonDTO::toJson() const {
    return {{"lesson_no", lessonNo},     {"title", title},           {"description_vi", descriptionVi},
            {"vocab_count", vocabCount}, {"kanji_count", kanjiCount}, {"grammar_count", grammarCount},
            {"is_review_block", isReviewBlock}};
}

LessonVocabItemDTO LessonVocabItemDTO::fromJson(const Json& json) {
    requireObject(json);
    LessonVocabItemDTO dto;
    dto.id = requireString(json, "id");
    dto.expr = requireString(json, "expr");
    dto.reading = requireString(json, "reading");
    dto.hv = requireString(json, "hv");
    dto.meaning = requireString(json, "meaning");
    dto.exJa = requireString(json, "ex_ja");
    dto.exVi = requireString(json, "ex_vi");
    dto.mnemonic = optionalString(json, "mnemonic");
    dto.imageUrl = optionalString(json, "image_url");
    dto.glossI18n = optionalStringMap(json, "gloss_i18n");
    dto.pos = optionalStringList(json, "pos");
    return dto;
}

Json LessonVocabItemDTO::toJson() const {
    Json json = {{"id", id},           {"expr", expr},   {"reading", reading}, {"hv", hv},
                 {"meaning", meaning}, {"ex_ja", exJa}, {"ex_vi", exVi}};
    putOptional(json, "mnemonic", mnemonic);
    putOptional(json, "image_url", imageUrl);
    putOptional(json, "gloss_i18n", glossI18n);
    putOptional(json, "pos", pos);
    return json;
}

LessonKanjiItemDTO LessonKanjiItemDTO::fromJson(const Json& json) {
    requireObject(json);
    LessonKanjiItemDTO dto;
    dto.ch = requireString(json, "ch");
    dto.hv = requireString(json, "hv");
    dto.on = requireString(json, "on");
    dto.kun = requireString(json, "kun");
    dto.strokes = requireInt64(json, "strokes");
    dto.radical = requireString(json, "radical");
    dto.meaning = requireString(json, "meaning");
    dto.mnemonic = requireString(json, "mnemonic");
    dto.imageUrl = optionalString(json, "image_url");
    dto.relatedWords = optionalNested(json, "related_words", [](const Json& list) {
        return readList<RelatedWordDTO>(list, RelatedWordDTO::fromJson);
    });
    return dto;
}

Json LessonKanjiItemDTO::toJson() const {
    Json json = {{"ch", ch},           {"hv", hv},           {"on", on},          {"kun", kun},
                 {"strokes", strokes}, {"radical", radical}, {"meaning", meaning}, {"mnemonic", mnemonic}};
    putOptional(json, "image_url", imageUrl);
    if (relatedWords) json["related_words"] = writeAll(*relatedWords);
    return json;
}

LessonGrammarExampleDTO LessonGrammarExampleDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "ja"), requireString(json, "vi")};
}

Json LessonGrammarExampleDTO::toJson() const { return {{"ja", ja}, {"vi", vi}}; }

LessonGrammarItemDTO LessonGrammarItemDTO::fromJson(const Json& json) {
    requireObject(json);
    LessonGrammarItemDTO dto;
    dto.id = requireString(json, "id");
    dto.pattern = requireString(json, "pattern");
    dto.meaning = requireString(json, "meaning");
    dto.usage = requireString(json, "usage");
    dto.formula = requireString(json, "formula");
    dto.examples = readAll<LessonGrammarExampleDTO>(json, "examples");
    dto.mnemonic = optionalString(json, "mnemonic");
    dto.reading = optionalString(json, "reading");
    return dto;
}

Json LessonGrammarItemDTO::toJson() const {
    Json json = {{"id", id},       {"pattern", pattern}, {"meaning", meaning},
                 {"usage", usage}, {"formula", formula}, {"examples", writeAll(examples)}};
    putOptional(json, "mnemonic", mnemonic);
    putOptional(json, "reading", reading);
    return json;
}

LessonReadingDTO LessonReadingDTO::fromJson(const Json& json) {
    requireObject(json);
    return {requireString(json, "title"), requireString(json, "passage_ja"), requireString(json, "passage_vi"),
            requireString(json, "audio_text")};
}

Json LessonReadingDTO::toJson() const {
    return {{"title", title}, {"passage_ja", passageJa}, {"passage_vi", passageVi}, {"audio_text", audioText}};
}

std::optional<std::size_t> LessonQuizDTO::correctIndex() const { return optionIndex(correct, options.size()); }

LessonQuizDTO LessonQuizDTO::fromJson(const Json& json) {
    requireObject(json);
    LessonQuizDTO dto{requireString(json, "q"), requireStringList(json, "options"), requireInt64(json, "correct"),
                      requireString(json, "explain")};
    if (!dto.correctIndex())
        throw DecodeError("correct", "không trỏ tới lựa chọn nào trong " + std::to_string(dto.options.size()));
    return dto;
}

Json LessonQuizDTO::toJson() const {
    return {{"q", q}, {"options", options}, {"correct", correct}, {"explain", explain}};
}

LessonWorkspaceDTO LessonWorkspaceDTO::fromJson(const Json& json) {
    requireObject(json);
    LessonWorkspaceDTO dto;
    dto.courseId = requireString(json, "course_id");
    dto.lessonNo = requireInt64(json, "lesson_no");
    dto.title = requireString(json, "title");
    dto.descriptionVi = requireString(json, "description_vi");
    dto.isReviewBlock = requireBool(json, "is_review_block");
    dto.vocab = readAll<LessonVocabItemDTO>(json, "vocab");
    dto.kanji = readAll<LessonKanjiItemDTO>(json, "kanji");
    dto.grammar = readAll<LessonGrammarItemDTO>(json, "grammar");
    dto.reading = optionalNested(json, "reading", LessonReadingDTO::fromJson);
    dto.quiz = readAll<LessonQuizDTO>(json, "quiz");
    return dto;
}

Json LessonWorkspaceDTO::toJson() const {
    Json json = {{"course_id", courseId},
                 {"lesson_no", lessonNo},
                 {"title", title},
                 {"description_vi", descriptionVi},
                 {"is_review_block", isReviewBlock},
                 {"vocab", writeAll(vocab)},
                 {"kanji", writeAll(kanji)},
                 {"grammar", writeAll(grammar)}};
    if (reading) json["reading"] = reading->toJson();
    json["quiz"] = writeAll(quiz);
    return json;
}

}  // namespace velmarin
